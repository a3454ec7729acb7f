/*
 * Writes a FileStamp as one line of space-separated name=value fields and reads it back. The hash
 * appears only when it is non-empty and link only when it is set. The reader takes fields in any
 * order, lets a later duplicate overwrite an earlier one, and skips names it does not know. A
 * known field whose value does not parse rejects the whole stamp.
 */
#include "fileaccess/FileStamp.h"

#include <QList>

QByteArray FileStampText(const FileStamp &stamp)
{
    // Numbers are written in decimal and the hash in hex, so no field value can contain the space
    // that separates fields.
    QByteArray text = "size=" + QByteArray::number(stamp.size) + " modified=" + QByteArray::number(stamp.modifiedNs)
        + " changed=" + QByteArray::number(stamp.changedNs) + " device=" + QByteArray::number(stamp.device) + " inode=" + QByteArray::number(stamp.inode)
        + " taken=" + QByteArray::number(stamp.takenNs);
    if (!stamp.hash.isEmpty())
        text += " hash=" + stamp.hash.toHex();
    if (stamp.link)
        text += " link=1";
    return text;
}

std::optional<FileStamp> FileStampFromText(QByteArrayView text)
{
    FileStamp stamp;
    bool haveSize = false;
    for (const QByteArrayView field : QByteArray(text.data(), text.size()).split(' ')) {
        const qsizetype eq = field.indexOf('=');
        // A piece with no '=' (index -1) or with an empty name (index 0) is passed over, not
        // treated as damage.
        if (eq <= 0)
            continue;
        const QByteArrayView name = field.first(eq);
        const QByteArray value = field.sliced(eq + 1).toByteArray();
        bool ok = false;
        if (name == "size") {
            stamp.size = value.toLongLong(&ok);
            // A negative size counts as no size, the same as the default of -1 in an unread stamp.
            haveSize = ok && stamp.size >= 0;
        } else if (name == "modified") {
            stamp.modifiedNs = value.toLongLong(&ok);
        } else if (name == "changed") {
            // Absent from stamps kept before it was: 0, not compared.
            stamp.changedNs = value.toLongLong(&ok);
        } else if (name == "device") {
            stamp.device = value.toULongLong(&ok);
        } else if (name == "inode") {
            stamp.inode = value.toULongLong(&ok);
        } else if (name == "taken") {
            stamp.takenNs = value.toLongLong(&ok);
        } else if (name == "link") {
            stamp.link = value.toInt(&ok) != 0;
        } else if (name == "hash") {
            stamp.hash = QByteArray::fromHex(value);
            // The hex is not checked, so a hash field never rejects the stamp.
            ok = true;
        } else {
            ok = true; // a field of a later version
        }
        // A damaged field must not pass for a value: the stamp would then match a file it never saw.
        if (!ok)
            return std::nullopt;
    }
    // A line with no usable size is not a stamp, even when every other field was read.
    if (!haveSize)
        return std::nullopt;
    return stamp;
}
