#pragma once
// The pictures a classmate announced in the live chat ("P") and has not
// delivered yet ("I"), by picture key. An announcement costs the announcer
// nothing, so the keys are bounded: per sender and in all (the oldest goes
// first), and a key not delivered within the time-out is dropped.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CYnLiveLoadingImages
{
public:
    typedef std::chrono::steady_clock Clock;
    static constexpr std::size_t kPerSender = 16;
    static constexpr std::size_t kTotal = 256;
    static constexpr std::chrono::seconds kTimeout{120};

    // Enters the key (again: as a new announcement) for the sender.
    void insert(const std::wstring& key, int senderId, Clock::time_point now = Clock::now())
    {
        std::lock_guard<std::mutex> guard(m_lock);
        expire(now);
        eraseKey(key);
        const std::uint64_t seq = ++m_seq;
        m_byKey[key] = Entry{senderId, now, seq};
        m_order[seq] = key;
        m_bySender[senderId].insert(seq);
        std::set<std::uint64_t>& mine = m_bySender[senderId];
        while (mine.size() > kPerSender) {
            const std::wstring oldest = m_order.at(*mine.begin());
            eraseKey(oldest);
        }
        while (m_byKey.size() > kTotal) {
            const std::wstring oldest = m_order.begin()->second;
            eraseKey(oldest);
        }
    }
    // Nothing when the key is not there.
    void erase(const std::wstring& key)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        eraseKey(key);
    }
    // The keys still awaited, in key order.
    std::vector<std::wstring> keys(Clock::time_point now = Clock::now())
    {
        std::lock_guard<std::mutex> guard(m_lock);
        expire(now);
        std::vector<std::wstring> out;
        out.reserve(m_byKey.size());
        for (const auto& entry : m_byKey) out.push_back(entry.first);
        return out;
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_byKey.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_byKey.clear();
        m_order.clear();
        m_bySender.clear();
    }

private:
    struct Entry
    {
        int sender = 0;
        Clock::time_point at;
        std::uint64_t seq = 0;
    };

    void expire(Clock::time_point now)
    {
        while (!m_order.empty()) {
            auto it = m_byKey.find(m_order.begin()->second);
            if (it != m_byKey.end() && now - it->second.at < kTimeout) break;
            const std::wstring oldest = m_order.begin()->second;
            eraseKey(oldest);
        }
    }
    void eraseKey(const std::wstring& key)
    {
        auto it = m_byKey.find(key);
        if (it == m_byKey.end()) return;
        const Entry entry = it->second;
        m_byKey.erase(it);
        m_order.erase(entry.seq);
        auto sender = m_bySender.find(entry.sender);
        if (sender != m_bySender.end()) {
            sender->second.erase(entry.seq);
            if (sender->second.empty()) m_bySender.erase(sender);
        }
    }

    std::mutex m_lock;
    std::map<std::wstring, Entry> m_byKey;
    std::map<std::uint64_t, std::wstring> m_order;      // oldest first
    std::map<int, std::set<std::uint64_t>> m_bySender;  // sender -> its keys' order
    std::uint64_t m_seq = 0;
};
