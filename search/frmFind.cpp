/*
 * Builds the modal Find dialog at a fixed size laid out in twips, and ties each control straight
 * to the SearchSettings it is given by reference, so the dialog keeps no copy of its own. Typing,
 * the case box and the direction buttons write into those settings as they change. Find stores the
 * text and emits FindRequested while the dialog stays open. Cancel, or Escape, also stores the
 * text and the case choice before closing.
 */
#include "search/frmFind.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "state/RunState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Each edge and size is converted on its own axis, so horizontal and vertical twips may scale
// differently.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

} // namespace

frmFind::frmFind(SearchSettings &search, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_search(search)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("文字列の検索"));
    setWindowIcon(ApplicationIcon());
    setModal(true);
    setFont(DesignFont());
    // The client area, placed on the screen; a fixed border that cannot be resized.
    const QRect client = twipsRect(7830, 5070, 6990, 1395);
    setGeometry(client);
    // Fixing the size to the client rectangle keeps the laid-out controls from moving.
    setFixedSize(client.size());

    Label1 = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(360, 240, 1695, 255));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(2880, 120, 2655, 500));
    Text1->setToolTip(QStringLiteral("検索する文字列を入力します"));
    Label1->setBuddy(Text1);

    cmdFind = new QPushButton(QStringLiteral("検索(&F)"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setGeometry(twipsRect(5760, 120, 1095, 372));
    cmdFind->setToolTip(QStringLiteral("検索を開始します"));
    // Enter presses Find, but only while it is enabled, so an empty field makes Enter do nothing.
    cmdFind->setDefault(true);

    cmdcancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    cmdcancel->setGeometry(twipsRect(5760, 600, 1095, 372));
    cmdcancel->setToolTip(QStringLiteral("[Korvi] に戻ります"));

    chkCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setGeometry(twipsRect(0, 720, 2895, 495));
    chkCase->setToolTip(QStringLiteral("大文字と小文字を区別します"));

    Frame1 = new QGroupBox(QStringLiteral("検索方向"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(2880, 720, 2655, 612));

    optDirection[0] = new QRadioButton(QStringLiteral("上方向(&U)"), Frame1);
    optDirection[0]->setObjectName(QStringLiteral("optDirection0"));
    optDirection[0]->setGeometry(twipsRect(120, 240, 1215, 252));
    optDirection[0]->setToolTip(QStringLiteral("文書の先頭方向に検索します"));
    optDirection[1] = new QRadioButton(QStringLiteral("下方向(&D)"), Frame1);
    optDirection[1]->setObjectName(QStringLiteral("optDirection1"));
    optDirection[1]->setGeometry(twipsRect(1320, 240, 1215, 252));
    optDirection[1]->setToolTip(QStringLiteral("文書の末尾方向に検索します"));
    // Checked before the signals are connected, so this default does not write into the settings.
    optDirection[1]->setChecked(true);

    setTabOrder(Text1, chkCase);
    setTabOrder(chkCase, optDirection[0]);
    setTabOrder(optDirection[0], optDirection[1]);
    setTabOrder(optDirection[1], cmdFind);
    setTabOrder(cmdFind, cmdcancel);

    connect(Text1, &QLineEdit::textChanged, this, &frmFind::Text1_Change);
    connect(chkCase, &QCheckBox::toggled, this, &frmFind::chkCase_Click);
    for (int i = 0; i < 2; ++i) {
        connect(optDirection[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                optDirection_Click(i);
        });
    }
    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &frmFind::cmdcancel_Click);

    // Runs after the connections, so the radio button it checks goes through optDirection_Click
    // and writes back the same direction it read.
    Form_Load();
}

void frmFind::Form_Load()
{
    // Find stays off until text arrives; text set into Text1 after construction enables it through
    // Text1_Change.
    cmdFind->setEnabled(false);
    optDirection[m_search.FindDirection == 1 ? 1 : 0]->setChecked(true);
    Text1->setFocus();
}

void frmFind::Text1_Change()
{
    // A changed search text makes the next step start at the caret instead of stepping past the
    // last match.
    m_search.FindRestart = true;
    cmdFind->setEnabled(!Text1->text().isEmpty());
}

void frmFind::chkCase_Click()
{
    m_search.FindMatchCase = chkCase->isChecked() ? 1 : 0;
}

void frmFind::optDirection_Click(int index)
{
    // Index 0 is up and 1 is down, the values FindDirection uses.
    m_search.FindDirection = static_cast<qint16>(index);
}

void frmFind::cmdFind_Click()
{
    m_search.FindText = Text1->text();
    // The dialog stays open, so Find can be pressed again for each further step.
    emit FindRequested();
}

void frmFind::cmdcancel_Click()
{
    SearchSettings &search = m_search;
    // The typed text is kept even on cancel, so a later F3 searches for it instead of reopening
    // the dialog.
    search.FindText = Text1->text();
    search.FindMatchCase = chkCase->isChecked() ? 1 : 0;
    // reject() is also what the close box does, and that stores nothing.
    reject();
}

void frmFind::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button, not the close box.
    if (event->matches(QKeySequence::Cancel)) {
        // Clicking the button runs the same handler, so Escape stores the text just as Cancel
        // does.
        cmdcancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
