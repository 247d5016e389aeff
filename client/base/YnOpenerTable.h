#pragma once
// A table of openers: the windows and services a part of the program reaches
// but does not own, each one std::function member of a plain struct,
// installed by whoever builds the window. Installing replaces only the
// openers that are set; calling a missing one writes one log line per
// process and name (YnMissing.h) and gives an empty answer. Any thread: the
// table is copied out under its lock and the opener runs outside it.
#include <functional>
#include <mutex>
#include <utility>

#include "YnMissing.h"

template <class Table>
class CYnOpenerTable
{
public:
    explicit CYnOpenerTable(const char* logFile) : m_logFile(logFile) {}

    // Takes the listed members of `from` that are set; the others stay.
    template <class... Members>
    void install(const Table& from, Members... members)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        (take(m_table.*members, from.*members), ...);
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_table = Table();
    }

    // The opener as installed (empty when missing), for a caller that does
    // without it quietly or falls back to something of its own.
    template <class F>
    F get(F Table::*member) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_table.*member;
    }

    // Runs the opener; a missing one is logged under `name` and gives the
    // empty value of its result (nothing, null).
    template <class R, class... Params, class... Args>
    R call(std::function<R(Params...)> Table::*member, const char* name, Args&&... args) const
    {
        const auto f = get(member);
        if (f) return f(std::forward<Args>(args)...);
        ynLogMissingOnce(m_logFile, name);
        return R();
    }

private:
    template <class F>
    static void take(F& into, const F& from)
    {
        if (from) into = from;
    }

    const char* const m_logFile;
    mutable std::mutex m_lock;
    Table m_table;
};
