// Each conversion of 編集 → 変換 on a 20 MB selection of mixed Japanese text, as the menu entry
// runs it: one change of the text box, undone in one step. Target: under 1 s each.

#include "BenchFrame.h"

#include "document/EditCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "writing/TextConversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <vector>

Q_DECLARE_METATYPE(TextConversion)

class bench_convert : public QObject {
    Q_OBJECT

    BenchFrame m_frame;
    frmNotePad *m_doc = nullptr;

private slots:
    void initTestCase()
    {
        m_frame.start();
        m_doc = m_frame.frame().ActiveDocument();
        // Every conversion finds plenty to change in each line.
        const QString line = QStringLiteral("吾輩はネコである。ﾅﾏｴはまだ無い。ｶﾞｯｺｳ abc ＡＢＣ 12345 ひらがな カタカナ\r\n");
        QString text;
        text.reserve(20 * 1024 * 1024 / 2 + line.size());
        while (text.size() < 20 * 1024 * 1024 / 2)
            text += line;
        m_doc->Text1->setText(text);
        QCoreApplication::processEvents();
    }
    void cleanupTestCase() { m_frame.stop(); }

    // Tags in ASCII, so that every console and bench/run-all.sh read them alike.
    void convertAll_data()
    {
        QTest::addColumn<TextConversion>("conversion");
        QTest::newRow("full to half alphanumeric") << TextConversion::FullToHalfAlphanumeric;
        QTest::newRow("half to full alphanumeric") << TextConversion::HalfToFullAlphanumeric;
        QTest::newRow("half to full kana") << TextConversion::HalfToFullKana;
        QTest::newRow("full to half kana") << TextConversion::FullToHalfKana;
        QTest::newRow("hiragana to katakana") << TextConversion::HiraganaToKatakana;
        QTest::newRow("katakana to hiragana") << TextConversion::KatakanaToHiragana;
        QTest::newRow("upper") << TextConversion::Upper;
        QTest::newRow("lower") << TextConversion::Lower;
    }
    void convertAll()
    {
        QFETCH(TextConversion, conversion);
        TextArea *area = m_doc->Text1;
        const QString before = area->Text();
        std::vector<qint64> times;
        for (int round = 0; round < 3; ++round) {
            EditSelectAll(*m_doc);
            QElapsedTimer timer;
            timer.start();
            EditConvert(m_frame.frame(), *m_doc, conversion);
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
