/*
 * Turns a RecoveryCopy into bytes and back: a magic line, one name=value line per field, a blank
 * line, then the text as UTF-16LE code units. Decode reads header fields in any order, requires
 * title, path, time, length and a 32-byte hash, then checks the body's size and SHA-256 before
 * converting it; any failure returns a message instead.
 */
#include "recovery/RecoveryCopy.h"

#include <QCryptographicHash>
#include <QList>
#include <QSysInfo>
#include <QUrl>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace {

const QByteArray kMagic = QByteArrayLiteral("Veltrin Korvi recovery copy 1");
// Titles and paths are short; a longer header is not one of ours.
constexpr qsizetype kHeaderLimit = 256 * 1024;

QByteArray utf16le(const QString &text)
{
    // Two bytes per UTF-16 code unit; a little-endian host already holds them in file order and
    // copies them as they are, otherwise each is byte-swapped.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(bytes.data(), text.utf16(), static_cast<size_t>(bytes.size()));
    } else {
        qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    }
    return bytes;
}

QString fromUtf16le(QByteArrayView bytes)
{
    // An odd trailing byte would be dropped, but Decode calls this only once the body is exactly
    // length*2 bytes.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(text.data(), bytes.data(), static_cast<size_t>(text.size()) * 2);
    } else {
        qFromLittleEndian<quint16>(bytes.data(), text.size(), text.data());
    }
    return text;
}

// Field values may hold any character, line breaks too: percent-encoded, they stay on one line.
QByteArray field(const char *name, const QString &value)
{
    // Percent-encoding also turns a line break into %0A, so no value can form the blank line that
    // ends the header.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value) + '\n';
}

} // namespace

QByteArray EncodeRecoveryCopy(const RecoveryCopy &copy)
{
    const QByteArray body = utf16le(copy.text);
    QByteArray out;
    out.reserve(body.size() + 1024);
    out += kMagic + '\n';
    out += field("title", copy.title);
    out += field("path", copy.path);
    out += "time=" + copy.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    out += "encoding=" + EncodingName(copy.encoding) + '\n';
    if (copy.unreadable)
        out += "unreadable=1\n";
    if (copy.stamp)
        out += "stamp=" + FileStampText(*copy.stamp) + '\n';
    // length counts UTF-16 code units, not bytes: a 3-unit text gives length=3 and a 6-byte body.
    out += "length=" + QByteArray::number(copy.text.size()) + '\n';
    out += "sha256=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    out += '\n';
    out += body;
    return out;
}

std::variant<RecoveryCopy, QString> DecodeRecoveryCopy(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\n\n");
    if (!bytes.startsWith(kMagic + '\n') || end < 0 || end > kHeaderLimit)
        return QStringLiteral("復元用ｺﾋﾟｰの形式ではありません。");
    const QList<QByteArray> lines = bytes.left(end).split('\n');

    RecoveryCopy copy;
    bool haveTitle = false, havePath = false, haveTime = false, haveLength = false;
    qint64 length = -1;
    QByteArray hash;
    // Starts after the magic line, so a reported line number i+1 counts that line as 1; a name
    // given twice keeps its last value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            return QStringLiteral("見出しの %1 行目が壊れています。").arg(i + 1);
        const QByteArray name = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (name == "title") {
            copy.title = QUrl::fromPercentEncoding(value);
            haveTitle = true;
        } else if (name == "path") {
            copy.path = QUrl::fromPercentEncoding(value);
            havePath = true;
        } else if (name == "time") {
            copy.time = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
            haveTime = copy.time.isValid();
        } else if (name == "length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            haveLength = ok && length >= 0;
        } else if (name == "encoding") {
            const std::optional<TextEncoding> encoding = EncodingFromName(value);
            // Saving a restored text in an encoding guessed from a damaged name could ruin its file.
            if (!encoding)
                return QStringLiteral("見出しの文字ｺｰﾄﾞ「%1」が分かりません。").arg(QString::fromLatin1(value.left(40)));
            copy.encoding = *encoding;
        } else if (name == "unreadable") {
            copy.unreadable = value == "1";
        } else if (name == "stamp") {
            // A stamp that does not read leaves none: Save then asks, as for an old copy.
            copy.stamp = FileStampFromText(value);
        } else if (name == "sha256") {
            // A bad or short hex value yields other than 32 bytes, which the check below rejects
            // as missing.
            hash = QByteArray::fromHex(value);
        }
        // Other names are left for later versions to add.
    }
    // Encoding, unreadable and stamp may be absent: the struct's defaults then stand.
    if (!haveTitle || !havePath || !haveTime || !haveLength || hash.size() != 32)
        return QStringLiteral("見出しが欠けています。");

    const QByteArrayView body = QByteArrayView(bytes).sliced(end + 2);
    // A length no file could hold is a damaged header, not a reason to overflow.
    if (length > std::numeric_limits<qint64>::max() / 2)
        return QStringLiteral("見出しの長さが壊れています。");
    if (body.size() != length * 2)
        return QStringLiteral("ﾃｷｽﾄが途中で切れています (%1 ﾊﾞｲﾄのはずが %2 ﾊﾞｲﾄ)。").arg(length * 2).arg(body.size());
    // Checked over the raw bytes before any conversion, so a damaged body never becomes text.
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != hash)
        return QStringLiteral("ﾃｷｽﾄが壊れています。");
    copy.text = fromUtf16le(body);
    return copy;
}
