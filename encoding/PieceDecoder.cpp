/*
 * Cuts a text's bytes into pieces that end just after a line feed and decodes them in order: the
 * first in Next on the caller's thread, the rest on a worker thread that stays at most
 * kPiecesAhead pieces ahead. The constructor fixes the pieces and, for a stateful encoding, the
 * set each one starts in. Decoded text passes from the worker to Next through a queue in Shared,
 * under one mutex and one condition variable. Both threads OR their flags into Shared, and the
 * destructor stops and joins the worker.
 */
#include "encoding/TextBody.h"
#include "encoding/TextEncoding.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

// State both threads touch, read and written only under mutex; changed is notified whenever ready
// grows or shrinks and when stop is set.
struct PieceDecoder::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> ready;
    bool stop = false;
    bool unreadable = false;
    bool writtenBackOtherwise = false;
    std::thread worker;
};

namespace {

// How many pieces the converting thread may run ahead of the reader: enough that the reader never
// waits, few enough that the whole text is not held twice.
constexpr size_t kPiecesAhead = 3;
} // namespace

PieceDecoder::PieceDecoder(QByteArrayView bytes, TextEncoding encoding)
    : m_shared(std::make_unique<Shared>())
{
    const TextBody body = BodyOf(bytes, encoding);
    m_encoding = body.encoding;
    const qsizetype n = body.bytes.size();
    const char *const data = body.bytes.data();
    const bool wide = m_encoding == TextEncoding::Utf16Le || m_encoding == TextEncoding::Utf16Be;
    qsizetype at = 0;
    qsizetype want = kFirstPiece;
    // Each cut looks for the first line feed at least want bytes past the piece's start. Example:
    // 200 KB with a line feed every 100 bytes gives a first piece ending just after the line feed
    // at or past byte 65536, then one piece for the rest, which is shorter than kPiece. A UTF-16
    // 0A byte can be half of a character, so UTF-16 is never cut.
    while (!wide && at + want < n) {
        const void *lf = std::memchr(data + at + want, '\n', static_cast<size_t>(n - at - want));
        if (!lf)
            break;
        const qsizetype end = static_cast<const char *>(lf) - data + 1;
        m_pieces.push_back(body.bytes.sliced(at, end - at));
        at = end;
        want = kPiece;
    }
    // The rest always becomes the last piece, so there is at least one; it is empty when the bytes
    // end in the line feed a cut stopped at.
    m_pieces.push_back(body.bytes.sliced(at));
    // The start sets come from JisSetAfter, a pass with no decoding, so the worker can decode
    // piece i without waiting for piece i-1.
    if (EncodingRowOf(m_encoding).stateful) {
        JisSet set = JisSet::Ascii;
        for (const QByteArrayView piece : m_pieces) {
            m_startSets.push_back(set);
            set = JisSetAfter(piece, set);
        }
    }
    // With a single piece no thread starts; Next decodes it, and the destructor finds nothing
    // joinable.
    if (m_pieces.size() > 1)
        m_shared->worker = std::thread([this] { convert(); });
}

PieceDecoder::~PieceDecoder()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        // Set under the lock so that the worker's wait predicate cannot miss it between checking
        // and sleeping.
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    if (m_shared->worker.joinable())
        m_shared->worker.join();
}

// The converting thread: every piece after the first, in order.
void PieceDecoder::convert()
{
    Shared &shared = *m_shared;
    // Decoding runs outside the lock, so Next can take finished pieces meanwhile.
    for (size_t i = 1; i < m_pieces.size(); ++i) {
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.stop || shared.ready.size() < kPiecesAhead; });
            if (shared.stop)
                return;
        }
        const TextBody body{m_pieces[i], m_encoding, startSet(i)};
        DecodedText decoded = DecodeBody(body);
        // A piece with unreadable bytes is never counted as written back otherwise.
        const bool otherwise = !decoded.unreadable && !WritesBack(decoded.text, body);
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.ready.push_back(std::move(decoded.text));
            shared.unreadable = shared.unreadable || decoded.unreadable;
            shared.writtenBackOtherwise = shared.writtenBackOtherwise || otherwise;
        }
        shared.changed.notify_all();
    }
}

JisSet PieceDecoder::startSet(size_t i) const
{
    // Empty for encodings that are not stateful, where every piece starts in ASCII.
    return m_startSets.empty() ? JisSet::Ascii : m_startSets[i];
}

std::optional<QString> PieceDecoder::Next()
{
    // m_given counts the pieces handed out so far.
    if (m_given == m_pieces.size())
        return std::nullopt;
    Shared &shared = *m_shared;
    // The first piece is converted here, while the thread starts on the second.
    if (m_given++ == 0) {
        const TextBody body{m_pieces.front(), m_encoding, startSet(0)};
        DecodedText decoded = DecodeBody(body);
        const bool otherwise = !decoded.unreadable && !WritesBack(decoded.text, body);
        const std::lock_guard<std::mutex> lock(shared.mutex);
        shared.unreadable = shared.unreadable || decoded.unreadable;
        shared.writtenBackOtherwise = shared.writtenBackOtherwise || otherwise;
        return std::move(decoded.text);
    }
    QString text;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        // The worker pushes every piece after the first unless stopped, which only the destructor
        // does, so this wait ends.
        shared.changed.wait(lock, [&] { return !shared.ready.empty(); });
        text = std::move(shared.ready.front());
        shared.ready.pop_front();
    }
    // Wakes a worker that was waiting because the queue was full.
    shared.changed.notify_all();
    return text;
}

bool PieceDecoder::Unreadable() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->unreadable;
}

bool PieceDecoder::WrittenBackOtherwise() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->writtenBackOtherwise;
}
