/*
 * Finds the default CUPS destination and sends a finished PDF to a queue, calling libcups through
 * function pointers bound with dlopen on first use. Each talk with the library runs through
 * runWithin with a time limit, and an empty result from it becomes a no-answer message. Both
 * public calls refuse at once while PrintTalk::LeftBehind counts kMostLeftBehind or more talks,
 * and when the library or any of its entry points could not be bound. SendPdfJob creates a job,
 * streams the document in pieces and cancels the job on failure or when progress says to stop.
 */
#include "printing/PrintServer.h"

#include "printing/ServerTalk.h"

// Types and constants only: the library itself is loaded on demand below.
#include <cups/cups.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using PrintTalk::NoAnswer;
using PrintTalk::Progress;
using PrintTalk::StillWaiting;
using PrintTalk::runWithin;

namespace {

// ---- The CUPS library, loaded on the first print -------------------------------------------

struct CupsLibrary {
    cups_dest_t *(*getNamedDest)(http_t *, const char *, const char *) = nullptr;
    void (*freeDests)(int, cups_dest_t *) = nullptr;
    int (*addOption)(const char *, const char *, int, cups_option_t **) = nullptr;
    void (*freeOptions)(int, cups_option_t *) = nullptr;
    int (*createJob)(http_t *, const char *, const char *, int, cups_option_t *) = nullptr;
    http_status_t (*startDocument)(http_t *, const char *, int, const char *, const char *, int) = nullptr;
    http_status_t (*writeRequestData)(http_t *, const char *, size_t) = nullptr;
    ipp_status_t (*finishDocument)(http_t *, const char *) = nullptr;
    ipp_status_t (*cancelJob2)(http_t *, const char *, int, int) = nullptr;
    const char *(*lastErrorString)() = nullptr;
    // True only when the library opened and every one of the ten entry points above was found.
    bool loaded = false;
};

// Loaded once and never unloaded: a talk left behind may still be running in it.
const CupsLibrary &cups()
{
    // A function-local static, so the library is opened on the first call only and later calls
    // share the result.
    static const CupsLibrary library = [] {
        CupsLibrary result;
        // RTLD_NOW resolves every symbol at load and RTLD_LOCAL keeps them out of the global
        // namespace; a missing library leaves loaded false.
        void *handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return result;
        // Casts dlsym's untyped result to the exact pointer type of the member passed in, and says
        // whether the symbol was found.
        auto bind = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        // The && chain stops at the first missing symbol, leaving loaded false and the later
        // pointers null.
        result.loaded = bind(result.getNamedDest, "cupsGetNamedDest") && bind(result.freeDests, "cupsFreeDests")
            && bind(result.addOption, "cupsAddOption") && bind(result.freeOptions, "cupsFreeOptions")
            && bind(result.createJob, "cupsCreateJob") && bind(result.startDocument, "cupsStartDocument")
            && bind(result.writeRequestData, "cupsWriteRequestData") && bind(result.finishDocument, "cupsFinishDocument")
            && bind(result.cancelJob2, "cupsCancelJob2") && bind(result.lastErrorString, "cupsLastErrorString");
        return result;
    }();
    return library;
}

QString noLibrary()
{
    return QStringLiteral("印刷ｼｽﾃﾑ (CUPS) のﾗｲﾌﾞﾗﾘ libcups.so.2 を読み込めません。");
}

} // namespace

DefaultPrinter FindDefaultPrinter(int timeoutMs)
{
    const QString server = PrintServerName();
    // A new talk is not started while too many earlier ones are still running.
    if (PrintTalk::LeftBehind().load() >= PrintTalk::kMostLeftBehind)
        return {QString(), StillWaiting(server)};
    if (!cups().loaded)
        return {QString(), noLibrary()};
    struct Found {
        std::string name;
    };
    // The talk captures nothing and hands back only a std::string, so one that outlives the caller
    // holds none of the caller's state.
    const std::optional<Found> found = runWithin<Found>(timeoutMs, [](Progress &) {
        Found result;
        // The default destination of the user's settings, the environment or the server.
        if (cups_dest_t *dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
            // A destination without a name gives an empty name, which callers report as no default
            // printer.
            if (dest->name)
                result.name = dest->name;
            // Frees the one destination that cupsGetNamedDest returned.
            cups().freeDests(1, dest);
        }
        return result;
    });
    if (!found)
        return {QString(), NoAnswer(server)};
    return {QString::fromStdString(found->name), QString()};
}

std::optional<QString> SendPdfJob(const QString &printer, const QString &title, const QByteArray &pdf,
                                  const QList<QPair<QByteArray, QByteArray>> &options, int stepMs)
{
    const QString server = PrintServerName();
    if (PrintTalk::LeftBehind().load() >= PrintTalk::kMostLeftBehind)
        return StillWaiting(server);
    if (!cups().loaded)
        return noLibrary();
    struct Sent {
        std::optional<std::string> failure;
    };
    // The printer, title and options are converted to standard strings and, like the PDF, captured
    // by value, so a talk left running past the limit owns all it uses.
    const std::string queue = printer.toStdString();
    const std::string name = title.toStdString();
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto &option : options)
        settings.emplace_back(option.first.toStdString(), option.second.toStdString());
    const std::optional<Sent> sent = runWithin<Sent>(stepMs, [queue, name, settings, pdf](Progress &progress) {
        const CupsLibrary &library = cups();
        int job = 0;
        // Takes CUPS's last error text (empty when there is none) and cancels the job when one was
        // made; an empty text is later shown as an unknown cause.
        auto failed = [&] {
            const char *why = library.lastErrorString();
            Sent result{std::string(why && *why ? why : "")};
            if (job > 0)
                library.cancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 1);
            return result;
        };
        int count = 0;
        cups_option_t *list = nullptr;
        for (const auto &setting : settings)
            count = library.addOption(setting.first.c_str(), setting.second.c_str(), count, &list);
        job = library.createJob(CUPS_HTTP_DEFAULT, queue.c_str(), name.c_str(), count, list);
        // The options are freed right after createJob, before its result is checked, so no path
        // leaks them.
        library.freeOptions(count, list);
        if (job <= 0)
            return failed();
        // From here on a job exists: one nobody waits for any more is taken back.
        auto giveUp = [&] {
            library.cancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 1);
            return Sent{std::string()};
        };
        // Each progress.step() is checked before the next exchange with the server; false cancels
        // the job through giveUp.
        if (!progress.step())
            return giveUp();
        // The final argument 1 marks this as the job's last document; anything but
        // HTTP_STATUS_CONTINUE counts as a failure.
        if (library.startDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, name.c_str(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE)
            return failed();
        // The PDF goes in 32768-byte pieces: a 100000-byte file is written at offsets 0, 32768,
        // 65536 and 98304, the last piece 1696 bytes.
        constexpr qsizetype kPiece = 32768;
        for (qsizetype at = 0; at < pdf.size(); at += kPiece) {
            if (!progress.step())
                return giveUp();
            const size_t size = static_cast<size_t>(std::min(kPiece, pdf.size() - at));
            if (library.writeRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + at, size) != HTTP_STATUS_CONTINUE) {
                return failed();
            }
        }
        if (!progress.step())
            return giveUp();
        // The status is read first, but a talk abandoned while finishing cancels the job whatever
        // the server said.
        const ipp_status_t status = library.finishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        if (progress.abandoned())
            return giveUp();
        // Statuses up to IPP_STATUS_OK_CONFLICTING count as accepted.
        if (status > IPP_STATUS_OK_CONFLICTING)
            return failed();
        return Sent{};
    });
    // No result within stepMs: the job is reported as given up for want of an answer.
    if (!sent)
        return QStringLiteral("印刷ｻｰﾊﾞ %1 から応答がないため、印刷を取りやめました。").arg(server);
    if (sent->failure) {
        const QString why = QString::fromStdString(*sent->failure);
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません: %2")
            .arg(printer, why.isEmpty() ? QStringLiteral("原因は分かりません。") : why);
    }
    return std::nullopt;
}

int PrintTalksLeftBehind()
{
    return PrintTalk::LeftBehind().load();
}
