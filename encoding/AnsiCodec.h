#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// Text files, the phrase file and the layout file are in code page 932 (Shift_JIS with the NEC
// and IBM extensions) exactly as Windows reads and writes it, from tables generated out of an
// independent character map (tools/gen-cp932-table.py).

// Every single byte and every assigned double-byte code decodes as Windows decodes it. Bytes
// that are not code page 932 (a lead byte without a fitting trail byte, an unassigned code)
// become U+FFFD, so that they show and cannot be saved.
QString DecodeAnsi(QByteArrayView bytes);

// A character that code page 932 cannot hold.
struct Unencodable {
    QString character; // the whole character, a surrogate pair included
    int position = 0;  // 0-based UTF-16 position in the text
    int line = 1;      // 1-based line number; lines end at CR LF, LF, CR and U+2029
};

// How many unsavable characters a refusal names; the rest are only counted.
constexpr int kUnencodableShown = 5;

// Converts text to code page 932 only when every character can be written; otherwise the bytes
// stay empty and `lost` names the first unsavable characters. NEC and IBM duplicates are written
// with the code Windows prefers, and the JIS look-alikes typed on Linux (WAVE DASH U+301C and
// six more) as the codes Windows writes for them, so they come back in their Windows form.
struct EncodeResult {
    QByteArray bytes;
    std::vector<Unencodable> lost; // at most kUnencodableShown, in text order
    qsizetype lostCount = 0;       // all of them

    bool ok() const { return lostCount == 0; }
};
EncodeResult EncodeAnsi(const QString &text);
