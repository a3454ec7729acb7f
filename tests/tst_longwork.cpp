#include "support/ProgressWindow.h"

#include "desktop/Desktop.h"
#include "longwork/LongWork.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A FIFO nobody writes: opening it for reading waits in open() itself, as a read from a stalled
// mount waits in the kernel, and nothing the program does can end that wait.
class Fifo {
public:
    Fifo()
    {
        m_path = m_dir.filePath(QStringLiteral("never"));
        QVERIFY(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);
    }
    QString Path() const { return m_path; }
    // Work that blocks in open() until a writer comes, then reads to the end.
    static QByteArray ReadAll(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QByteArrayLiteral("open failed");
        QByteArray bytes;
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        ::close(fd);
        return bytes;
    }
    // Lets a reader blocked in open() go on; false when none waits.
    bool Feed(const QByteArray &bytes) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        return written;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void quickWorkShowsNoWindow();
    void resultOfSlowWorkAfterWindow();
    void cancelWithKeys_data();
    void cancelWithKeys();
    void windowIsReadable();
    void otherWindowsAnswerMeanwhile();
    void cancelAllEndsEveryWait();
    void nestedWaits();
    void slicesRunToTheEnd();
    void slicesStopAtCancel();
    void cleanupTestCase();

private:
    // Readers left blocked in open() on purpose: the program must still end normally.
    std::vector<std::unique_ptr<Fifo>> m_neverFed;
};

void TestLongWork::quickWorkShowsNoWindow()
{
    Desktop desktop;
    int windowsShown = 0;
    // Anything the window does on show, even for a moment, would be seen here.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { windowsShown += shownProgress() ? 1 : 0; });
    watch.start(1);
    for (int i = 0; i < 20; ++i) {
        const std::optional<int> result = desktop.Work().RunOnWorker<int>(QStringLiteral("読み込んでいます"),
                                                                        [i](WorkProgress &) { return i * 2; });
        QCOMPARE(result, std::optional<int>(i * 2));
    }
    // Work of a quarter second: events are served, but it is over before the window is due.
    const std::optional<int> slow = desktop.Work().RunOnWorker<int>(QStringLiteral("読み込んでいます"), [](WorkProgress &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return 7;
    });
    QCOMPARE(slow, std::optional<int>(7));
    QCOMPARE(windowsShown, 0);
    QVERIFY(!desktop.Work().Running());
}

void TestLongWork::resultOfSlowWorkAfterWindow()
{
    Desktop desktop;
    bool seen = false;
    whenShown([&](QDialog &window) {
        seen = true;
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblCaption"))->text(), QStringLiteral("MEMO.TXT を読み込んでいます"));
    });
    const std::optional<QByteArray> result = desktop.Work().RunOnWorker<QByteArray>(
        QStringLiteral("MEMO.TXT を読み込んでいます"), [](WorkProgress &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            return QByteArrayLiteral("done");
        });
    QVERIFY(seen);
    QCOMPARE(result, std::optional<QByteArray>(QByteArrayLiteral("done")));
    QVERIFY(!shownProgress());
}

void TestLongWork::cancelWithKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("enter") << "enter";
    QTest::newRow("space") << "space";
    QTest::newRow("tab_then_space") << "tab_then_space";
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("close_box") << "close_box";
}

// ｷｬﾝｾﾙ ends the wait at once, while the worker still waits in open() on a FIFO.
void TestLongWork::cancelWithKeys()
{
    QFETCH(QString, how);
    QWidget frame;
    frame.show();
    Desktop desktop;
    desktop.SetDialogParent(&frame);
    auto fifo = std::make_unique<Fifo>();
    QPointer<QDialog> shown;
    whenShown([&](QDialog &window) {
        shown = &window;
        QCOMPARE(window.parentWidget(), &frame);
        QVERIFY(!window.isModal());
        auto *cancel = window.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        QCOMPARE(window.focusWidget(), cancel);
        if (how == QLatin1String("escape"))
            QTest::keyClick(&window, Qt::Key_Escape);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(&window, Qt::Key_Return);
        else if (how == QLatin1String("space"))
            QTest::keyClick(window.focusWidget(), Qt::Key_Space);
        else if (how == QLatin1String("tab_then_space")) {
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            QTest::keyClick(window.focusWidget(), Qt::Key_Space);
        } else if (how == QLatin1String("mouse"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            window.close();
    });
    const QString path = fifo->Path();
    const std::optional<QByteArray> result = desktop.Work().RunOnWorker<QByteArray>(
        QStringLiteral("読み込んでいます"), [path](WorkProgress &) { return Fifo::ReadAll(path); });
    QVERIFY(!result);
    QVERIFY(!shownProgress());
    QVERIFY(!desktop.Work().Running());
    QVERIFY(shown.isNull() || !shown->isVisible());
    if (how == QLatin1String("escape")) {
        // The abandoned worker goes on once its file does, and ends without anyone to tell.
        QVERIFY(fifo->Feed("late"));
        QTest::qWait(50);
    } else {
        m_neverFed.push_back(std::move(fifo));
    }
}

// What a screen reader finds: the window's parts by name, and the progress as a value.
void TestLongWork::windowIsReadable()
{
    Desktop desktop;
    auto fifo = std::make_unique<Fifo>();
    double value = -1;
    QString barName, buttonName;
    whenShown([&](QDialog &window) {
        QTimer::singleShot(300, &window, [&] {
            auto *bar = window.findChild<QProgressBar *>(QStringLiteral("barProgress"));
            QAccessibleInterface *barAccess = QAccessible::queryAccessibleInterface(bar);
            barName = barAccess->text(QAccessible::Name);
            value = barAccess->valueInterface()->currentValue().toDouble() / (bar->maximum() - bar->minimum());
            buttonName = QAccessible::queryAccessibleInterface(window.findChild<QPushButton *>(QStringLiteral("cmdCancel")))
                             ->text(QAccessible::Name);
            QTest::keyClick(&window, Qt::Key_Escape);
        });
    });
    const QString path = fifo->Path();
    const auto result = desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("読み込んでいます"),
                                                               [path](WorkProgress &progress) {
                                                                   progress.Report(250, 1000);
                                                                   return Fifo::ReadAll(path);
                                                               });
    QVERIFY(!result);
    QCOMPARE(barName, QStringLiteral("進行状況"));
    QCOMPARE(buttonName, QStringLiteral("ｷｬﾝｾﾙ"));
    QCOMPARE(value, 0.25);
    m_neverFed.push_back(std::move(fifo));
}

// The frame paints and another document takes keys while a read waits.
void TestLongWork::otherWindowsAnswerMeanwhile()
{
    QWidget frame;
    auto *other = new QPlainTextEdit(&frame);
    frame.show();
    Desktop desktop;
    desktop.SetDialogParent(&frame);
    auto fifo = std::make_unique<Fifo>();
    int paints = 0;
    QString typedWhileWaiting;
    QTimer::singleShot(100, &frame, [&] {
        QTest::keyClicks(other, QStringLiteral("abc"));
        typedWhileWaiting = other->toPlainText();
        frame.update();
    });
    struct PaintCount : QObject {
        int &count;
        explicit PaintCount(int &count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter(paints);
    frame.installEventFilter(&counter);
    whenShown([&](QDialog &window) {
        QTest::keyClicks(other, QStringLiteral("de"));
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    const QString path = fifo->Path();
    QVERIFY(!desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("読み込んでいます"),
                                                    [path](WorkProgress &) { return Fifo::ReadAll(path); }));
    QCOMPARE(typedWhileWaiting, QStringLiteral("abc"));
    QCOMPARE(other->toPlainText(), QStringLiteral("abcde"));
    QVERIFY(paints > 0);
    QVERIFY(fifo->Feed("x"));
}

// The program ends (the frame closed) while reads wait, one inside the other.
void TestLongWork::cancelAllEndsEveryWait()
{
    Desktop desktop;
    auto outer = std::make_unique<Fifo>(), inner = std::make_unique<Fifo>();
    std::optional<QByteArray> innerResult = QByteArrayLiteral("not run");
    const QString outerPath = outer->Path(), innerPath = inner->Path();
    QTimer::singleShot(100, [&] {
        innerResult = desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("内側"),
                                                             [innerPath](WorkProgress &) { return Fifo::ReadAll(innerPath); });
    });
    QTimer::singleShot(300, [&] {
        QVERIFY(desktop.Work().Running());
        desktop.Work().CancelAll();
    });
    const auto result = desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("外側"),
                                                               [outerPath](WorkProgress &) { return Fifo::ReadAll(outerPath); });
    QVERIFY(!result);
    QVERIFY(!innerResult);
    QVERIFY(!desktop.Work().Running());
    m_neverFed.push_back(std::move(outer));
    m_neverFed.push_back(std::move(inner));
}

// A second read started during the first: each gets its own result. The outer one, done while
// the inner still waits, takes its window away at once and returns after the inner.
void TestLongWork::nestedWaits()
{
    Desktop desktop;
    auto outer = std::make_unique<Fifo>(), inner = std::make_unique<Fifo>();
    const QString outerPath = outer->Path(), innerPath = inner->Path();
    std::optional<QByteArray> innerResult;
    int windowsDuringInner = -1;
    QTimer::singleShot(700, [&] {
        // The outer window is up by now; the inner read begins inside its wait.
        QTimer::singleShot(900, [&] {
            QVERIFY(outer->Feed("outer"));
            QTimer::singleShot(200, [&] {
                windowsDuringInner = 0;
                for (QWidget *widget : QApplication::allWidgets())
                    windowsDuringInner += widget->objectName() == QLatin1String("frmProgress") && widget->isVisible();
                QVERIFY(inner->Feed("inner"));
            });
        });
        innerResult = desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("内側"),
                                                             [innerPath](WorkProgress &) { return Fifo::ReadAll(innerPath); });
    });
    const auto result = desktop.Work().RunOnWorker<QByteArray>(QStringLiteral("外側"),
                                                               [outerPath](WorkProgress &) { return Fifo::ReadAll(outerPath); });
    QCOMPARE(result, std::optional<QByteArray>(QByteArrayLiteral("outer")));
    QCOMPARE(innerResult, std::optional<QByteArray>(QByteArrayLiteral("inner")));
    QCOMPARE(windowsDuringInner, 1);
}

void TestLongWork::slicesRunToTheEnd()
{
    Desktop desktop;
    QWidget document;
    document.show();
    int steps = 0;
    bool heldMeanwhile = false;
    const WorkOutcome outcome = desktop.Work().RunInSlices(
        QStringLiteral("置換しています"),
        [&](WorkProgress &progress) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            progress.Report(++steps, 400);
            heldMeanwhile = heldMeanwhile || (!document.isEnabled() && desktop.Work().Held(&document));
            return steps < 400;
        },
        &document);
    QCOMPARE(outcome, WorkOutcome::Finished);
    QCOMPARE(steps, 400);
    QVERIFY(heldMeanwhile);
    QVERIFY(document.isEnabled());
    QVERIFY(!desktop.Work().Held(&document));
}

// ｷｬﾝｾﾙ stops the slices between two steps; no step runs after it.
void TestLongWork::slicesStopAtCancel()
{
    Desktop desktop;
    int steps = 0, stepsAtCancel = -1;
    whenShown([&](QDialog &window) {
        stepsAtCancel = steps;
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    const WorkOutcome outcome = desktop.Work().RunInSlices(QStringLiteral("置換しています"), [&](WorkProgress &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++steps;
        return true;
    });
    QCOMPARE(outcome, WorkOutcome::Cancelled);
    QVERIFY(stepsAtCancel > 0);
    QCOMPARE(steps, stepsAtCancel);
}

void TestLongWork::cleanupTestCase()
{
    // The readers still blocked in open() stay so; the test program must end all the same.
    QVERIFY(!m_neverFed.empty());
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
