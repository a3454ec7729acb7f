// Time to lay out and print the largest document the editor opens (65000 bytes) into a PDF:
// what a user waits for between answering the print question and getting the editor back.

#include "desktop/Fonts.h"
#include "document/PrintCommand.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_MAIN(bench_print)
#include "bench_print.moc"
