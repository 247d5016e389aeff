/*
 * Keeps a failure count and a current token for each list key that failed to load. The owner gets
 * a wait and a token from failed, runs its own timer, then asks wanted whether that token still
 * counts. One lock guards the map, the serial and the token counter.
 */
#include "YnListRetries.h"

#include <algorithm>

int ynListRetryWait(int firstMs, int failures, int capMs)
{
    // At most 16 doublings, so even the largest int fits the 64-bit shift. With firstMs 1000 and 3
    // failures the wait is 8000, cut to 5000 by a cap of 5000.
    const int doublings = std::max(0, std::min(failures, 16));
    const long long wait = static_cast<long long>(std::max(1, firstMs)) << doublings;
    return static_cast<int>(std::min<long long>(wait, std::max(1, capMs)));
}

CYnListRetries::CYnListRetries(int firstMs, int capMs) : m_capMs(capMs), m_firstMs(firstMs) {}

void CYnListRetries::reset(unsigned serial)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_serial = serial;
    // m_tokens keeps running, so a token from before the reset matches no later entry.
    m_entries.clear();
}

int CYnListRetries::failed(int key, unsigned serial, unsigned& token)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // token stays unwritten here, so callers must check for -1 first.
    if (serial != m_serial) return -1;
    Entry& entry = m_entries[key];
    const int wait = ynListRetryWait(m_firstMs.load(), entry.failures, m_capMs);
    ++entry.failures;
    token = entry.token = ++m_tokens;
    return wait;
}

bool CYnListRetries::wanted(int key, unsigned serial, unsigned token) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (serial != m_serial) return false;
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.token == token;
}

bool CYnListRetries::answered(int key, unsigned serial)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (serial != m_serial) return false;
    return m_entries.erase(key) > 0;
}

bool CYnListRetries::isFailed(int key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.count(key) > 0;
}

bool CYnListRetries::tryNow(int key, unsigned serial)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (serial != m_serial) return false;
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return false;
    // The failure count is kept, so another failure goes on doubling the wait.
    it->second.token = ++m_tokens;
    return true;
}

std::vector<int> CYnListRetries::failedKeys() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int> keys;
    for (const auto& entry : m_entries) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}
