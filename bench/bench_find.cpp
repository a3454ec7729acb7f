// One search step over a 20 MB document whose only match lies at its far end, so that every
// step scans the whole text. Targets: under 10 ms per step matching case, under 50 ms ignoring
// case (the text is folded a stretch at a time as it is scanned; no folded copy is kept).

#include "support/FrameFixture.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/SearchCommands.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

QString LargeText(qsizetype size)
{
    const QString line = QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ Straße ABC abc 12345 ～\r\n");
    QString text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    return text;
}

} // namespace

class bench_find : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    FrameFixture *m_fixture = nullptr;
    frmNotePad *m_doc = nullptr;

    void step(qsizetype caret, qint16 matchCase, qint16 direction, const QString &findText)
    {
        SearchSettings &search = m_fixture->frame->State().Search;
        m_doc->Text1->setSelStart(static_cast<int>(caret));
        search.FindText = findText;
        search.FindMatchCase = matchCase;
        search.FindDirection = direction;
        search.FindRestart = true;
        FindNext(*m_fixture->frame);
    }

private slots:
    void initTestCase()
    {
        UseSettingsFolder(m_settingsDir.path());
        m_fixture = new FrameFixture;
        m_fixture->start();
        m_doc = m_fixture->frame->ActiveDocument();
        const QString text = QStringLiteral("Origin") + LargeText(20 * 1024 * 1024 - 32) + QStringLiteral("abc abc Needle");
        m_doc->Text1->setText(text);
        qInfo("document: %lld characters", static_cast<long long>(m_doc->Text1->TextLength()));
    }
    void cleanupTestCase()
    {
        QVERIFY(m_fixture->desktop->messages.isEmpty()); // every step found its match
        delete m_fixture;
    }

    void matchCaseDown()
    {
        QBENCHMARK { step(0, 1, 1, QStringLiteral("Needle")); }
        QCOMPARE(m_doc->Text1->SelText(), QStringLiteral("Needle"));
    }
    void matchCaseUp()
    {
        // From the end up to the match at the start.
        QBENCHMARK { step(m_doc->Text1->TextLength(), 1, 0, QStringLiteral("Origin")); }
        QCOMPARE(m_doc->Text1->SelStart(), 0);
    }
    void ignoreCaseDown()
    {
        step(0, 0, 1, QStringLiteral("NEEDLE")); // puts the whole text together once
        QBENCHMARK { step(0, 0, 1, QStringLiteral("NEEDLE")); }
        QCOMPARE(m_doc->Text1->SelText(), QStringLiteral("Needle"));
    }
    void ignoreCaseUp()
    {
        step(m_doc->Text1->TextLength(), 0, 0, QStringLiteral("origin"));
        QBENCHMARK { step(m_doc->Text1->TextLength(), 0, 0, QStringLiteral("origin")); }
        QCOMPARE(m_doc->Text1->SelStart(), 0);
    }
    void commonLettersDown()
    {
        // Every letter of the pattern is common in the text: the worst case for the scan.
        QBENCHMARK { step(0, 1, 1, QStringLiteral("abc abc")); }
        QCOMPARE(m_doc->Text1->SelStart(), m_doc->Text1->TextLength() - 14);
    }
    void matchCaseDownAfterEdit()
    {
        // A change made through the selection patches the text area's text; matching case needs nothing more.
        QBENCHMARK {
            m_doc->Text1->setSelStart(0);
            m_doc->Text1->setSelText(QStringLiteral("x"));
            step(0, 1, 1, QStringLiteral("Needle"));
        }
        QCOMPARE(m_doc->Text1->SelText(), QStringLiteral("Needle"));
    }
    void ignoreCaseDownAfterEdit()
    {
        // A change made through the selection is made in place in the whole text, which is not put together again.
        QBENCHMARK {
            m_doc->Text1->setSelStart(0);
            m_doc->Text1->setSelText(QStringLiteral("x"));
            step(0, 0, 1, QStringLiteral("NEEDLE"));
        }
        QCOMPARE(m_doc->Text1->SelText(), QStringLiteral("Needle"));
    }
};

QTEST_MAIN(bench_find)
#include "bench_find.moc"
