#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The talk with the print server, on threads that may be left behind when the server is late.
// Shared by the reachability check and the job sending; nothing outside printing/ needs it.
namespace PrintTalk {

// How many talks were left behind and still run; they end when the server lets them.
std::atomic<int> &LeftBehind();
// Late talks that never end would pile up, one thread each, while a user tries again and again.
constexpr int kMostLeftBehind = 4;

// Why the printer cannot be reached, in words, for the server as named for messages.
QString NoAnswer(const QString &server);
QString StillWaiting(const QString &server);

// Told by the work how far it has come; says whether anyone still waits for it.
class Progress {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        quint64 steps = 0;
        bool done = false;
        bool abandoned = false;
    };
    explicit Progress(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    // One more step done; false when the caller has given up, and the work should stop.
    bool step()
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        ++m_shared->steps;
        m_shared->changed.notify_all();
        return !m_shared->abandoned;
    }
    bool abandoned() const
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->abandoned;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

// Runs work on a thread of its own and waits while it keeps making steps, at most stepMs for
// each. Empty when it was late: it then runs on alone and its result is dropped. The work may
// use nothing of the caller's but what it holds itself (it may outlive the caller, the
// application object, even main), so it touches no Qt object.
template <typename Result>
std::optional<Result> runWithin(int stepMs, std::function<Result(Progress &)> work)
{
    struct State : Progress::Shared {
        std::optional<Result> result;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        Progress progress(state);
        Result result = work(progress);
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        state->done = true;
        if (state->abandoned)
            LeftBehind().fetch_sub(1);
        state->changed.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        const quint64 seen = state->steps;
        const bool moved = state->changed.wait_for(lock, std::chrono::milliseconds(stepMs),
                                                   [&] { return state->done || state->steps != seen; });
        if (state->done)
            return std::move(state->result);
        if (!moved) {
            state->abandoned = true;
            LeftBehind().fetch_add(1);
            return std::nullopt;
        }
    }
}

} // namespace PrintTalk
