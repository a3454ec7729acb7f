/*
 * Parses the program's command line into an action, the files to open and the toolkit's own
 * options before Qt sees any of the arguments. Parse walks the arguments once from index 1. Plain
 * arguments, "-" and everything after "--" become files. Toolkit options are recorded by their
 * index, together with the index of a separate value. Help, version or an unknown option ends the
 * walk at once. HelpText and VersionText build the texts those two actions print, and both name
 * the program through kProgram.
 */
#include "commandline/CommandLine.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {

const QString kProgram = QStringLiteral("veltrin-korvi");

// The toolkit's own options; they still reach it, so "-platform wayland" or "-reverse" work as in
// any Qt program. Written with one dash; two are taken as well, as the toolkit does.
constexpr std::array kToolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon",
    "icon", "qwindowtitle", "title", "session", "style", "stylesheet", "display", "name",
};
constexpr std::array kToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Compares case-sensitively with each entry and stops at the first match, so "-Style" is not a
// toolkit option and falls through to the unknown-option error.
template <typename List> bool listed(const List &list, const QString &name)
{
    return std::any_of(list.begin(), list.end(), [&](const char *option) { return name == QLatin1String(option); });
}

// Hint appended to the unknown-option error: it shows the same argument placed after "--" in a
// full command and points to --help.
QString tryTheFileForm(const QString &arg)
{
    return QStringLiteral("\n'-' で始まる名前のﾌｧｲﾙを開くには、その前に -- を置いてください (例: %1 -- %2)。"
                          "\n使い方は %1 --help で表示されます。")
        .arg(kProgram, arg);
}

} // namespace

CommandLine CommandLine::Parse(const QStringList &arguments)
{
    CommandLine line;
    // Index 0, the program name, always leads the list, so the arguments handed to the toolkit
    // start with a program name as argv does.
    line.toolkitArguments << 0;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // "a -- -x" gives files "a" and "-x" with fileArguments 1 and 3; a lone "-" counts as a
        // file name even before "--".
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            line.files << arg;
            line.fileArguments << i;
            continue;
        }
        // The first "--" goes into neither list; a second "--" after it is taken as a file by the
        // branch above.
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help and version return at once, so later arguments are never checked: "-h --bogus"
        // shows help, while "--bogus -h" is an error.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("-?")
            || arg == QLatin1String("--help-all") || arg == QLatin1String("-help")) {
            line.action = Action::Help;
            return line;
        }
        if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            line.action = Action::Version;
            return line;
        }
        // The toolkit's options, "-style fusion", "--style=fusion" and so on.
        const QString body = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        // Without "=", the next argument is taken as the value whatever it looks like, so "-style
        // --" uses "--" as the style; the ++i makes the loop skip it.
        if (listed(kToolkitOptionsWithValue, name)) {
            line.toolkitArguments << i;
            if (equals >= 0)
                continue;
            if (i + 1 < arguments.size()) {
                line.toolkitArguments << ++i;
            } else {
                line.action = Action::Error;
                line.error = QStringLiteral("%1: ｵﾌﾟｼｮﾝ %2 には値が必要です。").arg(kProgram, arg);
                return line;
            }
            continue;
        }
        // A flag written with a value, such as "-reverse=1", is not accepted and ends in the
        // unknown-option error.
        if (equals < 0 && listed(kToolkitFlags, name)) {
            line.toolkitArguments << i;
            continue;
        }
        line.action = Action::Error;
        line.error = QStringLiteral("%1: %2 というｵﾌﾟｼｮﾝはありません。").arg(kProgram, arg) + tryTheFileForm(arg);
        return line;
    }
    return line;
}

QString CommandLine::HelpText()
{
    return QStringLiteral(
               "使い方: %1 [ｵﾌﾟｼｮﾝ] [--] [ﾌｧｲﾙ...]\n"
               "Veltrin Korvi: ｼﾌﾄJIS のﾃｷｽﾄ ﾌｧｲﾙを編集します。\n"
               "\n"
               "ｵﾌﾟｼｮﾝ:\n"
               "  -h, --help     この説明を表示して終了します。\n"
               "  -v, --version  版を表示して終了します。\n"
               "  --             これより後の引数はすべてﾌｧｲﾙ名です。'-' で始まる名前のﾌｧｲﾙにも使います。\n"
               "  Qt のｵﾌﾟｼｮﾝ (-platform, -style, -reverse など) も -- の前に置けます。\n"
               "\n"
               "引数:\n"
               "  ﾌｧｲﾙ           開くﾌｧｲﾙ。同じﾃﾞｨｽﾌﾟﾚｲで Veltrin Korvi がすでに動いているときは、\n"
               "                 その Veltrin Korvi で開きます。\n")
        .arg(kProgram);
}

// For version "1.2" this gives the program name, a space, "1.2" and a line feed.
QString CommandLine::VersionText(const QString &version)
{
    return kProgram + QLatin1Char(' ') + version + QLatin1Char('\n');
}
