/*
 * Turns system error numbers and file-name bytes into messages for the user. FileErrorInWords maps
 * common errno values to fixed sentences, sends device errors to NotRegularFileReason, and falls
 * back to the number with the C library's text. UnusableFileName accepts a native name only when
 * it survives the turn into text and back, and otherwise builds its message around
 * ReadableFileName, which writes each byte that cannot be read as text as its hex value in angle
 * brackets.
 */
#include "fileaccess/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>

QString NotRegularFileReason()
{
    return QStringLiteral("通常のﾌｧｲﾙではありません (ﾌｫﾙﾀﾞ、FIFO、ﾃﾞﾊﾞｲｽなど)。");
}

QString FileErrorInWords(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ﾃﾞｨｽｸの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral("ﾃﾞｨｽｸの使用量の制限 (ｸｫｰﾀ) を超えました。");
    case EFBIG:
        return QStringLiteral("ﾌｧｲﾙの大きさの制限を超えました。");
    case EACCES:
    case EPERM:
        return QStringLiteral("ｱｸｾｽが許可されていません。");
    case EROFS:
        return QStringLiteral("読み取り専用のﾌｧｲﾙｼｽﾃﾑです。");
    case ENOENT:
        return QStringLiteral("ﾌｧｲﾙまたはﾌｫﾙﾀﾞが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("ﾊﾟｽの途中にﾌｫﾙﾀﾞでないものがあります。");
    case EISDIR:
        return QStringLiteral("ﾌｫﾙﾀﾞです。");
    case ENAMETOOLONG:
        return QStringLiteral("ﾌｧｲﾙ名が長すぎます。");
    case ELOOP:
        return QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸが多すぎるか、循環しています。");
    case EIO:
        return QStringLiteral("ﾃﾞｨｽｸの読み書きでｴﾗｰが起きました。");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("ﾌｧｲﾙが使用中です。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているﾌｧｲﾙが多すぎます。");
    case ENOMEM:
        return QStringLiteral("ﾒﾓﾘが足りません。");
    // A missing device or one with no driver is reported as "not a regular file", the same reason
    // the reading code gives for devices.
    case ENXIO:
    case ENODEV:
        return NotRegularFileReason();
    default:
        // Any other number is shown as the number plus strerror's text, decoded with the local
        // encoding.
        return QStringLiteral("ｼｽﾃﾑｴﾗｰ %1 (%2)。").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

std::optional<QString> UnusableFileName(const QByteArray &nativeName)
{
    // decodeName and encodeName use the local file-name encoding, so a name passes only when its
    // bytes come back exactly as they were.
    if (QFile::encodeName(QFile::decodeName(nativeName)) == nativeName)
        return std::nullopt;
    return QStringLiteral("ﾌｧｲﾙ名 %1 には文字として読めないﾊﾞｲﾄ (< > で囲んだ部分) があるため、このﾌｧｲﾙは開けません。\r\n"
                          "ほかのﾌｧｲﾙを開いたり書き換えたりしないよう、開くのをやめました。ﾌｧｲﾙ名を変えてから開いてください。")
        .arg(ReadableFileName(nativeName));
}

QString ReadableFileName(const QByteArray &nativeName)
{
    // Each byte that does not start or continue a valid character is shown by its value.
    QString shown;
    qsizetype at = 0;
    while (at < nativeName.size()) {
        // The length comes from the lead byte alone. A length of 0 (80 to C1, F5 to FF) can never
        // start a character, so it goes straight to the hex form.
        qsizetype length = 1;
        const uchar lead = static_cast<uchar>(nativeName[at]);
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0x80)
            length = 0;
        // A sequence cut off by the end of the name falls through here too. For example, "41 E3
        // 81" at its end shows as "A<E3><81>", because 81 as a lead byte has length 0.
        if (length > 0 && at + length <= nativeName.size()) {
            const QByteArray piece = nativeName.mid(at, length);
            const QString text = QString::fromUtf8(piece);
            // The decoded piece must hold no U+FFFD and must encode back to the same bytes. This
            // rejects bad trail bytes, overlongs and surrogates inside a sequence of the right
            // length.
            if (!text.contains(QChar::ReplacementCharacter) && text.toUtf8() == piece) {
                shown += text;
                at += length;
                continue;
            }
        }
        // Only the lead byte is shown, and reading resumes at the next byte, so valid text that
        // follows a bad byte still appears as text. toUpper turns "<ff>" into "<FF>".
        shown += QStringLiteral("<%1>").arg(lead, 2, 16, QLatin1Char('0')).toUpper();
        ++at;
    }
    return shown;
}
