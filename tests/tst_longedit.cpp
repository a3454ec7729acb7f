// Edits that can take long, Replace All and the conversions of 編集 → 変換: their work runs
// while the window answers, a progress window offers ｷｬﾝｾﾙ, and ｷｬﾝｾﾙ leaves the document and
// its file exactly as they were. Every worker here first waits as on a slow machine, so that the
// progress window comes for a text of a moderate length.

#include "support/FrameFixture.h"
#include "support/ProgressWindow.h"

#include "longwork/LongWork.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "encoding/Cp932Codec.h"
#include "frame/ToolbarButton.h"
#include "frame/picToolbar.h"
#include "search/frmReplace.h"
#include "writing/TextConversion.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int kSlowWorkerMs = 1200;

// Latin names, full-width letters and half-width kana on every line: Replace All and 全角英数字を
// 半角に both find plenty to change.
QString letterText()
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("Dear Ito, ｶﾞｯｺｳ ＡＢＣ%1 ito ひらがな\r\n").arg(i);
    return text;
}

QByteArray cp932(const QString &text)
{
    const EncodeResult encoded = EncodeCp932(text);
    if (!encoded.ok())
        qFatal("not all of the text is in code page 932");
    return encoded.bytes;
}

struct Snapshot {
    QString text;
    int selStart = 0;
    int selLength = 0;
    bool changed = false;
    bool canUndo = false;
    QString title;

    bool operator==(const Snapshot &other) const
    {
        return text == other.text && selStart == other.selStart && selLength == other.selLength
            && changed == other.changed && canUndo == other.canUndo && title == other.title;
    }
};

} // namespace

class tst_longedit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelOrFinish_data();
    void cancelOrFinish();
    void quickEditShowsNoWindow_data();
    void quickEditShowsNoWindow();

private:
    Snapshot stateOf(frmNotePad &doc) const;
    // Starts the edit with the keys a user presses; returns once it is over.
    void startReplaceAll(frmNotePad &doc, const std::function<void()> &duringDialog = {});
    void startConversion(frmNotePad &doc);

    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_longedit::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_longedit::init()
{
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_longedit::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

Snapshot tst_longedit::stateOf(frmNotePad &doc) const
{
    return {doc.Text1->Text(),
            doc.Text1->SelStart(),
            doc.Text1->SelLength(),
            m_frame->State().Registry.DocumentStates(doc.Slot()).Changed != 0,
            doc.Text1->CanUndo(),
            doc.windowTitle()};
}

// Ctrl+H, "Ito" to "Sato", Alt+A; the dialog is modal, as the program shows it.
void tst_longedit::startReplaceAll(frmNotePad &doc, const std::function<void()> &duringDialog)
{
    bool ran = false;
    m_fixture->desktop->dialogScripts.enqueue([&](QDialog &d) {
        auto &dialog = static_cast<frmReplace &>(d);
        dialog.hide();
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QTRY_VERIFY(dialog.isActiveWindow());
        ran = true;
        QTest::keyClicks(dialog.Text1, QStringLiteral("Ito"));
        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QTest::keyClicks(dialog.Text2, QStringLiteral("Sato"));
        QSignalSpy clicked(dialog.cmdReplaceAll, &QAbstractButton::clicked);
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        // The toolkit clicks a moment later, as it shows the press; the click runs the work.
        QTRY_VERIFY_WITH_TIMEOUT(!clicked.isEmpty(), 30000);
        if (duringDialog)
            duringDialog();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QTest::keyClick(doc.Text1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(ran);
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
}

// Alt+E, K and the first entry, 全角英数字を半角に.
void tst_longedit::startConversion(frmNotePad &doc)
{
    TextArea *area = doc.Text1;
    QTest::keyClick(area, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(doc.mnuEdit->isVisible());
    QTest::keyClick(doc.mnuEdit, Qt::Key_K);
    QTRY_VERIFY(doc.mnuEditConvert->isVisible());
    QTRY_COMPARE(doc.mnuEditConvert->activeAction(), doc.mnuEditConvertTo[0]);
    QTest::keyClick(doc.mnuEditConvert, Qt::Key_Return);
    QTRY_VERIFY(!doc.mnuEdit->isVisible());
}

void tst_longedit::cancelOrFinish_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("ending"); // escape, button: cancelled; none: left to finish
    for (const char *command : {"replace all", "conversion"}) {
        for (const char *ending : {"escape", "button", "none"})
            QTest::addRow("%s, %s", command, ending) << command << ending;
    }
}

void tst_longedit::cancelOrFinish()
{
    QFETCH(QString, command);
    QFETCH(QString, ending);
    const bool replace = command == QLatin1String("replace all");
    const QString text = letterText();
    const QByteArray bytes = cp932(text);
    const QString path = m_fixture->writeFile(QStringLiteral("Letter.txt"), bytes);
    frmNotePad *loaded = LoadDocument(*m_frame, path);
    QVERIFY(loaded);
    frmNotePad &doc = *loaded;
    TextArea *area = doc.Text1;
    QCOMPARE(area->Text(), text);
    area->setFocus();
    if (replace) {
        area->setSelStart(5);
        area->setSelLength(3);
    } else {
        // The whole text, selected with the keys.
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->SelLength(), text.size());
    }
    m_fixture->desktop->Work().SetWorkerDelayForTests(kSlowWorkerMs);

    QString caption;
    QString parent; // the object name of the window the progress window lies over
    bool held = false;
    int replacedMeanwhile = -1;
    int toolbarClicks = 0;
    whenShown([&](QDialog &window) {
        caption = window.findChild<QLabel *>(QStringLiteral("lblCaption"))->text();
        parent = window.parentWidget()->objectName();
        // The document takes no keys while its edit is waited for, and a second Replace All
        // from the dialog, still open, does nothing.
        held = !doc.isEnabled();
        QTest::keyClicks(area, QStringLiteral("zz"));
        // Nor do the menu's keys reach it: paste, the time, delete.
        QWidget *keys = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_frame;
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(keys, Qt::Key_F5);
        QTest::keyClick(keys, Qt::Key_Delete);
        // Nor does the frame's toolbar cut or paste into it, or the edit would be dropped.
        m_fixture->desktop->ClipboardSetText(QStringLiteral("貼り付け"));
        for (ToolbarButton *button : {m_frame->Toolbar()->imgPasteButton, m_frame->Toolbar()->imgCutButton}) {
            if (button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                ++toolbarClicks;
            }
        }
        if (auto *dialog = qobject_cast<frmReplace *>(QApplication::activeModalWidget())) {
            QSignalSpy clicked(dialog->cmdReplaceAll, &QAbstractButton::clicked);
            QTest::mouseClick(dialog->cmdReplaceAll, Qt::LeftButton);
            replacedMeanwhile = int(clicked.size());
        }
        if (ending == QLatin1String("escape"))
            QTest::keyClick(&window, Qt::Key_Escape);
        else if (ending == QLatin1String("button"))
            QTest::keyClick(window.focusWidget(), Qt::Key_Space);
    });
    const Snapshot before = stateOf(doc);
    if (replace)
        startReplaceAll(doc);
    else
        startConversion(doc);

    QCOMPARE(caption, replace ? QStringLiteral("置換しています...") : QStringLiteral("変換しています..."));
    QVERIFY(held);
    QCOMPARE(toolbarClicks, 2);
    QVERIFY(doc.isEnabled());
    if (replace) {
        // Over the modal Replace dialog, or it would take neither keys nor clicks.
        QCOMPARE(replacedMeanwhile, 1);
        QCOMPARE(parent, QStringLiteral("frmReplace"));
    } else {
        QCOMPARE(parent, m_frame->objectName());
    }
    QTRY_VERIFY(!shownProgress());
    QVERIFY(!m_fixture->desktop->Work().Running());
    // A window manager gives the keys back to the frame as the progress window goes; the
    // offscreen platform leaves that to the test. They go to the same document as before.
    m_frame->activateWindow();
    QTRY_VERIFY(m_frame->isActiveWindow());
    QCOMPARE(m_frame->ActiveDocument(), &doc);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(area));
    QVERIFY(m_fixture->desktop->messages.isEmpty());

    if (ending != QLatin1String("none")) {
        QCOMPARE(stateOf(doc), before);
        // Undo finds nothing to take back; the file written is the one read.
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->Text(), text);
        QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(FrameFixture::readFile(path), bytes);
        return;
    }

    const QString after = replace ? QString(text).replace(QStringLiteral("Ito"), QStringLiteral("Sato"), Qt::CaseInsensitive)
                                  : ConvertText(text, TextConversion::FullToHalfAlphanumeric);
    QVERIFY(after != text);
    QCOMPARE(area->Text(), after);
    if (replace) {
        QCOMPARE(doc.StatusNote(), QStringLiteral("4000 個の文字列を置換しました"));
    } else {
        QCOMPARE(area->SelStart(), 0);
        QCOMPARE(area->SelLength(), after.size());
    }
    QVERIFY(m_frame->State().Registry.DocumentStates(doc.Slot()).Changed);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(path), cp932(after));
    // One step back gives the text as read, and there is none before it.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), text);
    QVERIFY(!area->CanUndo());
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
}

// Work done at once shows no window, not for a moment, and the document is never disabled.
void tst_longedit::quickEditShowsNoWindow_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace all") << true;
    QTest::newRow("conversion") << false;
}

void tst_longedit::quickEditShowsNoWindow()
{
    QFETCH(bool, replace);
    const QString text = letterText();
    frmNotePad *doc = LoadDocument(*m_frame, m_fixture->writeFile(QStringLiteral("Letter.txt"), cp932(text)));
    QVERIFY(doc);
    doc->Text1->setFocus();
    if (!replace)
        QTest::keyClick(doc->Text1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    int seen = 0;
    int disabled = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        seen += shownProgress() ? 1 : 0;
        disabled += doc->isEnabled() ? 0 : 1;
    });
    watch.start(1);
    if (replace)
        startReplaceAll(*doc);
    else
        startConversion(*doc);
    QCOMPARE(seen, 0);
    QCOMPARE(disabled, 0);
    QVERIFY(doc->Text1->Text() != text);
}

QTEST_MAIN(tst_longedit)
#include "tst_longedit.moc"
