#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LongWork;
class WorkHost;
class QDialog;
class QFileDialog;
class QWidget;

// Message box styles the callers pass: button set plus icon.
namespace MsgStyle {
constexpr int Plain = 0;               // OK, no icon
constexpr int Warning = 48;            // OK, exclamation
constexpr int YesNoCancelWarning = 51; // Yes, No, Cancel, exclamation
constexpr int YesNoQuestion = 36;      // Yes, No, question mark
constexpr int YesNoCancelQuestion = 35; // Yes, No, Cancel, question mark; Escape and the close box are Cancel
constexpr int YesNoWarning = 52;       // Yes, No, exclamation; No is the default
}

// Message box answers the callers test.
namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
}

// The one Open/Save dialog shared by the whole run; its state outlives every showing.
struct FileDialog {
    static QString InitialFilter();

    QString FileName;
    QString Filter = InitialFilter();
    QString DefaultExt = QStringLiteral("TXT");
};

enum class DialogResult { Accepted, Cancelled };

// The folder the program works in, where the Open and Save dialogs start: the program's own
// folder when the user can write there (a build folder, a folder of the user's own); otherwise
// (an installed program) the user's documents folder when it exists, else the home folder.
QString WorkingFolderFor(const QString &programFolder);

// "desc|pattern|desc|pattern" as Qt's name filters, in the same order ("desc (pattern)" each,
// with "*.*" made "*").
QStringList QtNameFilters(const QString &filter);
// Gives a file dialog those filters, each showing its caption alone, exactly as given.
void ApplyNameFilters(QFileDialog &dialog, const QString &filter);

// The desktop facilities every other part uses. The modal ones are virtual so that tests can
// answer them without blocking; the clipboard and the pointer are always the real ones.
class Desktop {
public:
    // applicationDirectory empty: the folder that holds the program.
    explicit Desktop(QString applicationDirectory = QString());
    virtual ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    static QString ApplicationTitle();
    QString ApplicationDirectory() const { return m_applicationDirectory; }

    // Parent for modal dialogs, so that they sit over the frame.
    void SetDialogParent(QWidget *parent) { m_dialogParent = parent; }
    QWidget *DialogParent() const { return m_dialogParent; }

    // An empty title stands for the application title.
    virtual int MessageBox(const QString &text, int style, const QString &title = QString());
    // The entered text, or empty text when the user cancels.
    virtual QString AskForText(const QString &prompt, const QString &defaultText);
    // The same box with its own title, telling a cancel (nothing) from an empty answer.
    virtual std::optional<QString> InputBox(const QString &prompt, const QString &defaultText, const QString &title);
    virtual DialogResult ShowOpenDialog(FileDialog &dialog);
    virtual DialogResult ShowSaveDialog(FileDialog &dialog);
    // Shows one of the editor's own dialogs modally until it closes; returns its result code.
    virtual int ShowModal(QDialog &dialog);

    // The clipboard's text with CR LF breaks.
    QString ClipboardGetText() const;
    // Puts the text on the clipboard with LF breaks.
    void ClipboardSetText(const QString &text);
    void ClipboardClear();

    // Long work with a progress window over the dialog parent (see longwork/LongWork.h).
    LongWork &Work() { return *m_work; }

    // Screen-wide hourglass on, or back to the default pointer. Balanced however often it is called.
    void SetBusyPointer(bool on);
    bool BusyPointer() const { return m_busy; }

private:
    QString m_applicationDirectory;
    QWidget *m_dialogParent = nullptr;
    bool m_busy = false;
    std::unique_ptr<WorkHost> m_workHost; // before m_work, which uses it until it goes
    std::unique_ptr<LongWork> m_work;
};
