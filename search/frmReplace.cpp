/*
 * Builds the modal Replace dialog and turns each button press into a request. Every button first
 * copies the search text and the match-case choice into the shared SearchSettings, then emits its
 * own signal; three of them carry the text of Text2 as the replacement. Whoever showed the dialog
 * does the finding and replacing. Text1_Change marks the next search as a restart and enables the
 * four search buttons only while there is a search text. Escape is sent through the Cancel button,
 * so the settings are stored on that path too.
 */
#include "search/frmReplace.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Fonts.h"
#include "state/RunState.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Only a title and a close button are kept, with no minimise, maximise or help button, and the
// frame has a fixed size on Windows.
frmReplace::frmReplace(SearchSettings &search, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_search(search)
{
    setObjectName(QStringLiteral("frmReplace"));
    setWindowTitle(QStringLiteral("置換"));
    setWindowIcon(ApplicationIcon());
    setModal(true);
    setFont(DesignFont());

    Label1 = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("検索する文字列"));
    Text1->setToolTip(QStringLiteral("検索する文字列を入力します"));
    // The buddy lets the &N mnemonic (Alt+N) move focus into Text1; Label2 does the same for Text2
    // with &P.
    Label1->setBuddy(Text1);

    Label2 = new QLabel(QStringLiteral("置換後の文字列(&P):"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("置換後の文字列"));
    Text2->setToolTip(QStringLiteral("見つかった文字列と置き換える文字列を入力します"));
    Label2->setBuddy(Text2);

    chkCase = new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setToolTip(QStringLiteral("大文字と小文字を区別します"));

    // autoDefault is off so a button does not become the default just by taking focus. Enter
    // therefore always goes to cmdFindNext, which is made the default below.
    auto button = [this](const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    cmdFindNext = button("cmdFindNext", QStringLiteral("次を検索(&F)"), QStringLiteral("次の文字列を検索します"));
    cmdReplace = button("cmdReplace", QStringLiteral("置換(&R)"),
                        QStringLiteral("選択された文字列を置き換え、次を検索します"));
    cmdReplaceAll = button("cmdReplaceAll", QStringLiteral("すべて置換(&A)"),
                           QStringLiteral("文書中のすべての文字列を置き換えます"));
    cmdReplaceAllDocuments = button("cmdReplaceAllDocuments", QStringLiteral("すべての文書で置換(&D)"),
                                    QStringLiteral("開いているすべての文書の文字列を置き換えます"));
    cmdcancel = button("cmdcancel", QStringLiteral("ｷｬﾝｾﾙ"), QStringLiteral("[Korvi] に戻ります"));
    cmdFindNext->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(chkCase, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cmdFindNext, cmdReplace, cmdReplaceAll, cmdReplaceAllDocuments, cmdcancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *outer = new QHBoxLayout(this);
    outer->addLayout(grid, 1);
    outer->addLayout(buttons);
    // About 28 average characters wide; Text2 sits in the same grid column, so it gets the same
    // width.
    Text1->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    // With a fixed-size constraint the dialog takes its layout's size hint and cannot be resized
    // by the user.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order follows the visual order: the two fields, the check box, then the buttons from top
    // to bottom.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, chkCase);
    setTabOrder(chkCase, cmdFindNext);
    setTabOrder(cmdFindNext, cmdReplace);
    setTabOrder(cmdReplace, cmdReplaceAll);
    setTabOrder(cmdReplaceAll, cmdReplaceAllDocuments);
    setTabOrder(cmdReplaceAllDocuments, cmdcancel);

    connect(Text1, &QLineEdit::textChanged, this, &frmReplace::Text1_Change);
    // The check box writes the shared setting at once, as 1 or 0, so the value is kept even if the
    // dialog is closed with its close box.
    connect(chkCase, &QCheckBox::toggled, this,
            [this](bool on) { m_search.FindMatchCase = on ? 1 : 0; });
    // Storing before emitting means the receiver always reads the text and case shown in the
    // dialog at that moment.
    connect(cmdFindNext, &QPushButton::clicked, this, [this] {
        storeSearch();
        emit FindNextRequested();
    });
    connect(cmdReplace, &QPushButton::clicked, this, [this] {
        storeSearch();
        emit ReplaceRequested(Text2->text());
    });
    connect(cmdReplaceAll, &QPushButton::clicked, this, [this] {
        storeSearch();
        emit ReplaceAllRequested(Text2->text());
    });
    connect(cmdReplaceAllDocuments, &QPushButton::clicked, this, [this] {
        storeSearch();
        emit ReplaceAllDocumentsRequested(Text2->text());
    });
    connect(cmdcancel, &QPushButton::clicked, this, [this] {
        // Cancel also stores, so a text typed and then cancelled is still there for the next Find
        // or Replace.
        storeSearch();
        reject();
    });

    // Nothing to search for yet: the buttons that search wait for a text.
    Text1_Change();
    Text1->setFocus();
}

// Called on every edit of Text1 and once from the constructor.
void frmReplace::Text1_Change()
{
    // A changed search text means the next step starts at the caret, even when the current
    // selection is the previous match.
    m_search.FindRestart = true;
    // Example: clearing Text1 greys out the four search buttons, and Enter on the disabled default
    // button does nothing.
    const bool any = !Text1->text().isEmpty();
    cmdFindNext->setEnabled(any);
    cmdReplace->setEnabled(any);
    cmdReplaceAll->setEnabled(any);
    cmdReplaceAllDocuments->setEnabled(any);
}

// Only the text and the match case are written here; no other setting is touched.
void frmReplace::storeSearch()
{
    SearchSettings &search = m_search;
    search.FindText = Text1->text();
    search.FindMatchCase = chkCase->isChecked() ? 1 : 0;
}

void frmReplace::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button, not the close box.
    if (event->matches(QKeySequence::Cancel)) {
        cmdcancel->click();
        return;
    }
    // All other keys, including Enter for the default button, get the normal dialog handling.
    QDialog::keyPressEvent(event);
}
