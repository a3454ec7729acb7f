/*
 * Reads the layout file with a 4096-byte limit, parses its first six comma- or line-separated
 * fields into the frame and palette places, and writes the two places back as two clamped records.
 * Parsing and formatting use the same 16-bit range, so a written layout reads back unchanged.
 */
#include "frame/LayoutFile.h"

#include "fileaccess/FileReading.h"

#include <QStringList>
#include <algorithm>
#include <limits>

Layout Layout::Design()
{
    Layout layout;
    layout.frame = {45, 12195, 8520};
    layout.palette = {13470, 1620, 8040};
    return layout;
}

std::optional<Layout> ParseLayout(const QByteArray &content, QString *error)
{
    // Latin-1 maps every byte to a character, so any byte reaches the number check, where anything
    // other than ASCII digits and a sign fails.
    const QString text = QString::fromLatin1(content);
    QStringList fields;
    // For example, "45,12195,8520\r\n13470,1620,8040\r\n" loses its \r to trimmed() and yields
    // exactly six fields; fields after the sixth are ignored.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        fields += trimmed.split(QLatin1Char(','));
    }
    if (fields.size() < 6) {
        if (error)
            *error = QStringLiteral("the layout holds %1 numbers, not six").arg(fields.size());
        return std::nullopt;
    }
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int v = fields[i].trimmed().toInt(&ok, 10);
        // An empty field, such as the middle one in "1,,2", fails toInt, and so does any value
        // outside -32768 ... 32767.
        if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()) {
            if (error)
                *error = QStringLiteral("field %1 (\"%2\") is not a 16-bit number").arg(i + 1).arg(fields[i]);
            return std::nullopt;
        }
        values[i] = v;
    }
    Layout layout;
    layout.frame = {values[0], values[1], values[2]};
    layout.palette = {values[3], values[4], values[5]};
    return layout;
}

std::optional<Layout> ReadLayoutFile(const QString &path, QString *error)
{
    // A layout file is a few dozen bytes; anything much larger is not one.
    const ReadResult read = ReadWholeFile(path, 4096);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return ParseLayout(read.bytes, error);
}

namespace {

int clamp16(int v)
{
    // Clamping keeps the output within what ParseLayout accepts: a width of 40000 is written as
    // 32767.
    return std::clamp(v, int(std::numeric_limits<qint16>::min()), int(std::numeric_limits<qint16>::max()));
}

QByteArray record(const WindowPlace &p)
{
    return QByteArray::number(clamp16(p.left)) + ',' + QByteArray::number(clamp16(p.width)) + ','
        + QByteArray::number(clamp16(p.height)) + "\r\n";
}

} // namespace

QByteArray FormatLayout(const Layout &layout)
{
    return record(layout.frame) + record(layout.palette);
}
