#!/usr/bin/env python3
"""What each conversion of the Edit menu's 変換 should give, worked out from Python's own Unicode
database (character names, widths, normalisation) and its cp932 codec, independently of the
editor's code. Prints one line per character (or pair) that a conversion changes:
    <conversion> <input as hex code units> <output as hex code units>
and, for the kana conversions, checks that what they give can be written in code page 932."""
import sys
import unicodedata as ud


def name(c):
    return ud.name(c, "")


def hexes(s):
    return ".".join("%04X" % ord(ch) for ch in s)


def bmp():
    for cp in range(0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        yield chr(cp)


out = []


def emit(conv, src, dst):
    if src != dst:
        out.append("%s %s %s" % (conv, hexes(src), hexes(dst)))


# Width: every full-width character whose compatibility form is one printable ASCII character.
full_to_half = {}
for c in bmp():
    n = ud.normalize("NFKC", c)
    if ud.east_asian_width(c) == "F" and len(n) == 1 and 0x20 <= ord(n) <= 0x7E:
        full_to_half[c] = n
half_to_full = {v: k for k, v in full_to_half.items()}
for c in bmp():
    emit("FullToHalfAlphanumeric", c, full_to_half.get(c, c))
    emit("HalfToFullAlphanumeric", c, half_to_full.get(c, c))

# Half-width katakana and their punctuation, by name; the sound marks alone become the spacing ones.
spacing_mark = {
    "\uFF9E": ud.lookup("KATAKANA-HIRAGANA VOICED SOUND MARK"),
    "\uFF9F": ud.lookup("KATAKANA-HIRAGANA SEMI-VOICED SOUND MARK"),
}
half_kana = {}
for c in bmp():
    if name(c).startswith(("HALFWIDTH KATAKANA", "HALFWIDTH IDEOGRAPHIC", "HALFWIDTH LEFT CORNER",
                           "HALFWIDTH RIGHT CORNER")):
        half_kana[c] = spacing_mark.get(c, ud.normalize("NFKC", c))
for c, f in half_kana.items():
    emit("HalfToFullKana", c, f)
    for mark in spacing_mark:
        joined = ud.normalize("NFKC", c + mark)
        if c in spacing_mark or len(joined) != 1:
            continue
        try:
            joined.encode("cp932")
        except UnicodeEncodeError:
            joined = f + spacing_mark[mark]  # not in code page 932: base and spacing mark
        emit("HalfToFullKana", c + mark, joined)
        emit("FullToHalfKana", ud.normalize("NFC", f + ud.normalize("NFKC", mark)), c + mark)
for c, f in half_kana.items():
    emit("FullToHalfKana", f, c)
emit("FullToHalfKana", "\u3099", "\uFF9E")
emit("FullToHalfKana", "\u309A", "\uFF9F")

# Hiragana and katakana by their names; ヴ, ヵ and ヶ stay katakana.
kept_katakana = {ud.lookup("KATAKANA LETTER VU"), ud.lookup("KATAKANA LETTER SMALL KA"),
                 ud.lookup("KATAKANA LETTER SMALL KE")}
for c in bmp():
    n = name(c)
    if n.startswith("HIRAGANA ") and n != "HIRAGANA DIGRAPH YORI":
        try:
            k = ud.lookup("KATAKANA " + n[len("HIRAGANA "):])
        except KeyError:
            continue
        emit("HiraganaToKatakana", c, k)
        if k not in kept_katakana:
            emit("KatakanaToHiragana", k, c)

# Case of Latin letters, half- and full-width, where it maps one character to one; the letterlike
# signs and number forms (U+2100 to U+218F) stay.
for c in bmp():
    if not name(c).startswith(("LATIN ", "FULLWIDTH LATIN ")) or 0x2100 <= ord(c) <= 0x218F:
        continue
    if len(c.upper()) == 1:
        emit("Upper", c, c.upper())
    if len(c.lower()) == 1:
        emit("Lower", c, c.lower())

for line in out:
    if line.startswith(("HalfToFullKana", "FullToHalfKana")):
        dst = line.split()[2]
        text = "".join(chr(int(h, 16)) for h in dst.split("."))
        text.encode("cp932")  # raises where a kana conversion gives what cp932 cannot hold
print("\n".join(out))
