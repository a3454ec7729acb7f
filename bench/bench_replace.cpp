// Replace All over a 20 MB document with 100,000 matches, as the Replace dialog's button runs it:
// one change of the text box, undone in one step. Target: under 1 s, matching case or not (a
// case-folded copy of the text is made for the command and let go after it).

#include "support/FrameFixture.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/ReplaceCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

class bench_replace : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    FrameFixture *m_fixture = nullptr;
    frmNotePad *m_doc = nullptr;
    static constexpr int kMatches = 100000;
    // Which way the next run replaces; QtTest may run a benchmark function more than once.
    bool m_forth = true;

private slots:
    void initTestCase()
    {
        UseSettingsFolder(m_settingsDir.path());
        m_fixture = new FrameFixture;
        m_fixture->start();
        m_doc = m_fixture->frame->ActiveDocument();
        // 100,000 stretches of about 210 characters, each with one name to replace in it.
        const QString filler = QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ abc 12345 ～\r\n");
        QString stretch;
        while (stretch.size() + filler.size() < 20 * 1024 * 1024 / kMatches - 8)
            stretch += filler;
        QString text;
        text.reserve(static_cast<qsizetype>(kMatches) * (stretch.size() + 8));
        for (int i = 0; i < kMatches; ++i)
            text += stretch + QStringLiteral("伊藤様、");
        QElapsedTimer timer;
        timer.start();
        m_doc->Text1->setText(text);
        qInfo("document: %lld characters, set in %lld ms", static_cast<long long>(m_doc->Text1->TextLength()),
              static_cast<long long>(timer.elapsed()));
        QCoreApplication::processEvents();
    }
    void cleanupTestCase()
    {
        QVERIFY(m_fixture->desktop->messages.isEmpty()); // every run found its matches
        delete m_fixture;
    }

    void replaceAll()
    {
        // Each run turns the names found by the one before back, so every run has all its matches.
        SearchSettings &search = m_fixture->frame->State().Search;
        search.FindMatchCase = 1;
        bool &forth = m_forth;
        int count = 0;
        QBENCHMARK {
            search.FindText = forth ? QStringLiteral("伊藤様") : QStringLiteral("佐藤先生");
            count = ReplaceAll(*m_fixture->frame, forth ? QStringLiteral("佐藤先生") : QStringLiteral("伊藤様"));
            QCoreApplication::processEvents();
            forth = !forth;
        }
        QCOMPARE(count, kMatches);
    }
    void replaceAllIgnoringCase()
    {
        SearchSettings &search = m_fixture->frame->State().Search;
        search.FindMatchCase = 0;
        bool &forth = m_forth;
        int count = 0;
        QBENCHMARK {
            search.FindText = forth ? QStringLiteral("伊藤様") : QStringLiteral("佐藤先生");
            count = ReplaceAll(*m_fixture->frame, forth ? QStringLiteral("佐藤先生") : QStringLiteral("伊藤様"));
            QCoreApplication::processEvents();
            forth = !forth;
        }
        QCOMPARE(count, kMatches);
    }
};

QTEST_MAIN(bench_replace)
#include "bench_replace.moc"
