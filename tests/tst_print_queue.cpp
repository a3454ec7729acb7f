// Printing through a real CUPS queue: a cups-pdf printer is added and made the default, the
// Print command sends its job there, and the PDF the queue writes is read back. Needs root (to
// run cupsd and add a queue) and the packages cups, printer-driver-cups-pdf and poppler-utils;
// without them the test is skipped and says why. With them it runs: a scheduler that cannot be
// started is a failure, with cupsd's own words.
//
// The scheduler is started as a child and waited for until it answers, for as long as it keeps
// running (under a whole suite's load that can take a while); its error log comes to our output.
// The scheduler, its port 631 and its socket /run/cups/cups.sock are the machine's, not this
// test's: two runs of the suite side by side (the plain and the sanitizer build, or two
// checkouts) would each start a cupsd, the second of which loses the port, takes over the
// socket, and leaves the first unreachable once it ends; or one run's clean-up stops the
// scheduler under the other's jobs. Runs therefore take turns through a lock file.

#include "PdfTools.h"
#include "support/FrameFixture.h"
#include "support/ProgressWindow.h"

#include "document/PrintCommand.h"
#include "options/ViewOptions.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"
#include "vertical/VerticalLayout.h"
#include "vertical/frmVertical.h"

#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kQueue = QStringLiteral("KorviPDF");
// The same printer on A4 by default, as where the system says A4.
const QString kA4Queue = QStringLiteral("KorviPDFA4");
const QString kNoto = QStringLiteral("Noto Sans CJK JP");

QString withoutSpace(const QString &text)
{
    QString result;
    for (QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

struct ToolResult {
    bool ok = false;
    QString output;
};

ToolResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return {false, QStringLiteral("%1 did not finish in time").arg(program)};
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output};
}

bool schedulerRunning()
{
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, 10000).output.contains(QStringLiteral("is running"));
}

// Where cups-pdf puts a job of this user: its "Out" setting with ${HOME} and ${USER} filled in.
QString cupsPdfOutputFolder()
{
    const passwd *user = getpwuid(geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : conf.readAll().split('\n')) {
            const QString line = QString::fromLocal8Bit(raw).trimmed();
            if (line.startsWith(QStringLiteral("Out ")) || line.startsWith(QStringLiteral("Out\t")))
                out = line.mid(4).trimmed();
        }
    }
    return out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), name);
}

// Held while this test uses the machine's scheduler; other runs of it wait their turn.
constexpr char kTurnLock[] = "/run/lock/veltrin-korvi-print-queue.lock";

bool takeTurn(int fd, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(500);
    }
    return true;
}

// A copy of the machine's cups-files.conf that sends cupsd's error log to its standard error,
// so that a scheduler that will not start says why in this test's output.
QString filesConfWithLogOnStderr(const QString &folder)
{
    QFile system(QStringLiteral("/etc/cups/cups-files.conf"));
    QByteArray conf = system.open(QIODevice::ReadOnly) ? system.readAll() : QByteArray();
    QByteArray out;
    for (const QByteArray &line : conf.split('\n')) {
        if (!line.trimmed().startsWith("ErrorLog"))
            out += line + '\n';
    }
    out += "ErrorLog stderr\n";
    const QString path = QDir(folder).filePath(QStringLiteral("cups-files.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return QString();
    return path;
}

QSet<QString> pdfsIn(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

class tst_print_queue : public QObject {
    Q_OBJECT
public:
    ~tst_print_queue() override { tearDown(); }

private slots:
    void initTestCase();
    void cleanupTestCase() { tearDown(); }
    void wholeDocumentComesOutOnB5Portrait();
    void selectionIsPrintedAndStaysOnTheClipboard();
    void longTextComesOutOnSeveralPages();
    void verticalPagesComeOutInReadingOrder_data();
    void verticalPagesComeOutInReadingOrder();
    void longVerticalPrintCancelledSendsNothing();
    void verticalPreviewShowsThePrintsPaper_data();
    void verticalPreviewShowsThePrintsPaper();
    void textCopiesOutAsTyped_data();
    void textCopiesOutAsTyped();
    void dialogPrintsOnThePrintersPaper_data();
    void dialogPrintsOnThePrintersPaper();

private:
    // The PDF the queue writes after a print (one not in `before`), once no job is pending;
    // empty when none came within the time allowed.
    QString waitForPdf(const QSet<QString> &before);
    // Runs Print with the given answer on a document holding text, selection as given, and
    // returns the PDF the queue wrote (empty when none came within the time allowed). With the
    // print dialog chosen in ｵﾌﾟｼｮﾝ the dialog is accepted as it opens instead. The text is
    // drawn in Noto Sans CJK JP, the font most Japanese desktops draw in.
    QString printThroughQueue(const QString &text, const QString &answer, int selStart = 0, int selLength = 0,
                              const PrintChoices &choices = {}, QString *dialogPrinter = nullptr);
    // The document of the job as the queue holds it before printing (the PDF the editor sent),
    // copied to path: the queue is stopped while the job is sent and read, then the job is
    // cancelled and the queue started again.
    bool spooledJob(const QString &text, const PrintChoices &choices, const QString &path);
    void addQueue(const QString &name, const QString &model, const QStringList &options);
    void makeDefault(const QString &name);
    void tearDown();

    QTemporaryDir m_settings;
    int m_turn = -1; // the lock file, held for the whole test
    std::unique_ptr<QProcess> m_cupsd; // only when this test started the scheduler
    bool m_queueAdded = false;
    QString m_previousDefault;
    QString m_outputFolder;
    QStringList m_written;
    QString m_clipboardAfterPrint;
};

void tst_print_queue::initTestCase()
{
    UseSettingsFolder(m_settings.path());
    if (geteuid() != 0)
        QSKIP("needs root: it starts cupsd and adds a print queue");
    for (const char *tool : {"cupsd", "lpadmin", "lpinfo", "lpstat", "pdfinfo", "pdftotext"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                                       QStringLiteral("/sbin"), QStringLiteral("/bin")}).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (packages cups, poppler-utils)").arg(QLatin1String(tool))));
    }
    if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
        QSKIP("the cups-pdf backend is not installed (package printer-driver-cups-pdf)");
    // The job must go to the queue this test sets as the default, not one named for the user.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    qunsetenv("CUPS_SERVER");

    QDir().mkpath(QStringLiteral("/run/lock"));
    m_turn = ::open(kTurnLock, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY2(m_turn >= 0, qPrintable(QStringLiteral("cannot open %1: %2").arg(QLatin1String(kTurnLock), QString::fromLocal8Bit(strerror(errno)))));
    QVERIFY2(takeTurn(m_turn, 200000), "another run of this test kept the print scheduler for minutes");

    if (!schedulerRunning()) {
        // No service manager in CI: the scheduler runs in the foreground as our own child.
        const QString filesConf = filesConfWithLogOnStderr(m_settings.path());
        QVERIFY2(!filesConf.isEmpty(), "cannot write a cups-files.conf for cupsd");
        m_cupsd = std::make_unique<QProcess>();
        m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd->start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-s"), filesConf});
        // Until it has started, the process counts as Starting, not Running: a wait below that
        // looked at the state at once gave up after one look, while a scheduler slowed down by a
        // whole suite's load was still getting ready, and said "no answer".
        QVERIFY2(m_cupsd->waitForStarted(30000), qPrintable(QStringLiteral("cupsd did not start: %1").arg(m_cupsd->errorString())));
        // Generous: a first start on a fresh machine, under a whole suite's load, takes a while.
        const QDeadlineTimer deadline(60000);
        while (!schedulerRunning() && !deadline.hasExpired() && m_cupsd->state() == QProcess::Running)
            QTest::qWait(200);
        if (!schedulerRunning()) {
            const bool ended = m_cupsd->state() != QProcess::Running;
            if (ended)
                m_cupsd->waitForFinished(5000);
            const QString why = QString::fromLocal8Bit(m_cupsd->readAll()).trimmed();
            QFAIL(qPrintable(QStringLiteral("cupsd could not be started (%1): %2")
                                 .arg(ended ? QStringLiteral("it ended, status %1").arg(m_cupsd->exitCode())
                                            : QStringLiteral("no answer within 60 s"),
                                      why.isEmpty() ? QStringLiteral("it said nothing") : why)));
        }
    }

    const ToolResult models = run(QStringLiteral("lpinfo"), {QStringLiteral("-m")}, 90000);
    QVERIFY2(models.ok, qPrintable(models.output));
    QString model;
    for (const QString &line : models.output.split(QLatin1Char('\n'))) {
        const QString first = line.section(QLatin1Char(' '), 0, 0);
        if (first.endsWith(QStringLiteral("CUPS-PDF_opt.ppd")) || (model.isEmpty() && first.endsWith(QStringLiteral("CUPS-PDF_noopt.ppd"))))
            model = first;
    }
    QVERIFY2(!model.isEmpty(), "lpinfo -m lists no cups-pdf driver");

    const ToolResult current = run(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    if (current.output.contains(QStringLiteral("destination:")))
        m_previousDefault = current.output.section(QStringLiteral("destination:"), 1).trimmed();

    m_queueAdded = true;
    addQueue(kQueue, model, {});
    if (QTest::currentTestFailed())
        return;
    addQueue(kA4Queue, model, {QStringLiteral("PageSize=A4"), QStringLiteral("media=A4")});
    if (QTest::currentTestFailed())
        return;
    makeDefault(kQueue);
    m_outputFolder = cupsPdfOutputFolder();

    // The text's font is Noto Sans CJK JP, with the IPA fonts out of reach (see main).
    if (!QFontDatabase::families().contains(kNoto))
        QSKIP("Noto Sans CJK JP is not installed (tools/deps.sh installs fonts-noto-cjk)");
    QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("IPAGothic")), "the IPA fonts are still in fontconfig's reach");
}

void tst_print_queue::addQueue(const QString &name, const QString &model, const QStringList &options)
{
    // cups-pdf rebuilds the PDF from PostScript. The default renderers turn the fonts into
    // outlines with no character codes, so pdftotext would read nothing; cairo's PostScript
    // keeps them, and the printed text can be read back.
    QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                          QStringLiteral("cups-pdf:/"), QStringLiteral("-m"), model,
                          QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")};
    for (const QString &option : options)
        arguments << QStringLiteral("-o") << option;
    const ToolResult added = run(QStringLiteral("lpadmin"), arguments);
    QVERIFY2(added.ok, qPrintable(added.output));
}

void tst_print_queue::makeDefault(const QString &name)
{
    const ToolResult madeDefault = run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    QVERIFY2(madeDefault.ok, qPrintable(madeDefault.output));
    QVERIFY2(QPrinterInfo::defaultPrinterName() == name,
             qPrintable(QStringLiteral("default printer is \"%1\", not %2 (does an lpoptions file name another?)")
                            .arg(QPrinterInfo::defaultPrinterName(), name)));
}

void tst_print_queue::tearDown()
{
    for (const QString &path : std::as_const(m_written))
        QFile::remove(path);
    m_written.clear();
    if (m_queueAdded) {
        for (const QString &queue : {kQueue, kA4Queue}) {
            run(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
            run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
        }
        if (!m_previousDefault.isEmpty() && m_previousDefault != kQueue && m_previousDefault != kA4Queue)
            run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), m_previousDefault});
        m_queueAdded = false;
    }
    if (m_cupsd) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(15000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
        m_cupsd.reset();
    }
    // The scheduler is stopped before the next run's turn: it starts its own.
    if (m_turn >= 0) {
        ::close(m_turn);
        m_turn = -1;
    }
}

QString tst_print_queue::printThroughQueue(const QString &text, const QString &answer, int selStart, int selLength,
                                           const PrintChoices &choices, QString *dialogPrinter)
{
    const QSet<QString> before = pdfsIn(m_outputFolder);
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    if (!document)
        return QString();
    frame.Options().SetPrintDialog(choices.dialog);
    frame.Options().SetPrintHeading(choices.heading);
    QFont font = document->Text1->font();
    font.setFamily(kNoto);
    document->Text1->setFont(font);
    if (QFontInfo(font).family() != kNoto) {
        qWarning("the text is drawn in %s", qPrintable(QFontInfo(font).family()));
        return QString();
    }
    document->Text1->setText(text);
    document->Text1->setSelStart(selStart);
    document->Text1->setSelLength(selLength);
    if (choices.dialog) {
        // The system's dialog as it opens: the default printer on its default paper, accepted.
        fixture.desktop->dialogScripts.enqueue([dialogPrinter](QDialog &dialog) {
            if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
                if (dialogPrinter)
                    *dialogPrinter = print->printer()->printerName();
                dialog.accept();
            }
        });
    } else {
        fixture.desktop->inputAnswers.enqueue(answer);
    }
    document->pri->trigger();
    if (!fixture.desktop->unexpected.isEmpty()) {
        qWarning("Print asked: %s", qPrintable(fixture.desktop->unexpected.join(QLatin1Char('|'))));
        return QString();
    }
    // Read at once: later events may hand the focus to the phrase palette, which then puts a
    // phrase on the clipboard.
    m_clipboardAfterPrint = QGuiApplication::clipboard()->text();
    if (!fixture.desktop->messages.isEmpty()) {
        qWarning("Print reported: %s", qPrintable(fixture.desktop->messages.first().text));
        return QString();
    }

    return waitForPdf(before);
}

QString tst_print_queue::waitForPdf(const QSet<QString> &before)
{
    // The job is queued when Print returns; cups-pdf writes the file when it is done.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const QSet<QString> now = pdfsIn(m_outputFolder);
        const bool pending = !run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).output.trimmed().isEmpty();
        if (!pending) {
            for (const QString &name : now) {
                if (!before.contains(name)) {
                    const QString path = QDir(m_outputFolder).filePath(name);
                    m_written << path;
                    return path;
                }
            }
        }
        QTest::qWait(250);
    }
    qWarning("no PDF appeared in %s within 60 s", qPrintable(m_outputFolder));
    return QString();
}

void tst_print_queue::wholeDocumentComesOutOnB5Portrait()
{
    // cups-pdf's PostScript round trip draws some runs of text twice, a fraction of a point
    // apart, and pdftotext then splits a line at its spaces: lines without spaces read back whole.
    const QString text = QStringLiteral("印刷の試験です。\r\n二行目：半角ｶﾀｶﾅも。\r\nLast_line.");
    const QString pdf = printThroughQueue(text, QStringLiteral("1"));
    QVERIFY(!pdf.isEmpty());
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    // 515.9 x 728.5 pt; the cups-pdf driver rounds its JIS B5 to 518 x 727 pt. ISO B5 (498.9 x
    // 708.7), A4 and Letter all lie far outside.
    QVERIFY2(qAbs(facts->widthPt - kJisB5WidthPt) <= 3.0 && qAbs(facts->heightPt - kJisB5HeightPt) <= 3.0,
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(facts->widthPt).arg(facts->heightPt)));
    const QString printed = ReadPdfText(pdf);
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        QVERIFY2(printed.contains(line), qPrintable(printed));
}

void tst_print_queue::selectionIsPrintedAndStaysOnTheClipboard()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // "選択した部分" is selected.
    const QString pdf = printThroughQueue(QStringLiteral("前の部分。選択した部分。後の部分。"), QStringLiteral("2"), 5, 6);
    QVERIFY(!pdf.isEmpty());
    const QString printed = ReadPdfText(pdf);
    QVERIFY2(printed.contains(QStringLiteral("選択した部分")), qPrintable(printed));
    QVERIFY2(!printed.contains(QStringLiteral("前の部分")), qPrintable(printed));
    QVERIFY2(!printed.contains(QStringLiteral("後の部分")), qPrintable(printed));
    QCOMPARE(m_clipboardAfterPrint, QStringLiteral("選択した部分"));
}

void tst_print_queue::longTextComesOutOnSeveralPages()
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("第%1行ページ送りの確認").arg(i);
    const QString pdf = printThroughQueue(lines.join(QStringLiteral("\r\n")), QStringLiteral("1"));
    QVERIFY(!pdf.isEmpty());
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QVERIFY2(facts->pages >= 3, qPrintable(QString::number(facts->pages)));
    const QString printed = ReadPdfText(pdf);
    QVERIFY2(printed.contains(QStringLiteral("第1行")), qPrintable(printed.left(400)));
    QVERIFY2(printed.contains(QStringLiteral("第200行")), qPrintable(printed.right(400)));
}

// The vertical window's 印刷 sends its pages to the default printer, on JIS B5; with the print
// dialog chosen, to the dialog's printer on its paper, the window then showing that paper. The
// PDF the queue writes holds the document's characters in reading order, vertical forms read as
// their characters.
void tst_print_queue::verticalPagesComeOutInReadingOrder_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<double>("widthPt");
    QTest::addColumn<double>("heightPt");
    QTest::newRow("B5 printer") << kQueue << false << kJisB5WidthPt << kJisB5HeightPt;
    QTest::newRow("A4 printer, dialog") << kA4Queue << true << 595.0 << 842.0;
    QTest::newRow("A4 printer, no dialog") << kA4Queue << false << kJisB5WidthPt << kJisB5HeightPt;
}

void tst_print_queue::verticalPagesComeOutInReadingOrder()
{
    QFETCH(QString, queue);
    QFETCH(bool, dialog);
    QFETCH(double, widthPt);
    QFETCH(double, heightPt);
    makeDefault(queue);
    const auto back = qScopeGuard([this] { makeDefault(kQueue); });
    const QString text = QStringLiteral("拝啓\r\n「ハーブティーの会」は、今夜に。\r\n敬具");
    const QSet<QString> before = pdfsIn(m_outputFolder);
    FrameFixture fixture;
    fixture.start();
    frmVertical window(*fixture.desktop);
    window.SetPrintDialog(dialog);
    window.Follow(QStringLiteral("tategaki.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString shownPrinter;
    if (dialog) {
        // The system's dialog as it opens: the default printer on its default paper, accepted.
        fixture.desktop->dialogScripts.enqueue([&shownPrinter](QDialog &shown) {
            if (auto *print = qobject_cast<QPrintDialog *>(&shown)) {
                shownPrinter = print->printer()->printerName();
                shown.accept();
            }
        });
    }
    QTest::mouseClick(window.cmdPrint, Qt::LeftButton);
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    QVERIFY2(fixture.desktop->unexpected.isEmpty(), qPrintable(fixture.desktop->unexpected.join(QLatin1Char('|'))));
    if (dialog)
        QCOMPARE(shownPrinter, queue);
    // The window lays its pages out on the paper printed on.
    const QSizeF shown = window.PaperShown().size.size(QPageSize::Point);
    QVERIFY2(qAbs(shown.width() - widthPt) <= 3.0 && qAbs(shown.height() - heightPt) <= 3.0,
             qPrintable(QStringLiteral("window shows %1 x %2 pt").arg(shown.width()).arg(shown.height())));
    const QString pdf = waitForPdf(before);
    QVERIFY(!pdf.isEmpty());
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QVERIFY2(qAbs(facts->widthPt - widthPt) <= 3.0 && qAbs(facts->heightPt - heightPt) <= 3.0,
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(facts->widthPt).arg(facts->heightPt)));
    const std::optional<QString> raw = RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(raw);
    QString read;
    for (const uint c : raw->toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        const char32_t plain = VerticalChars::FromVerticalForm(c);
        read += QString::fromUcs4(&plain, 1);
    }
    // cups-pdf's PostScript round trip may draw a glyph twice a fraction of a point apart;
    // pdftotext then reads it twice in a row.
    QString once;
    for (const QChar c : read)
        if (once.isEmpty() || once.back() != c || c == u'ー')
            once += c;
    QCOMPARE(once, QStringLiteral("拝啓「ハーブティーの会」は、今夜に。敬具"));
}

// A long vertical print shows its progress; ｷｬﾝｾﾙ there stops it between two pages and the queue
// receives no job at all.
void tst_print_queue::longVerticalPrintCancelledSendsNothing()
{
    const QString line = QStringLiteral("縦書きの長い印刷を途中で止める試験の行です。\r\n");
    QString text;
    while (text.size() < 1000000)
        text += line;
    const QSet<QString> before = pdfsIn(m_outputFolder);
    const auto jobsKnown = [] {
        return run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")})
            .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    };
    const int jobsBefore = jobsKnown();
    FrameFixture fixture;
    fixture.start();
    frmVertical window(*fixture.desktop);
    window.Follow(QStringLiteral("nagai.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool progressShown = false;
    whenShown([&](QDialog &progress) {
        progressShown = true;
        auto *bar = progress.findChild<QProgressBar *>();
        QVERIFY(bar);
        // Pages are being drawn: the bar counts them.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 10 && bar->value() > 0, 240000);
        QTest::keyClick(progress.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::Key_Space);
    });
    QTest::mouseClick(window.cmdPrint, Qt::LeftButton);
    QVERIFY(progressShown);
    // Nothing is said of a cancel, and nothing reaches the queue.
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    QCOMPARE(jobsKnown(), jobsBefore);
    QCOMPARE(pdfsIn(m_outputFolder), before);
}

// The vertical window's preview shows the paper its print would use: JIS B5, or with the dialog
// chosen the default printer's own; the window lays its pages out on the same paper.
void tst_print_queue::verticalPreviewShowsThePrintsPaper_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<double>("widthPt");
    QTest::addColumn<double>("heightPt");
    QTest::newRow("A4 printer, dialog") << true << 595.0 << 842.0;
    QTest::newRow("A4 printer, no dialog") << false << kJisB5WidthPt << kJisB5HeightPt;
}

void tst_print_queue::verticalPreviewShowsThePrintsPaper()
{
    QFETCH(bool, dialog);
    QFETCH(double, widthPt);
    QFETCH(double, heightPt);
    makeDefault(kA4Queue);
    const auto back = qScopeGuard([this] { makeDefault(kQueue); });
    FrameFixture fixture;
    fixture.start();
    frmVertical window(*fixture.desktop);
    window.SetPrintDialog(dialog);
    window.Follow(QStringLiteral("tategaki.txt"), QFont(QStringLiteral("Noto Sans CJK JP")),
                  [] { return QStringLiteral("拝啓\r\n敬具"); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSizeF previewed;
    fixture.desktop->dialogScripts.enqueue([&previewed](QDialog &shown) {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(&shown))
            previewed = preview->printer()->pageLayout().fullRect(QPageLayout::Point).size();
        shown.reject();
    });
    QTest::mouseClick(window.cmdPreview, Qt::LeftButton);
    QVERIFY2(fixture.desktop->messages.isEmpty(), qPrintable(fixture.desktop->messages.value(0).text));
    QVERIFY2(qAbs(previewed.width() - widthPt) <= 3.0 && qAbs(previewed.height() - heightPt) <= 3.0,
             qPrintable(QStringLiteral("preview shows %1 x %2 pt").arg(previewed.width()).arg(previewed.height())));
    const QSizeF shown = window.PaperShown().size.size(QPageSize::Point);
    QVERIFY2(qAbs(shown.width() - widthPt) <= 3.0 && qAbs(shown.height() - heightPt) <= 3.0,
             qPrintable(QStringLiteral("window shows %1 x %2 pt").arg(shown.width()).arg(shown.height())));
}

bool tst_print_queue::spooledJob(const QString &text, const PrintChoices &choices, const QString &path)
{
    if (!run(QStringLiteral("cupsdisable"), {kQueue}).ok)
        return false;
    const auto restart = qScopeGuard([] {
        run(QStringLiteral("cancel"), {QStringLiteral("-a"), kQueue});
        run(QStringLiteral("cupsenable"), {kQueue});
    });
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    frmNotePad *document = frame.ActiveDocument();
    frame.Options().SetPrintHeading(choices.heading);
    QFont font = document->Text1->font();
    font.setFamily(kNoto);
    document->Text1->setFont(font);
    document->Text1->setText(text);
    fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));
    document->pri->trigger();
    if (!fixture.desktop->messages.isEmpty()) {
        qWarning("Print reported: %s", qPrintable(fixture.desktop->messages.first().text));
        return false;
    }
    // "KorviPDF-12 root 2048 ..." is job 12, whose document the scheduler keeps as d00012-001.
    const QString jobs = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), kQueue}).output;
    const QRegularExpressionMatch job = QRegularExpression(QStringLiteral("^%1-(\\d+)\\s").arg(kQueue),
                                                           QRegularExpression::MultilineOption).match(jobs);
    if (!job.hasMatch()) {
        qWarning("no job held in %s: %s", qPrintable(kQueue), qPrintable(jobs));
        return false;
    }
    const QString spooled = QStringLiteral("/var/spool/cups/d%1-001").arg(job.captured(1).toInt(), 5, 10, QLatin1Char('0'));
    QFile::remove(path);
    if (!QFile::copy(spooled, path)) {
        qWarning("cannot read %s", qPrintable(spooled));
        return false;
    }
    return true;
}

// What a reader copies out of the printed page is what was typed, in Noto Sans CJK JP whose
// glyphs ideographs share with radicals: real Japanese text and code page 932's own characters.
void tst_print_queue::textCopiesOutAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("heading");
    // A Japanese manual page as Debian ships it (the first lines of its text, without requests).
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral("/usr/share/man/ja/man1/jless.1.gz")});
    QStringList manual;
    if (gunzip.waitForFinished(30000) && gunzip.exitCode() == 0) {
        for (const QString &line : QString::fromUtf8(gunzip.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char('.')) && !line.trimmed().isEmpty() && manual.size() < 40)
                manual << line;
        }
    }
    if (!manual.isEmpty())
        QTest::newRow("manual page") << manual.join(QStringLiteral("\r\n")) << false;
    QTest::newRow("code page 932 specials") << QStringLiteral("①㈱～髙﨑\r\n山見人日と入力") << false;
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("山見人日の%1行目").arg(i);
    QTest::newRow("two pages with heading") << lines.join(QStringLiteral("\r\n")) << true;
}

void tst_print_queue::textCopiesOutAsTyped()
{
    QFETCH(QString, text);
    QFETCH(bool, heading);
    PrintChoices choices;
    choices.heading = heading;

    // The job as it reaches the queue reads back exactly as typed.
    QTemporaryDir folder;
    const QString job = folder.filePath(QStringLiteral("job.pdf"));
    QVERIFY(spooledJob(text, choices, job));
    const QString sent = ReadPdfText(job);
    QCOMPARE(StrayRadicals(sent, text), QString());
    QString body = withoutSpace(sent);
    if (heading) {
        // The heading, on each page, comes first; the page numbers last.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        const std::optional<PdfFacts> facts = ReadPdfFacts(job);
        QVERIFY(facts);
        QCOMPARE(facts->pages, 2);
        QString pages;
        for (int page = 1; page <= 2; ++page) {
            QString one = withoutSpace(ReadPdfText(job, page, page));
            const QString top = QStringLiteral("無題") + today;
            const QString foot = QStringLiteral("%1/2").arg(page);
            QVERIFY2(one.startsWith(top) && one.endsWith(foot), qPrintable(one));
            pages += one.mid(top.size(), one.size() - top.size() - foot.size());
        }
        body = pages;
    }
    QCOMPARE(body, withoutSpace(text));

    // What comes out of the printer (cups-pdf rebuilds the PDF from PostScript, and ghostscript
    // turns some glyphs into pictures without characters on the way) holds no radical or
    // compatibility ideograph the
    // text does not hold, on as many pages.
    const QString pdf = printThroughQueue(text, QStringLiteral("1"), 0, 0, choices);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(StrayRadicals(ReadPdfText(pdf), text), QString());
    const std::optional<PdfFacts> printedFacts = ReadPdfFacts(pdf);
    QVERIFY(printedFacts);
    QCOMPARE(printedFacts->pages, ReadPdfFacts(job)->pages);
}

// With the print dialog chosen, Ctrl+P opens the system's dialog on the default printer, and
// the page comes out on that printer's default paper: JIS B5 stays the question's own.
void tst_print_queue::dialogPrintsOnThePrintersPaper_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<double>("widthPt");
    QTest::addColumn<double>("heightPt");
    QTest::newRow("A4 printer, dialog") << kA4Queue << true << 595.0 << 842.0;
    QTest::newRow("A4 printer, question") << kA4Queue << false << kJisB5WidthPt << kJisB5HeightPt;
}

void tst_print_queue::dialogPrintsOnThePrintersPaper()
{
    QFETCH(QString, queue);
    QFETCH(bool, dialog);
    QFETCH(double, widthPt);
    QFETCH(double, heightPt);
    makeDefault(queue);
    const auto back = qScopeGuard([this] { makeDefault(kQueue); });
    PrintChoices choices;
    choices.dialog = dialog;
    QString shownPrinter;
    const QString text = QStringLiteral("用紙の確認です。\r\n山見人日");
    const QString pdf = printThroughQueue(text, QStringLiteral("1"), 0, 0, choices, &shownPrinter);
    QVERIFY(!pdf.isEmpty());
    if (dialog)
        QCOMPARE(shownPrinter, queue);
    const std::optional<PdfFacts> facts = ReadPdfFacts(pdf);
    QVERIFY(facts);
    QCOMPARE(facts->pages, 1);
    QVERIFY2(qAbs(facts->widthPt - widthPt) <= 3.0 && qAbs(facts->heightPt - heightPt) <= 3.0,
             qPrintable(QStringLiteral("page is %1 x %2 pt").arg(facts->widthPt).arg(facts->heightPt)));
    const QString printed = ReadPdfText(pdf);
    QCOMPARE(StrayRadicals(printed, text), QString());
    QVERIFY2(withoutSpace(printed).contains(QStringLiteral("山見人日")), qPrintable(printed));
}

int main(int argc, char **argv)
{
    // Fontconfig of this test alone (its own XDG_CONFIG_HOME) keeps the IPA fonts out of reach:
    // the text is drawn in Noto Sans CJK JP, as on most Japanese desktops.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (!config.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(config) + QStringLiteral("/fontconfig"));
        QFile conf(QString::fromLocal8Bit(config) + QStringLiteral("/fontconfig/fonts.conf"));
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            conf.write("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>\n"
                       "<selectfont><rejectfont><glob>*/fonts-japanese-*</glob><glob>*/ipafont*</glob>"
                       "<glob>*/ipaexfont*</glob><glob>*IPA*</glob></rejectfont></selectfont>\n</fontconfig>\n");
    }
    QApplication app(argc, argv);
    // Read now, before the test points XDG_CONFIG_HOME at its settings folder.
    QFontDatabase::families();
    tst_print_queue test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_print_queue.moc"
