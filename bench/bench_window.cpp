// Opening a document window with its Font submenu: the platform's fonts, and 500 names.
#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "document/frmNotePad.h"
#include "frame/CommandWiring.h"
#include "frame/frmVeltrin.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// All benchmarks share one Desktop in a temporary folder and one frame on it, made in initTestCase
// and destroyed in cleanupTestCase.
class BenchWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void createWindow_data();
    void createWindow();
    void newDocumentAndClose_data();
    void newDocumentAndClose();

private:
    void useFonts(int count);
    QTemporaryDir m_dir;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<frmVeltrin> m_frame;
};

void BenchWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two files are written into the folder before the Desktop is made on it.
    for (const auto &[name, bytes] : {std::pair{"pset.txt", QByteArray("100,9000,7000\r\n9500,2000,6000\r\n")},
                                      std::pair{"settei.txt", QByteArray("abc\r\n")}}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    InstallFontSubstitutes();
    qInfo("screen fonts on this machine: %d", static_cast<int>(QFontDatabase::families().size()));
    m_desktop = std::make_unique<Desktop>(m_dir.path());
    m_frame = std::make_unique<frmVeltrin>(*m_desktop);
    CommandWiring::Attach(*m_frame);
    m_frame->Form_Load();
}

void BenchWindow::cleanupTestCase()
{
    // The font override is cleared before the frame and the desktop are destroyed.
    OverrideScreenFonts({});
    m_frame.reset();
    m_desktop.reset();
}

void BenchWindow::useFonts(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Bench Font %1").arg(i, 3, 10, QLatin1Char('0'));
    OverrideScreenFonts(names);
}

void BenchWindow::createWindow_data()
{
    QTest::addColumn<int>("synthetic");
    QTest::newRow("platform fonts") << 0;
    QTest::newRow("500 font names") << 500;
}

// The load handler alone: the window, its menus and the filled Font submenu.
void BenchWindow::createWindow()
{
    QFETCH(int, synthetic);
    useFonts(synthetic);
    // Each run of the block makes and deletes a window, so none pile up across iterations.
    QBENCHMARK {
        auto *window = new frmNotePad(QSize(m_frame->OuterWidthTwips(), m_frame->OuterHeightTwips()), ScreenFonts());
        delete window;
    }
    OverrideScreenFonts({});
}

void BenchWindow::newDocumentAndClose_data()
{
    // The same two rows as createWindow.
    createWindow_data();
}

// What the user waits for on New: the window made, placed, shown and active; then closed again.
void BenchWindow::newDocumentAndClose()
{
    QFETCH(int, synthetic);
    useFonts(synthetic);
    // Each iteration makes a new document and closes the active one without a prompt.
    QBENCHMARK {
        m_frame->NewDocument();
        m_frame->ActiveDocument()->CloseWithoutAsking();
    }
    OverrideScreenFonts({});
}

QTEST_MAIN(BenchWindow)
#include "bench_window.moc"
