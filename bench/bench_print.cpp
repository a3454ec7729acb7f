// Time to lay out and print the largest document the editor opens (65000 bytes) into a PDF:
// what a user waits for between answering the print question and getting the editor back.
// And the print preview of a 100-page text: it opens within 1.5 times what the print of the same
// text takes to lay out and draw its pages (both measured here, in turns), and paging through
// it takes less than a frame (16.7 ms) a page.

#include "BenchFrame.h"

#include "desktop/Fonts.h"
#include "document/PrintCommand.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"
#include "longwork/WorkProgress.h"
#include "printing/PageLayout.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

class bench_print : public QObject {
    Q_OBJECT
private slots:
    void largestDocument_data()
    {
        QTest::addColumn<QString>("text");
        QString japanese;
        while (japanese.size() < 32500) // two bytes each in the files' code page
            japanese += QStringLiteral("日本語の文章を印刷する速さを測ります。\r\n");
        QString wide;
        while (wide.size() < 65000) // a few very long lines that must wrap
            wide += QString(QLatin1Char('x')).repeated(5000) + QStringLiteral("\r\n");
        QTest::newRow("japanese lines") << japanese;
        QTest::newRow("long lines") << wide;
    }
    void largestDocument()
    {
        QFETCH(QString, text);
        InstallFontSubstitutes();
        const QFont font = DesignFont();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
        QBENCHMARK {
            QVERIFY(!PrintToPdfFile(pdf, text, font));
        }
    }

    void previewOfHundredPages()
    {
        InstallFontSubstitutes();
        BenchFrame bench;
        bench.start();
        frmVeltrin &frame = bench.frame();
        frmNotePad *document = frame.ActiveDocument();
        QVERIFY(document);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

        // As many lines as make a hundred pages in the document's font on JIS B5.
        auto linesOf = [](int count) {
            QString lines;
            for (int i = 1; i <= count; ++i)
                lines += QStringLiteral("%1 日本語の文章を印刷プレビューで見る速さを測ります。\r\n").arg(i);
            return lines;
        };
        const QFont font = document->Text1->font();
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setOutputFileName(pdf);
        WorkProgress counted;
        QVERIFY(!PageLayout(linesOf(1000), font).Print(probe, &counted));
        // A full page holds at most 1000 / (pages - 1) of them.
        QVERIFY(counted.Total() > 1);
        const QString text = linesOf(int(1000 * 100.5 / (counted.Total() - 1)));
        document->Text1->setText(text);

        const int rounds = BenchRounds("PRINT_ROUNDS", 5);
        std::vector<double> printMs, previewMs, pageMs;
        int pages = 0;
        int printedPages = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            WorkProgress printed;
            QVERIFY(!PrintToPdfFile(pdf, PageLayout(text, font), &printed));
            printMs.push_back(clock.nsecsElapsed() / 1e6);
            printedPages = int(printed.Total());

            bench.fixture->desktop->dialogScripts.enqueue([&](QDialog &dialog) {
                previewMs.push_back(clock.nsecsElapsed() / 1e6);
                auto *preview = dialog.findChild<QPrintPreviewWidget *>();
                QVERIFY(preview);
                pages = preview->pageCount();
                QElapsedTimer paging;
                paging.start();
                const int steps = qMin(pages, 30) - 1;
                for (int page = 2; page <= steps + 1; ++page) {
                    preview->setCurrentPage(page);
                    QCoreApplication::processEvents();
                }
                if (steps > 0)
                    pageMs.push_back(paging.nsecsElapsed() / 1e6 / steps);
                dialog.reject();
            });
            clock.restart();
            PrintPreviewCommand(frame, *document);
        }
        // The preview shows the pages the print makes.
        QCOMPARE(pages, printedPages);
        QVERIFY2(pages >= 100, qPrintable(QString::number(pages)));
        const double print = median(printMs), preview = median(previewMs), page = median(pageMs);
        const double ratio = preview / print;
        qInfo("%d pages: print %.1f ms, preview %.1f ms, a page turned in %.2f ms", pages, print, preview, page);
        std::printf("@result\tbench_print::previewOpens/100 pages\t%.1f\tms\t<=1.5x print (%.1f ms)\t%.2fx\t%s\n", preview,
                    print, ratio, ratio <= 1.5 ? "ok" : "MISSED");
        std::printf("@result\tbench_print::previewPage/100 pages\t%.2f\tms\t< 16.7 ms\t%.2fx limit\t%s\n", page, page / 16.7,
                    page < 16.7 ? "ok" : "MISSED");
        std::fflush(stdout);
        document->CloseWithoutAsking();
        bench.stop();
    }
};

QTEST_MAIN(bench_print)
#include "bench_print.moc"
