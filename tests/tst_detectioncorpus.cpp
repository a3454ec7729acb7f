// Telling the encoding of Japanese text nobody here wrote: Debian's Japanese manual pages and the
// Japanese message catalogues of the installed packages, each written by Python's codecs as code
// page 932, EUC-JP, ISO-2022-JP and UTF-8 (tests/make-ja-corpus.py), besides short lines of them
// and code page 932 captions in half-width katakana. Every file of 40 characters or more must be
// told right, and no code page 932 file of any length taken for EUC-JP. The table of what was
// taken for what is printed.

#include "encoding/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>

// Registering TextEncoding as a metatype lets the data table in everyFirstLineIsToldRight_data
// hold it in a column and lets QFETCH read it back.
Q_DECLARE_METATYPE(TextEncoding)

class tst_detectioncorpus : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QFINDTESTDATA returns an empty string when the script cannot be found, so the check
        // below fails before python3 is started.
        const QString script = QFINDTESTDATA("make-ja-corpus.py");
        QVERIFY(!script.isEmpty());
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The script writes the whole corpus into the temporary directory, and every later test
        // reads from that same directory.
        maker.start(QStringLiteral("python3"), {script, m_dir.path()});
        // waitForFinished returns false if the process does not finish within 120 seconds or
        // cannot be started.
        QVERIFY(maker.waitForFinished(120000));
        // Exit code 77 marks missing source packages, so the test is skipped rather than failed.
        if (maker.exitCode() == 77)
            QSKIP("manpages-ja or the Japanese message catalogues are not installed (tools/deps.sh installs them)");
        QCOMPARE(maker.exitCode(), 0);
    }

    void everyFileIsToldRight()
    {
        const QDir dir(m_dir.path());
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        // Requiring more than a thousand files makes a corpus that was never generated fail here,
        // instead of passing with nothing checked.
        QVERIFY(names.size() > 1000);
        // kind and true encoding -> what it was taken for -> how many
        std::map<QString, std::map<QString, int>> table;
        QStringList wrong;
        // The greedy first group ends at the last dash followed by digits and a dot, so
        // "a-b-12.utf-8" gives the kind "a-b" and the encoding "utf-8".
        const QRegularExpression kindOf(QStringLiteral("^(.*)-[0-9]+\\.(.*)$"));
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const QRegularExpressionMatch match = kindOf.match(name);
            QVERIFY(match.hasMatch());
            const QString kind = match.captured(1);
            // The file's extension must name an encoding, otherwise the check below fails.
            const std::optional<TextEncoding> truth = EncodingFromName(match.captured(2).toLatin1());
            QVERIFY(truth);
            const TextEncoding detected = DetectEncoding(bytes);
            // Decoding with the true encoding gives the length in UTF-16 units that decides the
            // size bucket, and confirms that the file itself is valid.
            const DecodedText decoded = DecodeTextAs(bytes, *truth);
            QVERIFY2(!decoded.unreadable, qPrintable(name));
            const qsizetype characters = decoded.text.size();
            const QString size = characters >= 40 ? QStringLiteral("40+") : QStringLiteral("<40");
            // Each row key joins kind, encoding and size bucket. Because std::map keeps its keys
            // sorted, the printed table comes out in order.
            ++table[QStringLiteral("%1 %2 (%3)").arg(kind, match.captured(2), size)][QString::fromLatin1(EncodingName(detected))];
            if (detected == *truth)
                continue;
            // A wrong guess on a short file fails only when code page 932 is taken for EUC-JP. Any
            // other short miss is just counted in the table.
            if (characters >= 40 || (*truth == TextEncoding::Cp932 && detected == TextEncoding::EucJp))
                wrong << QStringLiteral("%1 (%2 characters) taken for %3").arg(name).arg(characters).arg(EncodingCaption(detected));
        }
        QString report = QStringLiteral("\nfile kind, encoding (length) | taken for\n");
        for (const auto &[row, taken] : table) {
            QStringList cells;
            for (const auto &[encoding, count] : taken)
                cells << QStringLiteral("%1 %2").arg(encoding).arg(count);
            // A negative field width left-justifies the row label in 34 columns, which lines up
            // the bars.
            report += QStringLiteral("%1 | %2\n").arg(row, -34).arg(cells.join(QStringLiteral(", ")));
        }
        qInfo().noquote() << report;
        // The table is printed before this check, so it shows even when the test fails.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    void everyFirstLineIsToldRight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TextEncoding>("truth");
        // "other" is the one encoding that each line must never be taken for.
        QTest::addColumn<TextEncoding>("other");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("EUC-JP") << QStringLiteral("lines/euc-jp.txt") << TextEncoding::EucJp << TextEncoding::Cp932
                                << QByteArray("\n");
        QTest::newRow("code page 932") << QStringLiteral("lines/cp932.txt") << TextEncoding::Cp932 << TextEncoding::EucJp
                                       << QByteArray("\n");
        QTest::newRow("EUC-JP, half-width katakana") << QStringLiteral("lines/euc-jp-halfwidth.txt") << TextEncoding::EucJp
                                                      << TextEncoding::Cp932 << QByteArray("\n");
        // The code page 932 captions are tried with CRLF line ends, while the other rows use LF.
        QTest::newRow("code page 932, half-width katakana") << QStringLiteral("lines/cp932-halfwidth.txt") << TextEncoding::Cp932
                                                             << TextEncoding::EucJp << QByteArray("\r\n");
    }
    void everyFirstLineIsToldRight()
    {
        QFETCH(QString, name);
        QFETCH(TextEncoding, truth);
        QFETCH(TextEncoding, other);
        QFETCH(QByteArray, lineEnd);
        QFile file(QDir(m_dir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A final newline leaves an empty last element after the split. That element is skipped
        // below, and it is why the report counts lines.size() - 1.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 1000);
        std::map<QString, int> taken;
        QStringList wrong;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            // Splitting strips the newline, so the row's own line end is put back before
            // detection.
            const QByteArray bytes = line + lineEnd;
            const TextEncoding detected = DetectEncoding(bytes);
            ++taken[QString::fromLatin1(EncodingName(detected))];
            // Only a guess of the row's other encoding fails. Every other guess is merely tallied.
            if (detected == other)
                wrong << DecodeTextAs(bytes, truth).text.trimmed();
        }
        QString report = QStringLiteral("%1 one-line texts, taken for:").arg(lines.size() - 1);
        for (const auto &[encoding, count] : taken)
            report += QStringLiteral(" %1 %2").arg(encoding).arg(count);
        qInfo().noquote() << report;
        // At most the first 40 misread lines are listed, decoded with the true encoding.
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 taken for %2:\n").arg(wrong.size()).arg(EncodingCaption(other))
                                             + wrong.mid(0, 40).join(QLatin1Char('\n'))));
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_detectioncorpus)
#include "tst_detectioncorpus.moc"
