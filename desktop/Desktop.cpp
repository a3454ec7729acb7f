/*
 * Puts the editor's message boxes, input prompts, file dialogs, clipboard access and busy pointer
 * on Qt widgets. It also turns filter strings of the form "caption|patterns|caption|patterns" into
 * Qt name filters. Desktop owns a DesktopWorkHost that refers back to it and a LongWork built on
 * that host, so long work reaches the dialog parent and the busy pointer only through Desktop.
 * Every dialog here runs modally with m_dialogParent as its parent. m_busy keeps the override
 * cursor pushed by this class at most one deep.
 */
#include "desktop/Desktop.h"

#include "longwork/LongWork.h"
#include "longwork/WorkHost.h"
#include "text/LineBreak.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

// Pairs of caption and patterns separated by "|", in the form QtNameFilters reads.
QString FileDialog::InitialFilter()
{
    return QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt)|*.txt|すべてのﾌｧｲﾙ (*.*)|*.*");
}

// Fields are read in pairs, and an odd last field is dropped. For example, "Text|*.c; *.h|All|*.*"
// gives "Text (*.c *.h)" and "All (*)".
QStringList QtNameFilters(const QString &filter)
{
    QStringList out;
    const QStringList fields = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < fields.size(); i += 2) {
        // Qt reads the patterns from the last parentheses of each entry, so they go there even
        // when the caption shows them already; the dialog hides that last part
        // (ApplyNameFilters), so the caption shows once, as given. "*.*" is every file, as on
        // the systems the filter strings come from, not only names with a dot.
        QStringList patterns = fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(fields[i], patterns.join(QLatin1Char(' ')));
    }
    // When no complete pair exists, such as an empty filter or a single field, one entry that
    // lists every file keeps the dialog usable.
    if (out.isEmpty())
        out << QStringLiteral("(*)");
    return out;
}

void ApplyNameFilters(QFileDialog &dialog, const QString &filter)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(QtNameFilters(filter));
}

// Tries the program's folder if it is a writable directory, then the documents folder if it
// exists, then home; a program in a read-only place thus works from the documents folder.
QString WorkingFolderFor(const QString &programFolder)
{
    const QFileInfo program(programFolder);
    if (program.isDir() && program.isWritable())
        return programFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

namespace {

// Long work sees of the desktop only where its window goes and the busy pointer.
class DesktopWorkHost final : public WorkHost {
public:
    // Holds only a reference to the Desktop that owns it through m_workHost.
    explicit DesktopWorkHost(Desktop &desktop)
        : m_desktop(desktop)
    {
    }
    QWidget *DialogParent() const override { return m_desktop.DialogParent(); }
    QString WindowTitle() const override { return Desktop::ApplicationTitle(); }
    bool BusyPointer() const override { return m_desktop.BusyPointer(); }
    void SetBusyPointer(bool on) override { m_desktop.SetBusyPointer(on); }

private:
    Desktop &m_desktop;
};

} // namespace

Desktop::Desktop(QString applicationDirectory)
    : m_applicationDirectory(std::move(applicationDirectory))
    , m_workHost(std::make_unique<DesktopWorkHost>(*this))
    , m_work(std::make_unique<LongWork>(*m_workHost))
{
    // An empty argument means the folder of the running executable.
    if (m_applicationDirectory.isEmpty())
        m_applicationDirectory = QCoreApplication::applicationDirPath();
}

Desktop::~Desktop()
{
    // Pending long work is cancelled before the members are destroyed; then the busy pointer is
    // turned off, which pops the override cursor if this Desktop had pushed one.
    m_work->CancelAll();
    SetBusyPointer(false);
}

QString Desktop::ApplicationTitle()
{
    return QStringLiteral("Veltrin");
}

int Desktop::MessageBox(const QString &text, int style, const QString &title)
{
    QMessageBox box(m_dialogParent);
    box.setWindowTitle(title.isEmpty() ? ApplicationTitle() : title);
    // Line breaks come as CR LF from the callers; Qt lays out LF alone.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setTextFormat(Qt::PlainText);
    // Style picks icon and buttons; Enter answers with the default button and Escape with the
    // escape button.
    if (style == MsgStyle::YesNoCancelWarning) {
        box.setIcon(QMessageBox::Warning);
        QPushButton *yes = box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (style == MsgStyle::YesNoCancelQuestion) {
        box.setIcon(QMessageBox::Question);
        box.setDefaultButton(box.addButton(QMessageBox::Yes));
        box.addButton(QMessageBox::No);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    } else if (style == MsgStyle::YesNoQuestion) {
        box.setIcon(QMessageBox::Question);
        box.setDefaultButton(box.addButton(QMessageBox::Yes));
        box.setEscapeButton(box.addButton(QMessageBox::No));
    } else if (style == MsgStyle::YesNoWarning) {
        // Asked before something is lost: Enter alone must not do it.
        box.setIcon(QMessageBox::Warning);
        box.addButton(QMessageBox::Yes);
        QPushButton *no = box.addButton(QMessageBox::No);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
    } else {
        box.setIcon(style == MsgStyle::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
        box.addButton(QMessageBox::Ok);
    }
    // Ok also lands in the default branch, so plain boxes answer Ok; any other unmatched result
    // falls back to No for yes/no boxes and Cancel for three-button ones.
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    default:
        if (style == MsgStyle::YesNoQuestion || style == MsgStyle::YesNoWarning)
            return MsgAnswer::No;
        return style == MsgStyle::YesNoCancelWarning || style == MsgStyle::YesNoCancelQuestion ? MsgAnswer::Cancel
                                                                                                : MsgAnswer::Ok;
    }
}

QString Desktop::AskForText(const QString &prompt, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_dialogParent, ApplicationTitle(), prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    // Cancel and an empty entry both give an empty string; InputBox below keeps them apart by
    // returning nullopt on cancel.
    return ok ? text : QString();
}

std::optional<QString> Desktop::InputBox(const QString &prompt, const QString &defaultText, const QString &title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_dialogParent, title.isEmpty() ? ApplicationTitle() : title, prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

namespace {

DialogResult showFileDialog(QWidget *parent, FileDialog &state, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    ApplyNameFilters(dialog, state.Filter);
    dialog.setDefaultSuffix(state.DefaultExt);
    // The previous name is preselected; the folder is set only when it exists, so a name in a
    // vanished folder is still filled in while the dialog starts in its default folder.
    if (!state.FileName.isEmpty()) {
        const QFileInfo info(state.FileName);
        if (info.dir().exists())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // On cancel state.FileName keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return DialogResult::Cancelled;
    // Only the first selection is used; open mode allows a single existing file.
    state.FileName = dialog.selectedFiles().constFirst();
    return DialogResult::Accepted;
}

} // namespace

DialogResult Desktop::ShowOpenDialog(FileDialog &dialog)
{
    return showFileDialog(m_dialogParent, dialog, QFileDialog::AcceptOpen);
}

DialogResult Desktop::ShowSaveDialog(FileDialog &dialog)
{
    return showFileDialog(m_dialogParent, dialog, QFileDialog::AcceptSave);
}

int Desktop::ShowModal(QDialog &dialog)
{
    return dialog.exec();
}

QString Desktop::ClipboardGetText() const
{
    return LineBreaks::FromClipboard(QGuiApplication::clipboard()->text());
}

void Desktop::ClipboardSetText(const QString &text)
{
    QGuiApplication::clipboard()->setText(LineBreaks::ToClipboard(text));
}

void Desktop::ClipboardClear()
{
    QGuiApplication::clipboard()->clear();
}

void Desktop::SetBusyPointer(bool on)
{
    // Repeated calls with the same state do nothing, so each setOverrideCursor is matched by one
    // restoreOverrideCursor; two "on" calls would otherwise push two cursors and one "off" would
    // leave the wait cursor showing.
    if (on == m_busy)
        return;
    m_busy = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
