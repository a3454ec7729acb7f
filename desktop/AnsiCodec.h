#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text files, the phrase file and the layout file are in code page 932 (Shift_JIS with the NEC
// and IBM extensions), converted by the platform's own converter.
constexpr const char *kAnsiCodePage = "windows-31j";

// Bytes that are not valid code page 932 become U+FFFD, so that they show and cannot be saved.
QString DecodeAnsi(const QByteArray &bytes);

// The first character that code page 932 cannot hold.
struct Unencodable {
    QString character; // the whole character, a surrogate pair included
    int position = 0;  // 0-based UTF-16 position in the text
    int line = 1;      // 1-based line number
};

// Converts text to code page 932 only when every character survives the trip; otherwise
// says which character is the first that would be lost.
struct EncodeResult {
    QByteArray bytes;
    std::optional<Unencodable> lost;
};
EncodeResult EncodeAnsi(const QString &text);
