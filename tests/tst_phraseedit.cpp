#include "support/FrameFixture.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/listform.h"

#include <QAccessible>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QtTest>

class tst_phraseedit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wholePhraseInTooltipAndDescription();
    void editedPhrasesReachThePaletteOnSave();

private:
    QTemporaryDir m_settings;
};

namespace {

QByteArray cp932(const QString &text)
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("CP932")});
    iconv.waitForStarted();
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    return iconv.readAllStandardOutput();
}

QStringList readByScreenReader(QListWidget *list, QAccessible::Text what)
{
    QStringList texts;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        texts << iface->child(i)->text(what);
    return texts;
}

} // namespace

void tst_phraseedit::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

// The palette is narrower than most phrases: each shows whole in its tooltip and as what a screen
// reader reads out for it.
void tst_phraseedit::wholePhraseInTooltipAndDescription()
{
    const QString longPhrase = QStringLiteral("拝啓　時下ますますご清祥のこととお慶び申し上げます。");
    FrameFixture fixture(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), cp932(QStringLiteral("敬具\r\n") + longPhrase + QStringLiteral("\r\n")));
    frmVeltrin &frame = fixture.start();
    QListWidget *list = frame.Palette()->List1;
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->toolTip(), longPhrase);
    QCOMPARE(readByScreenReader(list, QAccessible::Name), QStringList({QStringLiteral("敬具"), longPhrase}));
    QCOMPARE(readByScreenReader(list, QAccessible::Description), QStringList({QStringLiteral("敬具"), longPhrase}));
}

// ｳｨﾝﾄﾞｳ → 定型文を編集 with real keys opens the phrase file as a document in its own encoding;
// Ctrl+S writes it as it came and the palette shows the new phrases at once, the chosen phrase still
// chosen.
void tst_phraseedit::editedPhrasesReachThePaletteOnSave()
{
    FrameFixture fixture(QByteArray("100,9000,7000\r\n9500,2000,6000\r\n"), cp932(QStringLiteral("一\r\n二\r\n三\r\n")));
    frmVeltrin &frame = fixture.start();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QListWidget *list = frame.Palette()->List1;
    list->setCurrentRow(1); // 二 chosen

    frmNotePad *untitled = frame.ActiveDocument();
    QVERIFY(untitled);
    untitled->Text1->setFocus();
    QTest::keyClick(untitled->Text1, Qt::Key_W, Qt::AltModifier);
    QTRY_VERIFY(untitled->mnuWindow->isVisible());
    const QList<QAction *> entries = untitled->mnuWindow->actions();
    QCOMPARE(entries.indexOf(untitled->mnuWindowEditPhrases), entries.indexOf(untitled->mnuWindowPalette) + 1);
    QTest::keyClick(untitled->mnuWindow, Qt::Key_E);
    QTRY_VERIFY(frame.ActiveDocument() && frame.ActiveDocument() != untitled);
    frmNotePad *phrases = frame.ActiveDocument();
    QCOMPARE(QFileInfo(phrases->FilePath()).canonicalFilePath(), QFileInfo(frame.PhrasePath()).canonicalFilePath());
    QCOMPARE(phrases->Text1->Text(), QStringLiteral("一\r\n二\r\n三\r\n"));

    // A new first phrase, typed; the one chosen before moves down a row.
    TextArea *area = phrases->Text1;
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, QStringLiteral("零"), Qt::NoModifier);
    QTest::keyClick(area, Qt::Key_Return);
    QCOMPARE(list->count(), 3); // nothing read before the save
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(FrameFixture::readFile(frame.PhrasePath()), cp932(QStringLiteral("零\r\n一\r\n二\r\n三\r\n")));
    QCOMPARE(readByScreenReader(list, QAccessible::Name),
             QStringList({QStringLiteral("零"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("二"));
}

QTEST_MAIN(tst_phraseedit)
#include "tst_phraseedit.moc"
