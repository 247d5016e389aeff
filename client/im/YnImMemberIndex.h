#pragma once
// The troop cache's index of members by (troop id, user id): one flat,
// open-addressing table (linear probing, backward-shift removal, no
// tombstones). A look-up reads one or two neighbouring slots of one array
// instead of a bucket, a list node and its neighbour scattered among the
// member records, so it stays cheap when the cache holds 100,000 members.
// Beside it, per user, the troops the user is filed in (unordered), so one
// user's members are found without probing every troop.
// Not thread-safe: the cache's lock guards it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "YnPeerRecords.h"

class CYnImMemberIndex
{
public:
    static std::uint64_t key(int troopId, int userId)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(troopId)) << 32) |
               static_cast<std::uint32_t>(userId);
    }

    // The member filed under the key, or null.
    const SharedIMTroopMemberPtr* find(std::uint64_t k) const
    {
        const Slot* slot = slotOf(k);
        return slot ? &slot->member : nullptr;
    }

    // Tells the processor which slot a coming find reads (the troop walk
    // asks for the next troops' slots while it probes the current one).
    void prefetch(std::uint64_t k) const
    {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[home(k)]);
    }

    // Files the member unless the key is taken (the member already there
    // stays, as with emplace). Returns whether it was filed.
    bool insert(std::uint64_t k, const SharedIMTroopMemberPtr& member)
    {
        if (!member) return false;
        if ((m_size + 1) * 4 > m_slots.size() * 3) grow();
        for (std::size_t i = home(k);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (!slot.member) {
                slot.key = k;
                slot.member = member;
                ++m_size;
                m_troopsOfUser[userOf(k)].push_back(troopOf(k));
                return true;
            }
            if (slot.key == k) return false;
        }
    }

    // Files the member under the key, replacing what was there.
    void assign(std::uint64_t k, const SharedIMTroopMemberPtr& member)
    {
        if (!member) {
            erase(k);
            return;
        }
        if (Slot* slot = const_cast<Slot*>(slotOf(k)))
            slot->member = member;
        else
            insert(k, member);
    }

    // Removes the key; with `only` given, only while that member is filed.
    bool erase(std::uint64_t k, const _IMTroopMember* only = nullptr)
    {
        if (m_slots.empty()) return false;
        std::size_t i = home(k);
        for (;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.member) return false;
            if (slot.key == k) break;
        }
        if (only && m_slots[i].member.get() != only) return false;
        // Backward shift: every later slot of the run that may sit in the
        // hole moves up, so a probe never stops early at a gap.
        std::size_t hole = i;
        for (std::size_t j = (hole + 1) & m_mask; m_slots[j].member; j = (j + 1) & m_mask) {
            const std::size_t want = home(m_slots[j].key);
            // The entry at j may move to the hole when its home does not lie
            // cyclically in (hole, j].
            const bool stays = hole <= j ? (hole < want && want <= j) : (hole < want || want <= j);
            if (stays) continue;
            m_slots[hole] = std::move(m_slots[j]);
            hole = j;
        }
        m_slots[hole].member.reset();
        --m_size;
        forgetUser(k);
        return true;
    }

    // The troops a user is filed in, in no particular order (null: none).
    const std::vector<int>* troopsOf(int userId) const
    {
        auto it = m_troopsOfUser.find(userId);
        return it == m_troopsOfUser.end() ? nullptr : &it->second;
    }

    void clear()
    {
        m_troopsOfUser.clear();
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_mask = 0;
        m_size = 0;
    }

    std::size_t size() const { return m_size; }

private:
    struct Slot
    {
        std::uint64_t key = 0;
        SharedIMTroopMemberPtr member;  // null: the slot is free
    };

    static int troopOf(std::uint64_t k) { return static_cast<int>(static_cast<std::uint32_t>(k >> 32)); }
    static int userOf(std::uint64_t k) { return static_cast<int>(static_cast<std::uint32_t>(k)); }

    void forgetUser(std::uint64_t k)
    {
        auto it = m_troopsOfUser.find(userOf(k));
        if (it == m_troopsOfUser.end()) return;
        std::vector<int>& troops = it->second;
        for (std::size_t i = 0; i < troops.size(); ++i) {
            if (troops[i] != troopOf(k)) continue;
            troops[i] = troops.back();
            troops.pop_back();
            break;
        }
        if (troops.empty()) m_troopsOfUser.erase(it);
    }

    const Slot* slotOf(std::uint64_t k) const
    {
        if (m_slots.empty()) return nullptr;
        for (std::size_t i = home(k);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.member) return nullptr;
            if (slot.key == k) return &slot;
        }
    }

    std::size_t home(std::uint64_t k) const
    {
        // Fibonacci hashing: the upper bits of the product mix both ids.
        k ^= k >> 29;
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.resize(capacity);
        m_mask = capacity - 1;
        m_size = 0;
        for (Slot& slot : old) {
            if (!slot.member) continue;
            std::size_t i = home(slot.key);
            while (m_slots[i].member) i = (i + 1) & m_mask;
            m_slots[i] = std::move(slot);
            ++m_size;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
    std::unordered_map<int, std::vector<int>> m_troopsOfUser;
};
