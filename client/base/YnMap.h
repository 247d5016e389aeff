#pragma once
// An ordered map guarded by its own re-entrant lock. Every operation holds
// the lock for its own length only; values are handed out as copies (shared
// pointers), so no caller touches the map's nodes unlocked.
#include <mycpp/myLock.h>

#include <map>
#include <vector>

template <typename K, typename V>
class CYnMap
{
public:
    typedef std::map<K, V> Map;

    CYnMap() = default;
    virtual ~CYnMap()
    {
        mycpp::myAutoLock guard(m_lock);
        m_map.clear();
    }
    CYnMap(const CYnMap&) = delete;
    CYnMap& operator=(const CYnMap&) = delete;

    // A copy of the value (default-constructed when absent); with `erase` the
    // entry is removed.
    V find(const K& key, bool erase = false)
    {
        mycpp::myAutoLock guard(m_lock);
        auto it = m_map.find(key);
        if (it == m_map.end()) return V();
        V value = it->second;
        if (erase) m_map.erase(it);
        return value;
    }

    bool contains(const K& key)
    {
        mycpp::myAutoLock guard(m_lock);
        return m_map.count(key) != 0;
    }

    // An existing key gets the new value only when `replace` is set.
    K insert(const K& key, const V& value, bool replace = true)
    {
        mycpp::myAutoLock guard(m_lock);
        auto it = m_map.find(key);
        if (it == m_map.end())
            m_map.emplace(key, value);
        else if (replace)
            it->second = value;
        return key;
    }

    bool erase(const K& key)
    {
        mycpp::myAutoLock guard(m_lock);
        return m_map.erase(key) != 0;
    }

    std::vector<V> values()
    {
        mycpp::myAutoLock guard(m_lock);
        std::vector<V> out;
        out.reserve(m_map.size());
        for (const auto& kv : m_map) out.push_back(kv.second);
        return out;
    }

    Map copy()
    {
        mycpp::myAutoLock guard(m_lock);
        return m_map;
    }

    void clear()
    {
        Map dropped;
        {
            mycpp::myAutoLock guard(m_lock);
            dropped.swap(m_map);
        }
        // Values are released outside the lock: a value's destructor may
        // reach back into this map.
    }

    std::size_t size()
    {
        mycpp::myAutoLock guard(m_lock);
        return m_map.size();
    }

    // For callers that must do several steps as one (walking a dialog's
    // messages): take getLock() with mycpp::myAutoLock, then use rawMap().
    mycpp::myLock& getLock() { return m_lock; }
    Map& rawMap() { return m_map; }

protected:
    mycpp::myLock m_lock;
    Map m_map;
};
