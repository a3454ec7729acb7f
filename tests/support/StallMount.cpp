/*
 * Mounts a FUSE file system, served by a Python script, on a temporary folder, and unmounts it
 * when destroyed. Start checks for root and /dev/fuse, passes the slow file's size and delay
 * through the environment, and waits for the server to print ready. The string it returns tells a
 * test why to skip. The destructor asks the server to unmount by closing its input, then runs a
 * lazy umount as well.
 */
#include "StallMount.h"

#include <QFile>

#include <unistd.h>

StallMount::StallMount(int slowLines, int slowMs)
    : m_slowLines(slowLines)
    , m_slowMs(slowMs)
{
}

QString StallMount::Start()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a file system of our own needs root");
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("no /dev/fuse");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each line is 11 bytes, so 1000 lines give 11000 bytes; the qint64 keeps a large count from
    // overflowing int.
    environment.insert(QStringLiteral("SLOW_BYTES"), QString::number(qint64(m_slowLines) * 11));
    environment.insert(QStringLiteral("SLOW_MS"), QString::number(m_slowMs));
    m_server.setProcessEnvironment(environment);
    // Channels are merged so that the server's error output is part of the text shown when
    // mounting fails.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QT_TESTCASE_SOURCEDIR "/support/stallfs.py"), m_dir.path()});
    QByteArray said;
    // Output may come in pieces, so it is gathered until ready appears or ten seconds pass with
    // nothing new.
    while (!said.contains("ready") && m_server.waitForReadyRead(10000))
        said += m_server.readAll();
    if (!said.contains("ready"))
        return QStringLiteral("stallfs did not mount: %1").arg(QString::fromLocal8Bit(said + m_server.readAll()));
    return QString();
}

StallMount::~StallMount()
{
    // A server that never started, or has already ended, is left alone.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Closing its input unmounts; the reads still waiting in the kernel end with it.
    m_server.closeWriteChannel();
    // The server is killed if it has not exited within five seconds, then waited on again.
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(5000);
    // Should the server have died without unmounting.
    QProcess umount;
    umount.setStandardOutputFile(QProcess::nullDevice());
    umount.setStandardErrorFile(QProcess::nullDevice());
    // The -l option detaches the mount even while reads on it are still pending; the output and
    // errors of umount are discarded.
    umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    umount.waitForFinished(5000);
}
