// The notification holder of the live services and the plain record factory.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "YnLiveNotify.h"
#include "YnLiveSdkRecords.h"

namespace {

// Collects the type of each record it is handed; a null record is stored as -1, so it would show
// up in the comparison instead of crashing.
struct Seen
{
    std::vector<int> types;
    CYnLiveNotify::Receiver receiver()
    {
        // The lambda keeps a raw pointer to this object, so a Seen must outlive the holder it is
        // bound to; the test declares each Seen before its holder, which gives that order.
        return [this](const SharedYnBasePtr& r) { types.push_back(r ? r->type : -1); };
    }
};

}  // namespace

TEST(LiveNotify, RecordsPassOnlyWhileEnabledAndBound)
{
    Seen seen;
    CYnLiveNotify holder(seen.receiver(), nullptr);
    EXPECT_TRUE(holder.isEnabled());
    holder.notify(makeLiveRecord(1032, 1));
    holder.stop();
    EXPECT_FALSE(holder.isEnabled());
    holder.notify(makeLiveRecord(1033, 1));
    holder.close();  // nothing in the base
    EXPECT_EQ(std::vector<int>{1032}, seen.types);

    // Calling an empty std::function throws std::bad_function_call, so notify() must not call
    // through to this receiver.
    CYnLiveNotify unbound(CYnLiveNotify::Receiver(), nullptr);
    unbound.notify(makeLiveRecord(1032, 1));  // dropped, no call

    // A rebound holder hands later records to the new receiver only.
    Seen first, second;
    CYnLiveNotify rebound(first.receiver(), nullptr);
    // Both records have type 10 and differ in value only, so a single 10 in each list shows that
    // neither receiver got both.
    rebound.notify(makeLiveRecord(10, 1034));
    rebound.setReceiver(second.receiver(), nullptr);
    rebound.notify(makeLiveRecord(10, 1035));
    EXPECT_EQ(std::vector<int>{10}, first.types);
    EXPECT_EQ(std::vector<int>{10}, second.types);
}

TEST(LiveNotify, TheOwnerIsReleasedOnceAndBeforeTheReceiver)
{
    std::vector<std::string> order;
    int ownerReleases = 0;
    {
        std::shared_ptr<int> owner(new int(7), [&](int* p) {
            ++ownerReleases;
            order.push_back("owner");
            delete p;
        });
        std::shared_ptr<int> receiverState(new int(0), [&](int* p) {
            order.push_back("receiver");
            delete p;
        });
        CYnLiveNotify holder([receiverState](const SharedYnBasePtr&) { ++*receiverState; }, owner);
        // After both resets the holder has the last reference to each object, so the deleters log
        // the moment it lets go. stop() alone must not release the owner.
        owner.reset();
        receiverState.reset();
        holder.stop();
        EXPECT_EQ(0, ownerReleases);
    }
    EXPECT_EQ(1, ownerReleases);
    EXPECT_EQ((std::vector<std::string>{"owner", "receiver"}), order);
}

TEST(LiveNotify, RecordsFromManyThreadsWhileTheReceiverIsReplaced)
{
    std::atomic<int> a{0}, b{0};
    CYnLiveNotify holder([&](const SharedYnBasePtr&) { ++a; }, nullptr);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) holder.notify(makeLiveRecord(1052, i));
        });
    // Even rounds bind the counter b and odd rounds a, while the producers keep sending.
    for (int i = 0; i < 100; ++i)
        holder.setReceiver(i % 2 ? CYnLiveNotify::Receiver([&](const SharedYnBasePtr&) { ++a; })
                                 : CYnLiveNotify::Receiver([&](const SharedYnBasePtr&) { ++b; }),
                           nullptr);
    for (auto& t : producers) t.join();
    // 4 threads times 2000 records: each must be counted once, by whichever receiver gets it. How
    // the sum splits between a and b depends on timing.
    EXPECT_EQ(8000, a.load() + b.load());
}

TEST(LiveSdkRecords, PlainRecordsAndEmptyDerivedRecords)
{
    auto plain = makeLiveRecord(eLiveEventRoomEntered, 1, L"x");
    // Pins the number behind the enumerator.
    EXPECT_EQ(1049, plain->type);
    EXPECT_EQ(0, plain->code);
    EXPECT_EQ(1, plain->value);
    EXPECT_EQ(L"x", plain->text);
    EXPECT_EQ(L"", makeLiveRecord(1050, 0)->text);

    _YnLiveSdkStream stream;
    EXPECT_EQ(0, stream.type);
    EXPECT_EQ(0, stream.kind);
    EXPECT_TRUE(stream.rtmpUrl.empty() && stream.hlsUrl.empty());
    _YnLiveSdkNetworkStat stat;
    EXPECT_TRUE(stat.firstRate.empty() && stat.secondRate.empty());
    _YnLiveSdkOneControl control;
    EXPECT_FALSE(control.on);
    YnLiveShareSizeOpt sizes;
    EXPECT_TRUE(sizes.items.empty());
}
