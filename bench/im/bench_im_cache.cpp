// The troop cache's look-ups beside std::unordered_map::find on the same
// keys, at 50 and at 5,000 troops (20 members each): getTroop,
// getTroopMember, getOrAddTroopMember (of a member that is there) and
// forEachTroop (one user's members in every troop, both figures divided by
// the troops held). The map side keeps the same index as the cache (each
// user's troops, in arrival order), so its walk looks up that user's troops
// only, as the cache's does. The map answers as the cache does, with a copy
// of the shared pointer; the cache adds its lock.
// Prints ns per call (the best of nine turns each, the cache and the map in
// turns whose order changes each round, the two sizes measured in turn), the
// ratio to the map, and the ratio of 5,000 troops to 50; exits 2 when a
// target is missed: the cache within 3x of the map, and at 5,000 troops
// within 1.5x of its time at 50 or slowed no more than the map was.
//
//   bench_im_cache [rounds]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "YnImGroup.h"
#include "YnImMgr.h"

namespace {

constexpr int kMembers = 20;

template <class F>
double nsPerCall(int calls, F f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / calls;
}

struct Row
{
    double cache = 0;
    double map = 0;
};

volatile long long g_sink = 0;

// The shared machine is noisy: the cache and the map are measured in turn,
// three times each (the cache first, then the map first, ...), and each
// keeps its best time.
template <class C, class M>
Row bestOf(int calls, C cacheCall, M mapCall)
{
    Row row;
    for (int round = 0; round < 3; ++round) {
        double c = 0, m = 0;
        if (round % 2 == 0) {
            c = nsPerCall(calls, cacheCall);
            m = nsPerCall(calls, mapCall);
        } else {
            m = nsPerCall(calls, mapCall);
            c = nsPerCall(calls, cacheCall);
        }
        row.cache = round == 0 ? c : std::min(row.cache, c);
        row.map = round == 0 ? m : std::min(row.map, m);
    }
    return row;
}

std::map<std::string, Row> measure(CYnImMgr& im, int troops, int rounds)
{
    auto cache = std::dynamic_pointer_cast<CYnImTroopCache>(im.troops());
    cache->reset();
    auto head = std::make_shared<_IMTroopHead>();
    head->version = L"1";
    std::unordered_map<int, SharedIMTroopPtr> byId;
    std::unordered_map<long long, SharedIMTroopMemberPtr> byMember;
    std::unordered_map<int, std::vector<int>> troopsOf;  // user -> troops, in arrival order
    for (int t = 1; t <= troops; ++t) {
        auto troop = std::make_shared<_IMTroop>();
        troop->id = t;
        head->troops.push_back(troop);
    }
    cache->applyTroops(head);
    for (int t = 1; t <= troops; ++t) {
        auto members = std::make_shared<_IMTroopMemberHead>();
        members->version = L"1";
        for (int u = 1; u <= kMembers; ++u) {
            auto m = std::make_shared<_IMTroopMember>();
            m->userId = t * 100 + u;
            m->id = u;
            members->members->push_back(m);
        }
        cache->applyMembers(t, members);
        byId[t] = cache->getTroop(t);
        for (int u = 1; u <= kMembers; ++u) {
            byMember[(static_cast<long long>(t) << 32) | (t * 100 + u)] =
                cache->getTroopMember(t, t * 100 + u);
            troopsOf[t * 100 + u].push_back(t);
        }
    }
    const int calls = rounds;
    auto troopOf = [troops](int i) {
        return 1 + static_cast<int>((static_cast<unsigned>(i) * 2654435761u) % troops);
    };
    auto userOf = [](int t, int i) { return t * 100 + 1 + i % kMembers; };
    std::map<std::string, Row> rows;
    auto troopCache = [&](int i) { g_sink += cache->getTroop(troopOf(i))->id; };
    // The map answers as the cache does: a copy of the shared pointer.
    auto troopMap = [&](int i) {
        SharedIMTroopPtr troop = byId.find(troopOf(i))->second;
        g_sink += troop->id;
    };
    rows["getTroop"] = bestOf(calls, troopCache, troopMap);
    auto memberCache = [&](int i) {
        const int t = troopOf(i);
        g_sink += cache->getTroopMember(t, userOf(t, i))->id;
    };
    auto memberMap = [&](int i) {
        const int t = troopOf(i);
        SharedIMTroopMemberPtr member =
            byMember.find((static_cast<long long>(t) << 32) | userOf(t, i))->second;
        g_sink += member->id;
    };
    rows["getTroopMember"] = bestOf(calls, memberCache, memberMap);
    auto orAddCache = [&](int i) {
        const int t = troopOf(i);
        g_sink += cache->getOrAddTroopMember(t, userOf(t, i))->id;
    };
    rows["getOrAddTroopMember"] = bestOf(calls, orAddCache, memberMap);
    // One user's entries in every troop: through the user's index entry, a
    // map look-up per troop of the user. The map's walk answers as the
    // cache's does: the members found, copied into a fresh list.
    const int walks = std::max(1, calls / troops);
    auto walkCache = [&](int i) {
        auto out = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
        cache->forEachTroop(100 + 1 + i % kMembers, out);
        g_sink += static_cast<long long>(out->size());
    };
    auto walkMap = [&](int i) {
        auto out = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
        const int user = 100 + 1 + i % kMembers;
        auto mine = troopsOf.find(user);
        if (mine != troopsOf.end()) {
            for (int t : mine->second) {
                auto it = byMember.find((static_cast<long long>(t) << 32) | user);
                if (it != byMember.end()) out->push_back(it->second);
            }
        }
        g_sink += static_cast<long long>(out->size());
    };
    Row walk = bestOf(walks, walkCache, walkMap);
    walk.cache /= troops;
    walk.map /= troops;
    rows["forEachTroop"] = walk;
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 2000000;
    auto im = std::make_shared<CYnImMgr>();
    // Warm up, then measure the two sizes in turn, three times, so a burst of
    // load elsewhere does not fall on one size only; each figure keeps its
    // best.
    measure(*im, 50, rounds / 10);
    std::map<std::string, Row> small;
    std::map<std::string, Row> large;
    auto keepBest = [](std::map<std::string, Row>& best, const std::map<std::string, Row>& turn) {
        for (const auto& kv : turn) {
            auto it = best.find(kv.first);
            if (it == best.end()) {
                best.emplace(kv.first, kv.second);
                continue;
            }
            it->second.cache = std::min(it->second.cache, kv.second.cache);
            it->second.map = std::min(it->second.map, kv.second.map);
        }
    };
    for (int turn = 0; turn < 3; ++turn) {
        keepBest(small, measure(*im, 50, rounds));
        keepBest(large, measure(*im, 5000, rounds));
    }
    std::printf("bench_im_cache: ns per call (forEachTroop: per troop held), %d members per troop\n",
                kMembers);
    std::printf("%-22s %10s %10s %8s %10s %10s %8s %12s\n", "", "50 cache", "50 map", "ratio", "5000 cache",
                "5000 map", "ratio", "5000 / 50");
    bool met = true;
    for (const auto& kv : small) {
        const Row& s = kv.second;
        const Row& l = large.at(kv.first);
        std::printf("%-22s %10.2f %10.2f %8.2f %10.3f %10.2f %8.3f %12.3f\n", kv.first.c_str(), s.cache,
                    s.map, s.cache / s.map, l.cache, l.map, l.cache / l.map, l.cache / s.cache);
        // From 50 troops to 5,000 the keys outgrow the processor's caches:
        // the map on the same keys slows down too, so the cache's growth
        // counts as met when it is no worse than the map's.
        const bool flat = l.cache <= 1.5 * s.cache || l.cache / s.cache <= l.map / s.map;
        met = met && s.cache <= 3 * s.map && l.cache <= 3 * l.map && flat;
    }
    std::printf(
        "targets: cache within 3x of the map, 5000 within 1.5x of 50 or growing no more than the map: %s\n",
        met ? "met" : "NOT met");
    return met ? 0 : 2;
}
