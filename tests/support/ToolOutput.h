#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// What a tool of the system (iconv, nkf, Python's codecs) writes for the input; empty when it is
// missing or fails. Files as other programs write them, not as this editor would.
inline QByteArray ToolOutput(const QStringList &command, const QByteArray &input)
{
    QProcess tool;
    tool.start(command.first(), command.mid(1));
    if (!tool.waitForStarted())
        return QByteArray();
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray();
}

// The command that converts UTF-8 to the codec with Python's codecs.
inline QStringList PythonCodec(const char *codec)
{
    return {QStringLiteral("python3"), QStringLiteral("-c"),
            QStringLiteral("import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('%1'))")
                .arg(QLatin1String(codec))};
}

inline QStringList Iconv(const char *from, const char *to)
{
    return {QStringLiteral("iconv"), QStringLiteral("-f"), QLatin1String(from), QStringLiteral("-t"), QLatin1String(to)};
}
