// Each conversion of 編集 → 変換 on a 20 MB selection of mixed Japanese text, as the menu entry
// runs it: one change of the text box, undone in one step. Target: under 1 s each.

#include "support/FrameFixture.h"

#include "document/EditCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "writing/TextConversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

class bench_convert : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    FrameFixture *m_fixture = nullptr;
    frmNotePad *m_doc = nullptr;

private slots:
    void initTestCase()
    {
        UseSettingsFolder(m_settingsDir.path());
        m_fixture = new FrameFixture;
        m_fixture->start();
        m_doc = m_fixture->frame->ActiveDocument();
        // Every conversion finds plenty to change in each line.
        const QString line = QStringLiteral("吾輩はネコである。ﾅﾏｴはまだ無い。ｶﾞｯｺｳ abc ＡＢＣ 12345 ひらがな カタカナ\r\n");
        QString text;
        text.reserve(20 * 1024 * 1024 / 2 + line.size());
        while (text.size() < 20 * 1024 * 1024 / 2)
            text += line;
        m_doc->Text1->setText(text);
        QCoreApplication::processEvents();
    }
    void cleanupTestCase() { delete m_fixture; }

    void convertAll_data()
    {
        QTest::addColumn<int>("entry");
        for (size_t i = 0; i < frmNotePad::kConversions.size(); ++i)
            QTest::newRow(qPrintable(QString::fromUtf16(frmNotePad::kConversions[i].caption))) << static_cast<int>(i);
    }
    void convertAll()
    {
        QFETCH(int, entry);
        const TextConversion conversion = frmNotePad::kConversions[static_cast<size_t>(entry)].conversion;
        TextArea *area = m_doc->Text1;
        const QString before = area->Text();
        std::vector<qint64> times;
        for (int round = 0; round < 3; ++round) {
            EditSelectAll(*m_doc);
            QElapsedTimer timer;
            timer.start();
            EditConvert(*m_doc, conversion);
            QCoreApplication::processEvents();
            times.push_back(timer.elapsed());
            QVERIFY(area->Text() != before);
            area->Undo();
            QCoreApplication::processEvents();
        }
        QCOMPARE(area->Text(), before);
        std::sort(times.begin(), times.end());
        QTest::setBenchmarkResult(static_cast<qreal>(times[1]), QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(bench_convert)
#include "bench_convert.moc"
