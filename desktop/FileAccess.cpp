#include "desktop/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ReadResult ReadWholeFile(const QString &path, qint64 limit)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.failure = ReadFailure::CannotOpen;
        result.error = QStringLiteral("通常のﾌｧｲﾙではありません。");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = ReadFailure::CannotOpen;
        result.error = file.errorString();
        return result;
    }
    result.bytes = file.read(limit + 1);
    if (result.bytes.size() > limit) {
        result.failure = ReadFailure::TooLarge;
        result.bytes.clear();
    }
    return result;
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The last buffered bytes go out at commit, where a failure would pass unnoticed and the
    // short file replace the old one: flush first, and leave without committing if it fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1 に書き込めません: %2").arg(QDir::toNativeSeparators(path), why);
    }
    return std::nullopt;
}
