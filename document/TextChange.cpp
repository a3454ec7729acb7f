/*
 * Records many replacements of one text as a single compact change. Add takes pieces in order and
 * folds alike neighbours into an open run. When a different run arrives, the open run is flushed
 * to m_runs as variable-length numbers. ForEach decodes the stored runs and then the open one,
 * rebuilding each piece's place and its slices of the old and new texts. ApplyTo walks those
 * pieces to rewrite a string in place, having first shifted it up by the most it ever grows.
 */
#include "document/TextChange.h"

#include <algorithm>
#include <cstring>

namespace {

// Seven bits at a time, low bits first, with the high bit set on every byte but the last; for
// example 300 becomes 0xAC 0x02.
void put(std::vector<uint8_t> &out, quint64 value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Reads one number as put wrote it and leaves at just past its last byte.
quint64 take(const uint8_t *&at)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *at++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

} // namespace

void TextChange::Texts::add(QStringView core)
{
    if (count == 0) {
        text = core.toString();
    } else if (shared && core != text) {
        // The first text unlike the others: from here on each piece's text is kept.
        QString each;
        each.reserve(text.size() * (count + 1) + core.size());
        for (qsizetype i = 0; i < count; ++i)
            each += text;
        text = std::move(each);
        shared = false;
        text += core;
    } else if (!shared) {
        text += core;
    }
    ++count;
}

void TextChange::Add(qsizetype coreStart, QStringView oldCore, QStringView newCore, bool crBefore, bool lfAfter)
{
    // The piece is widened over any taken-in break; coreStart 10, old core "x", both breaks gives
    // start 9 and old length 3.
    const qsizetype start = coreStart - (crBefore ? 1 : 0);
    const qsizetype oldLength = oldCore.size() + (crBefore ? 1 : 0) + (lfAfter ? 1 : 0);
    Run run;
    // Apart from the first piece, positions are kept as the distance from the end of the piece
    // before, so pieces must come in order after m_end.
    run.gap = m_count == 0 ? start : start - m_end;
    run.oldCore = oldCore.size();
    run.newCore = newCore.size();
    run.crBefore = crBefore;
    run.lfAfter = lfAfter;
    run.repeat = 1;
    if (m_count == 0) {
        m_start = start;
        m_open = run;
    } else if (m_open.alike(run)) {
        ++m_open.repeat;
    } else {
        write(m_open);
        m_open = run;
    }
    m_old.add(oldCore);
    m_new.add(newCore);
    m_changes = m_changes || oldCore != newCore;
    ++m_count;
    m_end = start + oldLength;
    m_oldTotal += oldLength;
    m_newTotal += newCore.size() + (crBefore ? 1 : 0) + (lfAfter ? 1 : 0);
    // Growth so far is the shift of everything after this piece; both bounds start at 0, so the
    // room ApplyTo needs is never negative.
    m_highest = std::max(m_highest, Growth());
    m_lowest = std::min(m_lowest, Growth());
}

void TextChange::write(const Run &run)
{
    // The two break flags ride in the low bits of the gap, and repeat is stored less one since it
    // is at least 1.
    put(m_runs, (quint64(run.gap) << 2) | (run.crBefore ? 1 : 0) | (run.lfAfter ? 2 : 0));
    put(m_runs, quint64(run.oldCore));
    put(m_runs, quint64(run.newCore));
    put(m_runs, quint64(run.repeat - 1));
}

void TextChange::Squeeze()
{
    m_runs.shrink_to_fit();
    m_old.text.squeeze();
    m_new.text.squeeze();
}

qsizetype TextChange::Bytes() const
{
    // Counts capacity, not size, so it drops after Squeeze.
    return static_cast<qsizetype>(sizeof(*this) + m_runs.capacity())
           + (m_old.text.capacity() + m_new.text.capacity()) * static_cast<qsizetype>(sizeof(QChar));
}

qsizetype TextChange::Measure(bool newSide, const std::function<qsizetype(QStringView)> &measure) const
{
    const Texts &texts = newSide ? m_new : m_old;
    if (texts.count == 0)
        return 0;
    // A shared text stands for every piece's core, so it is measured once and multiplied.
    return texts.shared ? texts.count * measure(texts.text) : measure(texts.text);
}

void TextChange::ForEach(bool inverse, const std::function<void(const Piece &)> &f) const
{
    const uint8_t *at = m_runs.data();
    const uint8_t *const end = at + m_runs.size();
    qsizetype oldAt = 0;   // the old text, where the last piece ended
    qsizetype growth = 0;  // of the text before the next piece
    qsizetype oldOffset = 0;
    qsizetype newOffset = 0;
    const auto pieces = [&](const Run &run) {
        for (qsizetype i = 0; i < run.repeat; ++i) {
            Piece piece;
            // Each piece's old position is its gap past where the previous piece ended.
            const qsizetype start = oldAt + run.gap;
            const qsizetype taken = (run.crBefore ? 1 : 0) + (run.lfAfter ? 1 : 0);
            // With a shared side every core is the whole text and that side's offset never moves.
            const QStringView oldCore = m_old.shared ? QStringView(m_old.text) : QStringView(m_old.text).mid(oldOffset, run.oldCore);
            const QStringView newCore = m_new.shared ? QStringView(m_new.text) : QStringView(m_new.text).mid(newOffset, run.newCore);
            piece.crBefore = run.crBefore;
            piece.lfAfter = run.lfAfter;
            // In the new text a piece sits shifted by the growth of all pieces before it; with
            // "a"→"bcd" at 2 and "x"→"" at 5, the second starts at 7.
            if (inverse) {
                piece.start = start + growth;
                piece.oldLength = run.newCore + taken;
                piece.newLength = run.oldCore + taken;
                piece.oldCore = newCore;
                piece.newCore = oldCore;
                piece.newOffset = m_old.shared ? 0 : oldOffset;
            } else {
                piece.start = start;
                piece.oldLength = run.oldCore + taken;
                piece.newLength = run.newCore + taken;
                piece.oldCore = oldCore;
                piece.newCore = newCore;
                piece.newOffset = m_new.shared ? 0 : newOffset;
            }
            f(piece);
            oldAt = start + run.oldCore + taken;
            growth += run.newCore - run.oldCore;
            oldOffset += m_old.shared ? 0 : run.oldCore;
            newOffset += m_new.shared ? 0 : run.newCore;
        }
    };
    while (at < end) {
        Run run;
        const quint64 head = take(at);
        run.gap = static_cast<qsizetype>(head >> 2);
        run.crBefore = head & 1;
        run.lfAfter = head & 2;
        run.oldCore = static_cast<qsizetype>(take(at));
        run.newCore = static_cast<qsizetype>(take(at));
        run.repeat = static_cast<qsizetype>(take(at)) + 1;
        pieces(run);
    }
    // The open run is never written to m_runs, so it comes last.
    if (m_count > 0)
        pieces(m_open);
}

QString TextChange::NewText(const Piece &piece)
{
    if (!piece.crBefore && !piece.lfAfter)
        return piece.newCore.toString();
    QString text;
    text.reserve(piece.newLength);
    if (piece.crBefore)
        text += QLatin1Char('\r');
    text += piece.newCore;
    if (piece.lfAfter)
        text += QLatin1Char('\n');
    return text;
}

bool TextChange::ApplyTo(QString &text, bool inverse, const std::function<QString(QStringView)> &convert) const
{
    if (m_count == 0)
        return true;
    const qsizetype n = text.size();
    if ((inverse ? NewEnd() : End()) > n)
        return false;
    // The new texts as they go in: converted once, not once a piece.
    const Texts &incoming = inverse ? m_old : m_new;
    // The incoming texts are converted as one string; convert keeping the length is what lets
    // newOffset still index into it.
    const QString converted = convert ? convert(incoming.text) : QString();
    const QChar *const source = convert ? converted.constData() : incoming.text.constData();
    const QChar cr = convert ? convert(QStringLiteral("\r")).at(0) : QLatin1Char('\r');
    const QChar lf = convert ? convert(QStringLiteral("\n")).at(0) : QLatin1Char('\n');

    // The text moves up by the most it grows before any piece, then is written from the start
    // down: what is still to be read always lies above where the next piece is written.
    const qsizetype room = inverse ? -m_lowest : m_highest;
    // Afterwards the original characters lie at room..n+room, and the writes from index 0 never
    // overtake the reads.
    if (room > 0) {
        text.resize(n + room);
        std::memmove(text.data() + room, text.constData(), static_cast<size_t>(n) * sizeof(QChar));
    }
    QChar *d = text.data();
    const QChar *const from = d + room;
    qsizetype written = 0;
    qsizetype read = 0;
    const auto copy = [&](qsizetype length) {
        std::memmove(d + written, from + read, static_cast<size_t>(length) * sizeof(QChar));
        written += length;
        read += length;
    };
    ForEach(inverse, [&](const Piece &piece) {
        // read counts positions in the original text and written counts them in the result; this
        // copies the unchanged stretch up to the piece.
        copy(piece.start - read);
        if (piece.crBefore)
            d[written++] = cr;
        std::memmove(d + written, source + piece.newOffset, static_cast<size_t>(piece.newCore.size()) * sizeof(QChar));
        written += piece.newCore.size();
        if (piece.lfAfter)
            d[written++] = lf;
        // Skips the piece's old text, breaks included, in the source.
        read += piece.oldLength;
    });
    // Copies the tail after the last piece, then cuts the string to its final length, n plus the
    // growth.
    copy(n - read);
    text.resize(written);
    return true;
}
