#pragma once
// The console of a peer process (im_peer, live_peer): commands are lines of
// standard input, answers and events are lines of standard output.
//
// Header only; it needs Qt Core and a QCoreApplication.
#include <mycpp/myHandOver.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lctest {

// CLOCK_MONOTONIC in nanoseconds: the clock of the times the peers print.
inline long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One line of output, flushed, in one write: the log writer's thread prints
// to the same stream, and a line written in two calls could be split by one
// of its lines.
inline void printLine(const std::string& line)
{
    static std::mutex lock;
    const std::string whole = line + '\n';
    std::lock_guard<std::mutex> guard(lock);
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

// Standard input, read on a thread of its own. Each line, trimmed, is handed
// to `command` on the UI thread, as a window's call would be, and the next
// line is read once it returns. After "quit" nothing more is read; at the
// end of the input `ended` runs on the UI thread. Start it before the event
// loop; the reader is joined when this goes, after the loop has ended. A
// program that ended otherwise (a SIGTERM) leaves the reader waiting for a
// line: it is let go then, and hands nothing on any more.
class CommandReader
{
public:
    CommandReader(std::function<void(const QString&)> command, std::function<void()> ended)
        : m_state(std::make_shared<State>())
    {
        m_state->command = std::move(command);
        m_state->ended = std::move(ended);
        m_thread = std::thread([state = m_state] { read(state); });
    }
    ~CommandReader()
    {
        m_state->gone = true;
        if (!m_thread.joinable()) return;
        if (m_state->finished)
            m_thread.join();
        else
            m_thread.detach();
    }
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

private:
    struct State
    {
        std::function<void(const QString&)> command;
        std::function<void()> ended;
        std::atomic<unsigned> handedOver{0};
        std::atomic<bool> finished{false};
        std::atomic<bool> gone{false};
    };

    static void read(const std::shared_ptr<State>& shared)
    {
        State& state = *shared;
        std::string text;
        while (std::getline(std::cin, text)) {
            if (state.gone) return;
            const QString line = QString::fromStdString(text).trimmed();
            // The UI thread fulfils the promise once the command has run (a
            // call dropped unrun breaks it, which ends the wait as well).
            // Unlike Qt's blocking hand-back, the promise is an ordering
            // ThreadSanitizer sees.
            auto handled = std::make_shared<std::promise<void>>();
            std::future<void> done = handled->get_future();
            // Qt's event queue is no ordering ThreadSanitizer sees either:
            // what was made here for the call (the line, the promise) is
            // published by this release and taken by the call's acquire.
            state.handedOver.fetch_add(1, std::memory_order_release);
            {
                // Handed over through Qt's event queue.
                [[maybe_unused]] mycpp::myHandOver handOver;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [shared, line, handled = std::move(handled)] {
                        shared->handedOver.load(std::memory_order_acquire);
                        shared->command(line);
                        handled->set_value();
                    },
                    Qt::QueuedConnection);
            }
            done.wait();
            if (line == "quit") {
                state.finished = true;
                return;
            }
        }
        if (!state.gone) {
            [[maybe_unused]] mycpp::myHandOver handOver;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [shared] { shared->ended(); }, Qt::QueuedConnection);
        }
        state.finished = true;
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace lctest
