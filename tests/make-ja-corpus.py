#!/usr/bin/env python3
"""Writes Japanese text nobody here wrote, in every encoding the editor tells apart.

Sources: the pages of Debian's manpages-ja and the Japanese message catalogues of the installed
packages. Each text is written as code page 932, EUC-JP, ISO-2022-JP and UTF-8 with Python's
codecs, one file per encoding, named <kind>-<number>.<encoding>; an encoding that cannot hold
the text gets no file. Besides whole pages and catalogues: short lines (ten characters of a page)
and code page 932 lines of half-width katakana and ASCII only, made from the katakana words of
the pages as menu captions are written.

Besides, every page and every message of the catalogues cut to its first line (those that hold
Japanese), as code page 932 and as EUC-JP: the short texts where the two are easiest to confuse.
These are many, so they go one text a line into one file per encoding, lines/<encoding>.txt; and the same lines with their katakana
words in half-width katakana, lines/<encoding>-halfwidth.txt.

Usage: make-ja-corpus.py OUTDIR   (exit status 77 when the packages are not installed)
"""
import gettext
import glob
import gzip
import os
import re
import sys
import unicodedata

ENCODINGS = {"cp932": "cp932", "euc-jp": "euc_jp", "iso-2022-jp": "iso2022_jp", "utf-8": "utf-8"}

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

pages = sorted(glob.glob("/usr/share/man/ja/man*/*.gz"))
catalogues = sorted(glob.glob("/usr/share/locale/ja/LC_MESSAGES/*.mo"))
if not pages or not catalogues:
    print("manpages-ja or Japanese message catalogues are not installed", file=sys.stderr)
    sys.exit(77)

japanese = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")


def write(kind, number, text, encodings=ENCODINGS):
    for name, codec in encodings.items():
        try:
            data = text.encode(codec)
        except UnicodeEncodeError:
            continue
        with open(os.path.join(out, f"{kind}-{number}.{name}"), "wb") as f:
            f.write(data)


def page_text(path):
    try:
        with gzip.open(path, "rb") as f:
            return f.read().decode("utf-8")
    except (OSError, UnicodeDecodeError):
        return None


texts = [t for t in (page_text(p) for p in pages) if t and japanese.search(t)]
for i, text in enumerate(texts):
    write("page", i, text)

first_lines = []

for i, path in enumerate(catalogues):
    with open(path, "rb") as f:
        try:
            catalogue = gettext.GNUTranslations(f)
        except (OSError, UnicodeDecodeError):
            continue
    messages = [v for k, v in sorted(catalogue._catalog.items(), key=str) if k and isinstance(v, str)]
    text = "\n".join(messages) + "\n"
    first_lines += [m.split("\n")[0] for m in messages]
    if japanese.search(text):
        write("catalogue", i, text)

# Short texts: the first line of each page with ten characters of Japanese in a row.
short = re.compile(r"[^\x00-\x7f]{10}")
count = 0
for text in texts:
    m = short.search(text)
    if m:
        write("short", count, m.group(0) + "\n")
        count += 1

# Half-width katakana as Unicode composes it: each half-width form (and each with a sound mark)
# and the full-width katakana it stands for.
half = {}
for c in range(0xFF66, 0xFF9E):
    for mark in ("", "\uff9e", "\uff9f"):
        h = chr(c) + mark
        full = unicodedata.normalize("NFKC", h)
        if len(full) == 1 and full not in half:
            half[full] = h
half["\u30fc"] = "\uff70"  # the long vowel mark, as NFKC gives it
for c in range(0xFF61, 0xFF66):
    half.setdefault(unicodedata.normalize("NFKC", chr(c)), chr(c))

katakana_word = re.compile(r"[\u30a1-\u30fc]{2,}")
words = []
for text in texts:
    for w in katakana_word.findall(text):
        if all(ch in half for ch in w):
            words.append("".join(half[ch] for ch in w))
# Captions as this editor's menus write them: a word, sometimes a key in brackets, sometimes two.
letters = "FEOSVWHKNRLPTBCDGIJMQUXYZ"
count = 0
for i in range(0, min(len(words), 3000), 3):
    caption = words[i]
    if i % 2:
        caption += f"({chr(38)}{letters[i % len(letters)]})"
    if i % 5 == 0 and i + 1 < len(words):
        caption += " " + words[i + 1]
    write("halfwidth", count, caption + "\r\n", {"cp932": "cp932"})
    count += 1
# And longer ones: a menu's worth of such captions in one file.
for i in range(0, min(len(words), 3000), 40):
    write("halfwidth-menu", i // 40, "\r\n".join(words[i:i + 40]) + "\r\n", {"cp932": "cp932"})

# Every message cut to its first line, when that line holds Japanese; each once.
# (A page opens with comments and macros: its first line is the first that holds Japanese.)
first_lines += [next(l for l in t.split("\n") if japanese.search(l)) for t in texts]
seen = set()
lines = []
for line in first_lines:
    line = line.strip("\r")
    if japanese.search(line) and line not in seen:
        seen.add(line)
        lines.append(line)
os.makedirs(os.path.join(out, "lines"), exist_ok=True)
for name in ("cp932", "euc-jp"):
    with open(os.path.join(out, "lines", f"{name}.txt"), "wb") as f:
        for line in lines:
            try:
                f.write(line.encode(ENCODINGS[name]) + b"\n")
            except UnicodeEncodeError:
                pass

# The same lines with their katakana words half-width, as old Japanese text often has them.
with_half = []
for line in lines:
    changed = katakana_word.sub(lambda m: "".join(half[ch] for ch in m.group(0)) if all(ch in half for ch in m.group(0)) else m.group(0), line)
    if changed != line:
        with_half.append(changed)
for name in ("cp932", "euc-jp"):
    with open(os.path.join(out, "lines", f"{name}-halfwidth.txt"), "wb") as f:
        for line in with_half:
            try:
                f.write(line.encode(ENCODINGS[name]) + b"\n")
            except UnicodeEncodeError:
                pass
