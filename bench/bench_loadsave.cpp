// Loading and saving code page 932 files of the Open limit (65000 bytes) and of 20 MB, which a
// recent-files entry may load, and typing into the large document.
// Targets: 65000 bytes under 10 ms, a 20 MB save under 1 s, typing without visible delay. A bare
// QPlainTextEdit given the same text is measured beside the load, as its floor. The 20 MB load
// is timed against its floor in bench_largeload, in turns.

#include "bench/BenchData.h"
#include "bench/BenchFrame.h"

#include "encoding/Cp932Codec.h"
#include "encoding/TextEncoding.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/resource.h>

namespace {

void DeleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

long MinorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

class bench_loadsave : public QObject {
    Q_OBJECT

    BenchFrame m_bench;
    QString m_small;
    QString m_large;

private slots:
    void initTestCase()
    {
        m_bench.start();
        m_small = m_bench.fixture->writeFile(QStringLiteral("small.txt"), Cp932Text(65000));
        m_large = m_bench.fixture->writeFile(QStringLiteral("large.txt"), Cp932Text(20 * 1024 * 1024));
    }
    void cleanupTestCase()
    {
        m_bench.stop();
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("65000 bytes") << m_small;
        QTest::newRow("20 MB") << m_large;
    }
    void smallFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("65000 bytes") << m_small;
    }

    // A whole LoadDocument: read, convert, new window, shown. The window is closed again inside
    // the loop, so its teardown counts too. One load goes before, as before the floor below: the
    // first load of a process pays for memory the process has never touched, whichever of the
    // two it is.
    void load_data() { smallFile_data(); }
    void load()
    {
        QFETCH(QString, path);
        frmVeltrin &frame = m_bench.frame();
        frmNotePad *first = LoadDocument(frame, path);
        QVERIFY(first);
        first->CloseWithoutAsking();
        DeleteClosedWindows();
        QBENCHMARK {
            frmNotePad *window = LoadDocument(frame, path);
            QVERIFY(window);
            window->CloseWithoutAsking();
            DeleteClosedWindows();
        }
    }

    // The floor of a load: a bare QPlainTextEdit with the text box's settings, font and size,
    // shown, given the same text with its own setPlainText, and thrown away again, as the load
    // above closes its window. Reading and decoding the file are not in it: they are ours.
    void loadFloor_data() { smallFile_data(); }
    void loadFloor()
    {
        QFETCH(QString, path);
        frmVeltrin &frame = m_bench.frame();
        frmNotePad *window = LoadDocument(frame, path);
        QVERIFY(window);
        const QFont font = window->Text1->font();
        const QSize size = window->Text1->size();
        const QString text = window->Text1->Text();
        window->CloseWithoutAsking();
        DeleteClosedWindows();
        QBENCHMARK {
            LoadIntoBareBox(font, size, text);
        }
    }

    void save_data() { files_data(); }
    void save()
    {
        QFETCH(QString, path);
        frmVeltrin &frame = m_bench.frame();
        frmNotePad *window = LoadDocument(frame, path);
        QVERIFY(window);
        const QString out = m_bench.fixture->filePath(QStringLiteral("out.txt"));
        QBENCHMARK {
            QVERIFY(WriteDocument(frame, *window, out));
        }
        QCOMPARE(QFileInfo(out).size(), QFileInfo(path).size());
        window->CloseWithoutAsking();
        DeleteClosedWindows();
    }

    // One key typed into the document; the change handler must not depend on the text's length.
    void typeOneCharacter_data() { files_data(); }
    void typeOneCharacter()
    {
        QFETCH(QString, path);
        frmVeltrin &frame = m_bench.frame();
        frmNotePad *window = LoadDocument(frame, path);
        QVERIFY(window);
        window->Text1->setSelStart(window->Text1->TextLength() / 2);
        QBENCHMARK {
            QTest::keyClick(window->Text1, Qt::Key_A);
        }
        window->CloseWithoutAsking();
        DeleteClosedWindows();
    }

    // Where the time of a load and a save goes, step by step in the order LoadDocument and
    // WriteDocument take them (printed, not a benchmark row). Each step also shows the pages it
    // touched for the first time: at 20 MB those cost as much as the instructions.
    void breakdown_data() { files_data(); }
    void breakdown()
    {
        QFETCH(QString, path);
        frmVeltrin &frame = m_bench.frame();
        QString line;
        QElapsedTimer timer;
        long faults = MinorFaults();
        auto step = [&](const char *name) {
            const long now = MinorFaults();
            line += QStringLiteral("%1%2 %3 ms/%4k faults").arg(line.isEmpty() ? QString() : QStringLiteral(", "))
                        .arg(QLatin1String(name)).arg(timer.restart()).arg((now - faults) / 1000);
            faults = now;
        };
        timer.start();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        step("read");
        const int slot = frame.State().Registry.AllocateDocumentSlot();
        frmNotePad *window = frame.DocumentWindows(slot);
        window->SetTag(QString::number(slot));
        step("new window");
        frame.ShowDocument(window);
        step("show");
        {
            PieceDecoder decoder(bytes, DetectEncoding(bytes));
            window->Text1->setTextInPieces([&decoder] { return decoder.Next(); });
        }
        step("decode and setText, a piece at a time");
        const QString text = DecodeCp932(bytes);
        timer.restart();
        faults = MinorFaults();
        bytes.clear();
        QCoreApplication::processEvents();
        step("events");
        const QString back = window->Text1->Text();
        step("Text()");
        QCOMPARE(back, text);
        const EncodeResult encoded = EncodeCp932(back);
        step("encode with check");
        QVERIFY(encoded.ok());
        window->CloseWithoutAsking();
        DeleteClosedWindows();
        step("close");
        // The toolkit's own share of setText: a bare QPlainTextEdit given the same text.
        {
            QPlainTextEdit bare;
            timer.restart();
            bare.setPlainText(text);
            step("bare QPlainTextEdit::setPlainText");
        }
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(line));
    }
};

QTEST_MAIN(bench_loadsave)
#include "bench_loadsave.moc"
