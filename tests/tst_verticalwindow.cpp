// The vertical window shown for real: what it paints for a letter, in the fonts Japanese desktops
// use, its keys, the wheel and zoom, following the text, and the font's vertical glyphs.

#include "FrameFixture.h"
#include "ScriptedDesktop.h"

#include "vertical/VerticalGlyphs.h"
#include "vertical/VerticalView.h"
#include "vertical/frmVertical.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// A letter in its formal shape: 拝啓 … 敬具, a date with digits set across, 「」 and ー.
const QString kLetter = QStringLiteral(
    "拝啓\n"
    "　新緑の候、皆様にはますますご清祥のこととお喜び申し上げます。\n"
    "　さて、先日お話しした「ハーブティーの会」は、5月24日に開くことになりました。"
    "ご都合がよろしければ、ぜひお越しください。\n"
    "　まずはご案内まで。\n"
    "敬具\n"
    "令和8年5月1日\n");

QString shotsFolder()
{
    const QString base = qEnvironmentVariableIsSet("KORVI_SHOTS")
                             ? qEnvironmentVariable("KORVI_SHOTS")
                             : QCoreApplication::applicationDirPath() + QStringLiteral("/../e2e-shots");
    const QString folder = base + QStringLiteral("/vertical");
    QDir().mkpath(folder);
    return folder;
}

// A notch of the wheel over the widget, as the toolkit delivers it.
void turnWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = widget->rect().center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

bool hasFamily(const QString &family)
{
    return QFontDatabase::families().contains(family);
}

} // namespace

class tst_verticalwindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fontsVerticalGlyphs_data();
    void fontsVerticalGlyphs();
    void letterAsPainted_data();
    void letterAsPainted();
    void kinsokuAsPainted();
    void keysWheelAndZoom();
    void followsTheText();
    void longTextOnAWorker();
    void previewShowsTheVerticalPages();
    void styleIsRemembered();

private:
    std::unique_ptr<ScriptedDesktop> m_desktop;
    QTemporaryDir m_folder;
};

void tst_verticalwindow::initTestCase()
{
    QVERIFY(m_folder.isValid());
    UseSettingsFolder(m_folder.path());
    m_desktop = std::make_unique<ScriptedDesktop>(m_folder.path());
    if (!hasFamily(QStringLiteral("Noto Sans CJK JP")))
        QSKIP("Noto Sans CJK JP (fonts-noto-cjk) is not installed");
}

void tst_verticalwindow::fontsVerticalGlyphs_data()
{
    QTest::addColumn<QString>("family");
    for (const char *family : {"Noto Sans CJK JP", "Noto Serif CJK JP", "IPAGothic", "IPAexGothic"}) {
        if (hasFamily(QString::fromLatin1(family)))
            QTest::newRow(family) << QString::fromLatin1(family);
    }
}

void tst_verticalwindow::fontsVerticalGlyphs()
{
    // The marks and brackets come out as the font's vertical glyphs (or a vertical form);
    // ideographs and kana stay as they are.
    QFETCH(QString, family);
    QFont font(family);
    VerticalGlyphs glyphs(font, 24);
    QVERIFY(glyphs.IsValid());
    QCOMPARE(glyphs.Raw().familyName(), family);
    for (const char32_t c : {U'、', U'。', U'「', U'」', U'（', U'ー', U'…', U'ゃ'}) {
        const VerticalGlyphs::Glyph g = glyphs.For(c);
        QVERIFY2(g.index != 0 && g.vertical, qPrintable(QString::fromUcs4(&c, 1)));
    }
    // Ideographs stand as they are; kana the font may give a vertical glyph of its own.
    QVERIFY(!glyphs.For(U'水').vertical);
    QVERIFY(!glyphs.For(U'語').vertical);
    QVERIFY(glyphs.For(U'あ').index != 0);
    // The em box sits on the baseline as CJK fonts have it: a little below.
    QVERIFY(glyphs.EmBoxDescent() > 0 && glyphs.EmBoxDescent() < 24 * 0.3);
}

void tst_verticalwindow::letterAsPainted_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("style");
    for (const char *family : {"Noto Sans CJK JP", "Noto Serif CJK JP", "IPAGothic"}) {
        if (!hasFamily(QString::fromLatin1(family)))
            continue;
        QTest::addRow("%s, letter", family) << QString::fromLatin1(family) << int(VerticalLayout::Style::Letter);
        QTest::addRow("%s, manuscript", family) << QString::fromLatin1(family) << int(VerticalLayout::Style::Manuscript);
    }
}

// Read back from what the window painted: brackets and ー are not drawn upright, the columns run
// from right to left, no 、 or 。 stands at the top of a column, and 24 is set across one cell.
void tst_verticalwindow::letterAsPainted()
{
    QFETCH(QString, family);
    QFETCH(int, style);
    frmVertical window(*m_desktop);
    QFont font(family);
    font.setPointSizeF(14);
    window.SetStyle(VerticalLayout::Style(style));
    window.Follow(QStringLiteral("letter.txt"), font, [] { return kLetter; });
    window.resize(600, 820);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.Layout() && window.Layout()->StyleUsed() == VerticalLayout::Style(style));
    QCOMPARE(window.PageCount(), 1);
    const QImage shot = window.grab().toImage();
    const QString name = QStringLiteral("letter-%1-%2.png")
                             .arg(family.simplified().replace(u' ', u'-'))
                             .arg(style == int(VerticalLayout::Style::Letter) ? QStringLiteral("binsen")
                                                                              : QStringLiteral("genko"));
    QVERIFY(shot.save(shotsFolder() + u'/' + name));

    const QList<VerticalPage::Drawn> &drawn = window.View->Drawn();
    QVERIFY(drawn.size() > 100);
    const auto charAt = [](const VerticalPage::Drawn &d) { return kLetter.at(d.index); };
    qreal topOfColumns = drawn.front().box.top();
    for (const VerticalPage::Drawn &d : drawn)
        topOfColumns = std::min(topOfColumns, d.box.top());
    int brackets = 0, marks = 0, across = 0;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const VerticalPage::Drawn &d = drawn[i];
        const QChar c = charAt(d);
        if (c == u'「' || c == u'」' || c == u'ー') {
            ++brackets;
            QVERIFY2(d.verticalGlyph || d.quarterTurns == 1, qPrintable(QStringLiteral("%1 drawn upright").arg(c)));
        }
        if (c == u'、' || c == u'。') {
            ++marks;
            QVERIFY2(d.box.top() > topOfColumns + 1, qPrintable(QStringLiteral("%1 at the top of a column").arg(c)));
            QVERIFY(d.upperRight);
        }
        if (i > 0) {
            const VerticalPage::Drawn &before = drawn[i - 1];
            if (d.box.top() < before.box.top() - 0.01) {
                // A new column: to the left of the one before.
                QVERIFY2(d.box.right() <= before.box.left() + 0.01,
                         qPrintable(QStringLiteral("the column of %1 is not left of the one before").arg(c)));
            } else {
                QCOMPARE(d.box.left(), before.box.left());
            }
        }
        if (c == u'2' && kLetter.at(d.index + 1) == u'4') {
            ++across;
            QCOMPARE(drawn[i + 1].box, d.box);
        }
    }
    QVERIFY(brackets >= 4);
    QVERIFY(marks >= 8);
    QCOMPARE(across, 1);
}

// On the 20 x 20 grid, lines made so that a 、, a 」 and a small kana would start a column and a
// 「 would end one: read back from what was painted, none does, and the 、 hangs below the grid.
void tst_verticalwindow::kinsokuAsPainted()
{
    const QString twenty = QStringLiteral("あいうえおかきくけこさしすせそたちつてと");
    const QString text = twenty + QStringLiteral("、なに\n") + twenty + QStringLiteral("」なに\n") + twenty
                         + QStringLiteral("ゃなに\n") + twenty.left(19) + QStringLiteral("「なに」\n");
    frmVertical window(*m_desktop);
    window.SetStyle(VerticalLayout::Style::Manuscript);
    window.Follow(QStringLiteral("kinsoku.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.Layout() && window.Layout()->StyleUsed() == VerticalLayout::Style::Manuscript);
    window.View->repaint();
    const QList<VerticalPage::Drawn> &drawn = window.View->Drawn();
    QCOMPARE(drawn.size(), text.size() - 4);
    qreal top = drawn.front().box.top();
    for (const VerticalPage::Drawn &d : drawn)
        top = std::min(top, d.box.top());
    const qreal cell = drawn.front().box.height();
    const auto cellOf = [&](const VerticalPage::Drawn &d) { return qRound((d.box.top() - top) / cell); };
    int checked = 0;
    for (const VerticalPage::Drawn &d : drawn) {
        const QChar c = text.at(d.index);
        if (c == u'、') {
            QCOMPARE(cellOf(d), 20); // hanging below the last cell
            ++checked;
        } else if (c == u'」' || c == u'ゃ') {
            QVERIFY2(cellOf(d) != 0, qPrintable(QStringLiteral("%1 starts a column").arg(c)));
            ++checked;
        } else if (c == u'「') {
            QVERIFY2(cellOf(d) != 19, qPrintable(QStringLiteral("「 ends a column")));
            QCOMPARE(cellOf(d), 0);
            ++checked;
        }
    }
    QCOMPARE(checked, 5);
}

void tst_verticalwindow::keysWheelAndZoom()
{
    frmVertical window(*m_desktop);
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("縦書きの窓を紙の上のように繰る頁の試し。\n"); // 20 characters
    window.SetStyle(VerticalLayout::Style::Letter);
    window.Follow(QStringLiteral("pages.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(window.Layout());
    QVERIFY(window.PageCount() > 3);
    QCOMPARE(window.lblPage->text(), QStringLiteral("1 / %1 ページ").arg(window.PageCount()));
    QWidget *view = window.View;
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(window.Page(), 2);
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(window.Page(), 1);
    QCOMPARE(window.lblPage->text(), QStringLiteral("2 / %1 ページ").arg(window.PageCount()));
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(window.Page(), window.PageCount() - 1);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(window.Page(), window.PageCount() - 1);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(window.Page(), 0);

    // The wheel turns pages a notch at a time; with Ctrl it zooms.
    turnWheel(view, -120, Qt::NoModifier);
    QCOMPARE(window.Page(), 1);
    turnWheel(view, 60, Qt::NoModifier); // half a notch on a touchpad: not yet
    QCOMPARE(window.Page(), 1);
    turnWheel(view, 60, Qt::NoModifier);
    QCOMPARE(window.Page(), 0);
    turnWheel(view, 120, Qt::ControlModifier);
    QCOMPARE(window.Zoom(), 1.25);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(window.Zoom(), 1.0);
    // A button's key presses it as a click would, a moment later.
    QTest::keyClick(view, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(window.Zoom(), 1.25);

    // The style by its label's key, then the arrow: the 20 x 20 grid, 200 lines on 10 sheets.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), window.cmbStyle);
    QTest::keyClick(window.cmbStyle, Qt::Key_Down);
    QTRY_COMPARE(window.Layout()->StyleUsed(), VerticalLayout::Style::Manuscript);
    QCOMPARE(window.PageCount(), 10);

    // Every control can be reached and is named for a screen reader.
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible())
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

void tst_verticalwindow::followsTheText()
{
    frmVertical window(*m_desktop);
    QString text = QStringLiteral("拝啓");
    window.Follow(QStringLiteral("t.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.LaidText(), text);
    // Several changes before the window gets to them are laid out once, as they then stand.
    int layouts = 0;
    connect(&window, &frmVertical::LaidOut, this, [&] { ++layouts; });
    for (const char *more : {"\n", "　", "新", "緑"}) {
        text += QString::fromUtf8(more);
        window.TextChanged();
    }
    QTRY_COMPARE(window.LaidText(), text);
    QCOMPARE(layouts, 1);
    QCOMPARE(window.Layout()->Characters().size(), size_t(5));
    QCOMPARE(window.Layout()->Characters().back().column, 1);
}

void tst_verticalwindow::longTextOnAWorker()
{
    frmVertical window(*m_desktop);
    QString text;
    while (text.size() < frmVertical::kWorkerLength * 2)
        text += QStringLiteral("吾輩は猫である。名前はまだ無い。\n");
    window.Follow(QStringLiteral("long.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Laid out away from the window: it is at work, yet the window goes on answering.
    QTRY_VERIFY(window.Laying() || window.Layout());
    QTRY_VERIFY(window.Layout() && !window.Laying());
    QCOMPARE(window.LaidText().size(), text.size());
    // A change made while it works is laid out after.
    text += QStringLiteral("終");
    window.TextChanged();
    text += QStringLiteral("り");
    window.TextChanged();
    QTRY_COMPARE(window.LaidText(), text);
}

void tst_verticalwindow::previewShowsTheVerticalPages()
{
    frmVertical window(*m_desktop);
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("縦書きの窓を紙の上のように繰る頁の試し。\n");
    window.SetStyle(VerticalLayout::Style::Manuscript);
    window.Follow(QStringLiteral("preview.txt"), QFont(QStringLiteral("Noto Sans CJK JP")), [&] { return text; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.Layout());
    QCOMPARE(window.PageCount(), 3);
    int previewed = -1;
    QString accessibleName;
    m_desktop->dialogScripts.enqueue([&](QDialog &dialog) {
        accessibleName = dialog.accessibleName();
        if (auto *pages = dialog.findChild<QPrintPreviewWidget *>()) {
            pages->updatePreview();
            previewed = pages->pageCount();
        }
        dialog.reject();
    });
    QTest::mouseClick(window.cmdPreview, Qt::LeftButton);
    QVERIFY(m_desktop->unexpected.isEmpty());
    QCOMPARE(previewed, 3);
    QCOMPARE(accessibleName, QStringLiteral("縦書きの印刷ﾌﾟﾚﾋﾞｭｰ"));
}

// The style chosen is the one the next window starts with, in this run or the next; 便箋 at first
// and for anything else the store holds.
void tst_verticalwindow::styleIsRemembered()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
    store.remove(QStringLiteral("Vertical/Style"));
    store.sync();
    QCOMPARE(frmVertical(*m_desktop).Style(), VerticalLayout::Style::Letter);
    {
        frmVertical window(*m_desktop);
        window.SetStyle(VerticalLayout::Style::Manuscript);
    }
    QCOMPARE(frmVertical(*m_desktop).Style(), VerticalLayout::Style::Manuscript);
    store.sync();
    QCOMPARE(store.value(QStringLiteral("Vertical/Style")).toString(), QStringLiteral("manuscript"));
    store.setValue(QStringLiteral("Vertical/Style"), QStringLiteral("tategaki"));
    store.sync();
    QCOMPARE(frmVertical(*m_desktop).Style(), VerticalLayout::Style::Letter);
}

QTEST_MAIN(tst_verticalwindow)
#include "tst_verticalwindow.moc"
