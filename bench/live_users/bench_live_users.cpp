// The open room's user map with 10,000 members (ids spread over a wide
// range), against std::map and std::unordered_map of the same keys and
// records in the same run:
//   insert    addUsers of the whole list        / map insert of every record
//   look-up   10,000 findUser (lock included)   / map find, copying the record
//   walk      the teacher leaving the stage: one ordered walk over every
//             member, nobody flagged           / an in-order walk reading the
//                                                flags of every record
//   online    one online record of all members through the room's receiver
//             (VIP figures looked up, then added to the map) and its UI-thread
//             half (the chat reports a teacher on the stage, so the record
//             is held back as it is in a room whose teacher is live, each
//             user once), until the UI thread has handled it; 10,000 other
//             members in each round, the held-back list growing
//                                              / the same job in standard
//             containers: a map insert of every record, then each record
//             placed in a held-back vector through a hash index by id
// Each figure is the median of several rounds, in ns per member; the user
// map and the standard maps take turns, their order changing each round.
// Targets against std::map: insert, walk and the online record at most
// 1.5x, look-up at most 2x.
//
//   ./build/bench/bench_live_users [members] [rounds]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "LiveRoomStandIns.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnLiveMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

using lctest::QuietMedia;

class QuietChat : public IYnLiveRoomChat
{
public:
    QuietChat(CYnLiveNotify::Receiver r, int teacher) : receiver(std::move(r)), teacher(teacher) {}
    void stop() override { delete this; }
    int livingTeacherId() override { return teacher; }
    void sendSpeak(int, bool) override {}
    void sendCancelHandsUp() override {}
    void sendControlHandsUp(bool) override {}
    void setPushStreamUrls(int, const std::string&, const std::string&, const std::string&) override {}
    void requestLiveAds() override {}
    void requestLatestVote() override {}
    CYnLiveNotify::Receiver receiver;
    int teacher = 0;
};

class QuietForm : public IYnLiveForm
{
public:
    QuietForm() { registerForm(eIdLive, this); }
    ~QuietForm() override { unregisterForm(eIdLive); }
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr&) override {}
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}
};

double nsPer(Clock::duration d, size_t n)
{
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

using lcbench::median;

std::vector<SharedYnUserLivePtr> members(const std::vector<int>& ids)
{
    std::vector<SharedYnUserLivePtr> out;
    out.reserve(ids.size());
    for (int id : ids) {
        auto u = std::make_shared<_YnUserLive>();
        u->id = id;
        u->username = L"member" + std::to_wstring(id);
        u->userControl = std::make_shared<_YnUserControl>();
        out.push_back(u);
    }
    return out;
}

template <class Map>
void walkFlags(Map& map, long& touched)
{
    for (auto& entry : map) {
        _YnUserControl& c = *entry.second->userControl;
        touched += c.handsUpControl + c.handsUp + c.speaking;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    const int me = 1;

    auto login = std::make_shared<_YnUserLogin>();
    login->id = me;
    CYnCurrentUser::instance().setLogin(login, true);

    // Spread ids: distinct, anywhere in a wide range, in random order.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> any(2, 100000000);
    std::vector<int> ids;
    // The online record's members: other users in each round (more keep
    // arriving while last week's ranking is awaited), in the user map's
    // round and the standard containers' alike.
    std::vector<std::vector<int>> onlineIds(static_cast<size_t>(std::max(rounds, 0)));
    {
        std::unordered_map<int, bool> seen;
        while (ids.size() < count) {
            const int id = any(random);
            if (seen.emplace(id, true).second) ids.push_back(id);
        }
        for (auto& list : onlineIds) {
            while (list.size() < count) {
                const int id = any(random);
                if (seen.emplace(id, true).second) list.push_back(id);
            }
        }
    }
    std::vector<int> lookups = ids;
    std::shuffle(lookups.begin(), lookups.end(), random);

    QuietForm form;
    QuietChat* chat = nullptr;
    CYnLiveMgr mgr;
    YnLiveNeighbours n;
    n.media = [](const SharedYnLiveItemPtr&, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
        return new QuietMedia;
    };
    // A teacher on the stage: one of the members.
    const int teacher = ids.front();
    n.chat = [&chat, teacher](const SharedYnLiveItemPtr&,
                              const CYnLiveNotify::Receiver& r) -> IYnLiveRoomChat* {
        chat = new QuietChat(r, teacher);
        return chat;
    };
    mgr.setNeighbours(n);
    mgr.setLoginUser(me);
    if (!mgr.openConfiguredRoom() || !chat) {
        std::fprintf(stderr, "the room did not open\n");
        return 1;
    }
    app.processEvents();

    std::vector<double> mgrInsert, mgrFind, mgrWalk, mgrOnline;
    std::vector<double> mapInsert, mapFind, mapWalk, mapOnline, hashInsert, hashFind, hashWalk;
    std::unordered_map<int, size_t> index;  // the online job's held-back list
    std::vector<SharedYnUserLivePtr> held;
    long sink = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<SharedYnUserLivePtr> users = members(ids);
        users.push_back(members({me}).front());

        auto ours = [&] {
            // The user map.
            mgr.clear();
            auto t0 = Clock::now();
            mgr.addUsers(users);
            mgrInsert.push_back(nsPer(Clock::now() - t0, users.size()));

            t0 = Clock::now();
            for (int id : lookups) sink += mgr.findUser(id) != nullptr;
            mgrFind.push_back(nsPer(Clock::now() - t0, lookups.size()));

            mgr.setLiveControl(me, true);
            t0 = Clock::now();
            mgr.setLiveControl(me, false);
            mgrWalk.push_back(nsPer(Clock::now() - t0, users.size()));

            mgr.clear();
            auto online = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersOnline);
            online->users = members(onlineIds[static_cast<size_t>(round)]);
            t0 = Clock::now();
            chat->receiver(online);
            app.processEvents();  // the UI thread's half
            mgrOnline.push_back(nsPer(Clock::now() - t0, online->users.size()));
        };
        auto standard = [&] {
            // The same keys and records in the standard maps.
            {
                std::map<int, SharedYnUserLivePtr> map;
                auto t0 = Clock::now();
                for (const auto& u : users) map.emplace(u->id, u);
                mapInsert.push_back(nsPer(Clock::now() - t0, users.size()));
                t0 = Clock::now();
                for (int id : lookups) {
                    auto it = map.find(id);
                    SharedYnUserLivePtr copy = it != map.end() ? it->second : nullptr;
                    sink += copy != nullptr;
                }
                mapFind.push_back(nsPer(Clock::now() - t0, lookups.size()));
                t0 = Clock::now();
                walkFlags(map, sink);
                mapWalk.push_back(nsPer(Clock::now() - t0, users.size()));
            }
            {
                // The online record's job: into the map, then held back
                // each user once, in arrival order. As the room's, the
                // held-back list lives on from round to round.
                const std::vector<SharedYnUserLivePtr> online =
                    members(onlineIds[static_cast<size_t>(round)]);
                std::map<int, SharedYnUserLivePtr> map;
                auto t0 = Clock::now();
                for (const auto& u : online) map.emplace(u->id, u);
                for (const auto& u : online) {
                    const auto placed = index.try_emplace(u->id, held.size());
                    if (placed.second)
                        held.push_back(u);
                    else
                        held[placed.first->second] = u;
                }
                mapOnline.push_back(nsPer(Clock::now() - t0, online.size()));
                sink += static_cast<long>(held.size());
            }
            {
                std::unordered_map<int, SharedYnUserLivePtr> map;
                auto t0 = Clock::now();
                for (const auto& u : users) map.emplace(u->id, u);
                hashInsert.push_back(nsPer(Clock::now() - t0, users.size()));
                t0 = Clock::now();
                for (int id : lookups) {
                    auto it = map.find(id);
                    SharedYnUserLivePtr copy = it != map.end() ? it->second : nullptr;
                    sink += copy != nullptr;
                }
                hashFind.push_back(nsPer(Clock::now() - t0, lookups.size()));
                t0 = Clock::now();
                walkFlags(map, sink);
                hashWalk.push_back(nsPer(Clock::now() - t0, users.size()));
            }
        };
        if (round % 2 == 0) {
            ours();
            standard();
        } else {
            standard();
            ours();
        }
    }
    // The room stays open: the manager's teardown stops its objects without
    // a statistics beacon.

    const double mi = median(mgrInsert), mf = median(mgrFind), mw = median(mgrWalk), mo = median(mgrOnline);
    const double si = median(mapInsert), sf = median(mapFind), sw = median(mapWalk), so = median(mapOnline);
    const double hi = median(hashInsert), hf = median(hashFind), hw = median(hashWalk);
    std::printf("members %zu, rounds %d, medians in ns per member (checksum %ld)\n", count, rounds, sink);
    std::printf("%-28s %10s %10s %10s %10s\n", "", "insert", "look-up", "walk", "online");
    std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "user map (CYnLiveMgr)", mi, mf, mw, mo);
    std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "std::map", si, sf, sw, so);
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "std::unordered_map", hi, hf, hw);
    const bool insertOk = mi <= 1.5 * si, findOk = mf <= 2.0 * sf, walkOk = mw <= 1.5 * sw,
               onlineOk = mo <= 1.5 * so;
    std::printf(
        "ratio to std::map: insert %.2f (<= 1.5 %s), look-up %.2f (<= 2 %s), walk %.2f (<= 1.5 %s), "
        "online %.2f (<= 1.5 %s)\n",
        mi / si, insertOk ? "met" : "MISSED", mf / sf, findOk ? "met" : "MISSED", mw / sw,
        walkOk ? "met" : "MISSED", mo / so, onlineOk ? "met" : "MISSED");
    std::printf("ratio to std::unordered_map: insert %.2f, look-up %.2f, walk %.2f\n", mi / hi, mf / hf,
                mw / hw);
    return insertOk && findOk && walkOk && onlineOk ? 0 : 2;
}
