#pragma once

#include <QtGlobal>
#include <array>
#include <memory>

// The character of every code of EUC-JP and ISO-2022-JP, as the system's iconv gives it for
// "EUC-JP", taken from it once, the first time either is needed; nothing here is typed by hand.
// For the codecs of this folder only.

// Marks in the single-byte table: a byte that starts a longer code, and one that is no code.
inline constexpr char16_t kLead = 0xFFFF;
inline constexpr char16_t kNone = 0xFFFE;
inline constexpr int kRow = 94; // a JIS row: 21-7E, in EUC-JP A1-FE

struct JisTables {
    std::array<char16_t, 256> single{};
    std::array<char16_t, 0xDF - 0xA1 + 1> kana{};
    std::array<char16_t, kRow * kRow> jis0208{}; // 0 where unassigned
    std::array<char16_t, kRow * kRow> jis0212{};
    char16_t romanYen = 0;      // JIS X 0201 Roman 5C
    char16_t romanOverline = 0; // JIS X 0201 Roman 7E
    std::unique_ptr<quint32[]> encode{new quint32[0x10000]()}; // 0 where the character has no code
};


// Built on the first call, by any thread.
const JisTables &jisTables();
