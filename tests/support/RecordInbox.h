#pragma once
// The records a client part hands on (a channel, a chat, a manager), kept in
// order from any thread and read on the test's thread.
//
// Header only; include it from a test that links the client's base library.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "TestEnv.h"
#include "YnBase.h"

namespace lctest {

class RecordInbox
{
public:
    std::function<void(const SharedYnBasePtr&)> receiver()
    {
        return [this](const SharedYnBasePtr& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(r);
        };
    }
    std::vector<SharedYnBasePtr> records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    std::size_t size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }
    // The type codes, in order.
    std::vector<int> codes()
    {
        std::vector<int> out;
        for (const auto& r : records()) out.push_back(r->type);
        return out;
    }
    // The codes from the `first`-th record on.
    std::vector<int> codesAfter(std::size_t first)
    {
        auto all = codes();
        return std::vector<int>(all.begin() + std::min(first, all.size()), all.end());
    }
    std::vector<SharedYnBasePtr> ofType(int type)
    {
        std::vector<SharedYnBasePtr> out;
        for (const auto& r : records())
            if (r && r->type == type) out.push_back(r);
        return out;
    }
    // The records of a type that are of class T.
    template <class T>
    std::vector<std::shared_ptr<T>> of(int type)
    {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& r : ofType(type))
            if (auto t = std::dynamic_pointer_cast<T>(r)) out.push_back(t);
        return out;
    }
    // Pumps the UI thread's events until `count` records of the type came.
    bool waitFor(int type, std::size_t count, int ms = 10000)
    {
        return pumpUntil([&] { return ofType(type).size() >= count; }, ms);
    }

private:
    std::mutex m_lock;
    std::vector<SharedYnBasePtr> m_records;
};

}  // namespace lctest
