#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A file system of our own (support/stallfs.py, root only) whose files read as from a stalled or
// slow network mount: Never() is a regular file whose read is never answered, Slow() one of
// slowLines lines of "あいう\r\n" (11 bytes each in UTF-8) answered 64 KiB at a time, each
// slowMs late. Unmounted when it goes; a read still waiting then ends with an error.
class StallMount {
public:
    StallMount(int slowLines, int slowMs);
    ~StallMount();
    StallMount(const StallMount &) = delete;
    StallMount &operator=(const StallMount &) = delete;

    // Why it cannot be had here; empty once mounted.
    QString Start();
    QString Never() const { return m_dir.filePath(QStringLiteral("never.txt")); }
    QString Slow() const { return m_dir.filePath(QStringLiteral("slow.txt")); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_slowLines;
    int m_slowMs;
};
