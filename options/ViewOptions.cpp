/*
 * Loads every view choice from the per-user native settings store once, when the object is built,
 * and afterwards keeps each choice in a member. Each setter ignores a value that is unchanged or
 * not offered, writes only its own key at once, and then emits a signal. The line numbers, current
 * line, auto indent and tab width all share EditingAidsChanged, and the five search choices share
 * SearchChoiceChanged. Values the constructor finds out of range are replaced by the member
 * defaults.
 */
#include "options/ViewOptions.h"

#include <QSettings>
#include <algorithm>

namespace {

// Every key sits under the Options group, and the constructor and the setters use the same
// strings. If a key is renamed, the constructor reads its default for users whose choice was
// stored under the old name.
const char *const kWordWrapKey = "Options/WordWrap";
const char *const kStatusBarKey = "Options/StatusBar";
const char *const kMarksKey = "Options/Marks";
const char *const kNewDocumentEncodingKey = "Options/NewDocumentEncoding";
const char *const kLinuxWaysKey = "Options/LinuxWays";
const char *const kPrintDialogKey = "Options/PrintDialog";
const char *const kPrintHeadingKey = "Options/PrintHeading";
const char *const kLineNumbersKey = "Options/LineNumbers";
const char *const kCurrentLineKey = "Options/CurrentLine";
const char *const kAutoIndentKey = "Options/AutoIndent";
const char *const kTabWidthKey = "Options/TabWidth";
// Only 2, 4 and 8 pass. For example 3, 6 or 0 fail, so SetTabWidth can never set the width back to
// 0 once a width has been chosen.
bool offeredTabWidth(int columns)
{
    return columns == 2 || columns == 4 || columns == 8;
}
// In the order of ViewOptions::Search.
const char *const kSearchKeys[] = {"Options/SearchWrap", "Options/SearchRegex", "Options/SearchWidth",
                                   "Options/SearchKana", "Options/SearchHighlight"};

// The same store as the recent files.
void write(const char *key, const QVariant &value)
{
    // A fresh QSettings is opened for each write, so each setter stores its own key without
    // waiting for the others.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
        .setValue(QLatin1String(key), value);
}

} // namespace

ViewOptions::ViewOptions(QObject *parent)
    : QObject(parent)
{
    // Read once. A key that is missing gives the default passed to value(), which is false for
    // every switch.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"),
                             QStringLiteral("Veltrin"));
    m_wordWrap = settings.value(QLatin1String(kWordWrapKey), false).toBool();
    m_statusBar = settings.value(QLatin1String(kStatusBarKey), false).toBool();
    m_marks = settings.value(QLatin1String(kMarksKey), false).toBool();
    m_linuxWays = settings.value(QLatin1String(kLinuxWaysKey), false).toBool();
    m_printDialog = settings.value(QLatin1String(kPrintDialogKey), false).toBool();
    m_printHeading = settings.value(QLatin1String(kPrintHeadingKey), false).toBool();
    m_lineNumbers = settings.value(QLatin1String(kLineNumbersKey), false).toBool();
    m_currentLine = settings.value(QLatin1String(kCurrentLineKey), false).toBool();
    m_autoIndent = settings.value(QLatin1String(kAutoIndentKey), false).toBool();
    // Only the offered widths; anything else in the store leaves the box its own.
    const int columns = settings.value(QLatin1String(kTabWidthKey), 0).toInt();
    // For example, a stored 4 gives 4, while a stored 6 or a missing key gives 0, which leaves the
    // text box its own width.
    m_tabWidth = offeredTabWidth(columns) ? columns : 0;
    // Keeps kSearchKeys and the Search enum the same length, so the loop below never indexes past
    // the key array.
    static_assert(std::size(kSearchKeys) == static_cast<size_t>(Search::Count));
    for (size_t i = 0; i < m_search.size(); ++i)
        m_search[i] = settings.value(QLatin1String(kSearchKeys[i]), false).toBool();
    // Only the offered choices; anything else in the store is the default.
    const std::optional<TextEncoding> stored =
        EncodingFromName(settings.value(QLatin1String(kNewDocumentEncodingKey)).toString().toLatin1());
    if (stored && std::find(kNewDocumentEncodings.begin(), kNewDocumentEncodings.end(), *stored) != kNewDocumentEncodings.end())
        m_newDocumentEncoding = *stored;
}

void ViewOptions::SetNewDocumentEncoding(TextEncoding encoding)
{
    // Unchanged or unlisted encodings return before anything is written, so the store only ever
    // receives names of offered encodings.
    if (encoding == m_newDocumentEncoding
        || std::find(kNewDocumentEncodings.begin(), kNewDocumentEncodings.end(), encoding) == kNewDocumentEncodings.end())
        return;
    m_newDocumentEncoding = encoding;
    // Stored as its name, the same form the constructor parses back with EncodingFromName.
    write(kNewDocumentEncodingKey, QString::fromLatin1(EncodingName(encoding)));
    emit NewDocumentEncodingChanged(encoding);
}

void ViewOptions::SetSearchChoice(Search which, bool on)
{
    const size_t i = static_cast<size_t>(which);
    // Search::Count or any other value outside the array is rejected, and then nothing is written
    // or emitted.
    if (i >= m_search.size() || m_search[i] == on)
        return;
    m_search[i] = on;
    write(kSearchKeys[i], on);
    // No argument is passed, so listeners read SearchChoice for the choice they need.
    emit SearchChoiceChanged();
}

void ViewOptions::SetWordWrap(bool on)
{
    // Returning early on an unchanged value means no write and no signal, so a listener that calls
    // the setter again with the same value ends there.
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    write(kWordWrapKey, on);
    emit WordWrapChanged(on);
}

void ViewOptions::SetStatusBar(bool on)
{
    if (on == m_statusBar)
        return;
    m_statusBar = on;
    write(kStatusBarKey, on);
    emit StatusBarChanged(on);
}

void ViewOptions::SetMarks(bool on)
{
    if (on == m_marks)
        return;
    m_marks = on;
    write(kMarksKey, on);
    emit MarksChanged(on);
}

void ViewOptions::SetLinuxWays(bool on)
{
    if (on == m_linuxWays)
        return;
    m_linuxWays = on;
    write(kLinuxWaysKey, on);
    emit LinuxWaysChanged(on);
}

void ViewOptions::SetPrintDialog(bool on)
{
    if (on == m_printDialog)
        return;
    m_printDialog = on;
    write(kPrintDialogKey, on);
    emit PrintDialogChanged(on);
}

void ViewOptions::SetPrintHeading(bool on)
{
    if (on == m_printHeading)
        return;
    m_printHeading = on;
    write(kPrintHeadingKey, on);
    emit PrintHeadingChanged(on);
}

void ViewOptions::SetLineNumbers(bool on)
{
    if (on == m_lineNumbers)
        return;
    m_lineNumbers = on;
    write(kLineNumbersKey, on);
    // The editing aids share one signal with no argument, and listeners read each getter again.
    emit EditingAidsChanged();
}

void ViewOptions::SetCurrentLine(bool on)
{
    if (on == m_currentLine)
        return;
    m_currentLine = on;
    write(kCurrentLineKey, on);
    emit EditingAidsChanged();
}

void ViewOptions::SetAutoIndent(bool on)
{
    if (on == m_autoIndent)
        return;
    m_autoIndent = on;
    write(kAutoIndentKey, on);
    emit EditingAidsChanged();
}

void ViewOptions::SetTabWidth(int columns)
{
    // For example, with the width at 0, SetTabWidth(4) stores 4, while SetTabWidth(5) or
    // SetTabWidth(0) does nothing.
    if (columns == m_tabWidth || !offeredTabWidth(columns))
        return;
    m_tabWidth = columns;
    // Stored as an int, which the constructor reads back with toInt and checks again.
    write(kTabWidthKey, columns);
    emit EditingAidsChanged();
}
