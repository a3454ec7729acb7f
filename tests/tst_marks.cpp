#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QtTest>

class tst_marks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void marksShowWhereTheyBelong_data();
    void marksShowWhereTheyBelong();

private:
    QTemporaryDir m_settings;
};

namespace {

// How many pixels of the rectangle differ from the text box's background.
int inked(const QImage &image, const QRect &rect, QRgb background)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != background)
                ++n;
    return n;
}

// The rectangle the character at position i of the document takes in the viewport.
QRect cellOf(TextArea *area, int i)
{
    QTextCursor c(area->document());
    c.setPosition(i);
    const QRect left = area->cursorRect(c);
    c.setPosition(i + 1);
    const QRect right = area->cursorRect(c);
    return QRect(QPoint(left.left() + 1, left.top() + 1), QPoint(right.left() - 1, left.bottom() - 1));
}

// The room after the last character of a block, where a line-end mark goes.
QRect afterEnd(TextArea *area, const QTextBlock &block)
{
    QTextCursor c(area->document());
    c.setPosition(block.position() + block.length() - 1);
    const QRect at = area->cursorRect(c);
    return QRect(at.left() + 2, at.top() + 1, at.height(), at.height() - 2);
}

} // namespace

void tst_marks::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_marks::marksShowWhereTheyBelong_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("utf-8, CR LF") << QByteArray("a\xE3\x80\x80" "b\tc\r\nd\r\n");
    QTest::newRow("cp932, LF") << QByteArray("a\x81\x40" "b\tc\nd\n");
}

// ｵﾌﾟｼｮﾝ → 記号を表示, chosen with the mouse and a key on a shown document: a mark appears over
// the full-width space, the tab and the line end that has a break, nowhere on the last line, which
// has none (the empty line after the last break); the text, what is copied and the saved bytes stay the same; the choice is remembered.
void tst_marks::marksShowWhereTheyBelong()
{
    QFETCH(QByteArray, file);
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
        .remove(QStringLiteral("Options/Marks"));
    FrameFixture fixture;
    frmVeltrin &frame = fixture.start();
    const QString path = fixture.writeFile(QStringLiteral("marks.txt"), file);
    frmNotePad *doc = LoadDocument(frame, path);
    QVERIFY(doc);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TextArea *area = doc->Text1;
    area->setFocus();
    const QString text = area->Text();
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier); // the caret away from what is measured

    const auto shot = [&] {
        area->viewport()->repaint();
        return area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRgb background = area->palette().color(QPalette::Base).rgb();
    const QTextBlock first = area->document()->firstBlock();
    const QRect space = cellOf(area, 1);
    const QRect tab = cellOf(area, 3);
    const QRect lineEnd = afterEnd(area, first);
    const QRect secondEnd = afterEnd(area, first.next());
    const QRect lastEnd = afterEnd(area, area->document()->lastBlock());
    QVERIFY(space.width() > 4 && tab.width() > 4);

    const QImage off = shot();
    QCOMPARE(inked(off, space, background), 0);
    QCOMPARE(inked(off, tab, background), 0);
    QCOMPARE(inked(off, lineEnd, background), 0);

    // The menu by the mouse, the entry by its access key.
    QVERIFY(!doc->mnuOptionsMarks->isChecked());
    QMenuBar *bar = doc->MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(doc->mnuOptions->menuAction()).center());
    QTRY_VERIFY(doc->mnuOptions->isVisible());
    QTest::keyClick(doc->mnuOptions, Qt::Key_M);
    QTRY_VERIFY(!doc->mnuOptions->isVisible());
    QVERIFY(doc->mnuOptionsMarks->isChecked());

    const QImage on = shot();
    QVERIFY2(inked(on, space, background) > 4, "no mark over the full-width space");
    QVERIFY2(inked(on, tab, background) > 4, "no mark over the tab");
    QVERIFY2(inked(on, lineEnd, background) > 4, "no mark at the line end");
    QVERIFY2(inked(on, secondEnd, background) > 4, "no mark at the second line's end");
    QCOMPARE(inked(on, lastEnd, background), 0);

    // Only the view changed.
    QCOMPARE(area->Text(), text);
    QCOMPARE(frame.State().Registry.DocumentStates(doc->Slot()).Changed, kFalse);
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FrameFixture::readFile(path), file);
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
                 .value(QStringLiteral("Options/Marks")).toBool(),
             true);

    // Off again: nothing drawn.
    doc->mnuOptionsMarks->trigger();
    QCOMPARE(inked(shot(), space, background), 0);
}

QTEST_MAIN(tst_marks)
#include "tst_marks.moc"
