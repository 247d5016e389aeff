// The fan-medal service against the stand-in, with a recording receiver:
// the list with the choice of wearing none, sorted by level; the same list
// twice hands nothing on; a failed fetch keeps the service's message and
// makes the next good list go out again; selecting another user's medal is
// refused with the service's text; two fetches at once; a reply made before
// a change of the worn medal and handled after the change's own reply.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "StandInSession.h"
#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnFansMedalImpl.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnHttpResult.h"
#include "YnHttpTable.h"
#include "YnLiveEventType.h"
#include "YnLiveReply.h"

namespace {

constexpr int kAlice = 10001;

lctest::ServiceProcess& service()
{
    return lctest::sharedStandIn();
}

int post(const QByteArray& path, const QByteArray& json)
{
    return lctest::rawRequest(service().port(), "POST", QString::fromUtf8(path), json).status;
}

// Requests the service holds back (the "late" and "hold" faults).
int heldRequests()
{
    const auto reply = lctest::rawRequest(service().port(), "GET", "/_test/fault/held");
    return QJsonDocument::fromJson(reply.body).object().value("held").toArray().size();
}

// A record as the room reads it: its type, and for a list the id of the
// medal it says is worn ("60:0": none; "60:-": a failed fetch).
std::string describe(const SharedYnBasePtr& r)
{
    std::string out = std::to_string(r->type);
    if (auto list = std::dynamic_pointer_cast<YnFansMedalDataArray>(r)) {
        std::string worn = "-";
        for (const auto& m : list->items)
            if (m && m->isSelected()) worn = std::to_string(m->getMedalId());
        out += ":" + worn;
    }
    return out;
}

// Records handed on, from the HTTP workers.
class Inbox
{
public:
    CYnLiveNotify::Receiver receiver()
    {
        return [this](const SharedYnBasePtr& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(r);
            m_changed.notify_all();
        };
    }
    // Waits until `count` records came (or 10 s passed); then all of them.
    std::vector<SharedYnBasePtr> waitFor(size_t count, int ms = 10000)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return m_records.size() >= count; });
        return m_records;
    }
    std::vector<int> types()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<int> t;
        for (const auto& r : m_records) t.push_back(r->type);
        return t;
    }
    std::vector<std::string> described()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        for (const auto& r : m_records) out.push_back(describe(r));
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SharedYnBasePtr> m_records;
};

class FansMedal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ynInstallLiveReplyReaders();
        ASSERT_EQ(CYnHttpMgr::instance().request(eHttpApiSession, ynHttpParams(L"uid=%d", kAlice).c_str(), 0,
                                                 false, false, nullptr),
                  0);
        auto login = std::make_shared<_YnUserLogin>();
        login->id = kAlice;
        CYnCurrentUser::instance().setLogin(login, true);
        post("/_test/fault/clear", "{}");
        // Alice wears none at first.
        selectAndWait(0);
        inbox.clear();
    }
    void selectAndWait(int medalId)
    {
        Inbox done;
        CYnFansMedalImpl medals(done.receiver());
        medals.selectFansMedal(medalId);
        done.waitFor(2, 5000);
    }
    static std::vector<int> levels(const SharedYnBasePtr& r)
    {
        std::vector<int> out;
        for (const auto& m : std::dynamic_pointer_cast<YnFansMedalDataArray>(r)->items)
            out.push_back(m->getLevel());
        return out;
    }
    Inbox inbox;
};

TEST_F(FansMedal, ListWithTheChoiceOfNoneSortedByLevelOnlyWhenChanged)
{
    CYnFansMedalImpl medals(inbox.receiver());
    medals.requestFansMedal();
    auto records = inbox.waitFor(2);
    ASSERT_EQ(inbox.types(), (std::vector<int>{eLiveEventFansMedalsClear, eLiveEventFansMedals}));
    auto list = std::dynamic_pointer_cast<YnFansMedalDataArray>(records[1]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->code, 0);
    EXPECT_EQ(levels(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list->items[0]->getTeacherName(), L"不佩戴勋章");
    EXPECT_TRUE(list->items[0]->isSelected()) << "none is worn";
    EXPECT_EQ(list->items[0]->getMedalId(), 0);
    EXPECT_EQ(list->items[0]->getUserId(), -1);
    EXPECT_EQ(medals.lastList(), list);

    // The same medals again: nothing.
    medals.requestFansMedal();
    lctest::pumpFor(800);
    EXPECT_EQ(inbox.types().size(), 2u);

    // Wearing the level-2 medal: the list changed, none is no longer chosen.
    medals.selectFansMedal(13);
    records = inbox.waitFor(4);
    ASSERT_EQ(records.size(), 4u);
    list = std::dynamic_pointer_cast<YnFansMedalDataArray>(records[3]);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->items[0]->isSelected());
    EXPECT_TRUE(list->items[2]->isSelected());
    EXPECT_EQ(list->items[2]->getMedalId(), 13);
}

TEST_F(FansMedal, AnotherUsersMedalIsRefusedWithTheServicesText)
{
    CYnFansMedalImpl medals(inbox.receiver());
    medals.selectFansMedal(21);  // carol's
    auto records = inbox.waitFor(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->type, eLiveEventFansMedalError);
    EXPECT_EQ(records[0]->code, 3);
    EXPECT_EQ(records[0]->text, L"这不是您的勋章");
}

TEST_F(FansMedal, AFailedFetchKeepsTheMessageAndTheNextListGoesOut)
{
    CYnFansMedalImpl medals(inbox.receiver());
    medals.requestFansMedal();
    inbox.waitFor(2);
    ASSERT_NE(medals.lastList(), nullptr);

    QJsonObject fault;
    fault["path"] = "/v2/user/fetch-fan-medal";
    fault["kind"] = "status";
    fault["status"] = 401;
    fault["body"] = QString::fromUtf8(R"({"status":401,"message":"请先登录"})");
    ASSERT_EQ(post("/_test/fault", QJsonDocument(fault).toJson(QJsonDocument::Compact)), 200);
    medals.requestFansMedal();
    auto records = inbox.waitFor(3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2]->type, eLiveEventFansMedals);
    EXPECT_EQ(records[2]->code, 3) << "a 401 is never a success";
    EXPECT_EQ(records[2]->text, L"请先登录");
    EXPECT_EQ(medals.lastList(), nullptr);

    // The same medals as before the failure go out again.
    medals.requestFansMedal();
    records = inbox.waitFor(5);
    EXPECT_EQ(inbox.types(), (std::vector<int>{61, 60, 60, 61, 60}));
}

TEST_F(FansMedal, OpeningARoomHandsTheSameListOnAgain)
{
    CYnFansMedalImpl medals(inbox.receiver());
    medals.requestFansMedal();
    inbox.waitFor(2);
    medals.clearLastList();
    medals.requestFansMedal();
    EXPECT_EQ(inbox.waitFor(4).size(), 4u);
}

TEST_F(FansMedal, TwoFetchesAtOnceHandOnOneList)
{
    CYnFansMedalImpl medals(inbox.receiver());
    std::thread other([&] { medals.requestFansMedal(); });
    medals.requestFansMedal();
    other.join();
    inbox.waitFor(2);
    lctest::pumpFor(800);
    EXPECT_EQ(inbox.types(), (std::vector<int>{61, 60}));
}

// A fetch asked before a change of the worn medal gets a reply made then,
// which comes only after the change's own fetch was asked (the two run on
// different workers): it is older than what the room is told, and only the
// reply of the latest fetch may change the list. Each row ends with a second
// change, whose list must come last and alone after the first.
TEST_F(FansMedal, AReplyOvertakenByALaterFetchChangesNothing)
{
    const struct
    {
        const char* name;
        int late;    // fetch replies made at once and held
        int change;  // the medal chosen while the first one is held
        std::vector<std::string> atRelease;
        std::vector<std::string> beforeSecondChange;
    } rows[] = {
        {"a change asks again and its list comes first", 1, 13, {"61", "60:13"}, {"61", "60:13"}},
        {"both replies late, let go together", 2, 13, {}, {"61", "60:13"}},
        // Nothing was asked after it: the held reply is the latest.
        {"a refused change asks nothing", 1, 21, {"62"}, {"62", "61", "60:0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        selectAndWait(0);
        Inbox seen;
        CYnFansMedalImpl medals(seen.receiver());
        const QByteArray fault =
            QStringLiteral(R"({"path":"/v2/user/fetch-fan-medal","kind":"late","times":%1})")
                .arg(row.late)
                .toUtf8();
        ASSERT_EQ(post("/_test/fault", fault), 200);
        medals.requestFansMedal();
        ASSERT_TRUE(lctest::pumpUntil([] { return heldRequests() == 1; }, 10000));
        medals.selectFansMedal(row.change);
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return heldRequests() == row.late && seen.described() == row.atRelease; }, 10000))
            << heldRequests() << " held; " << ::testing::PrintToString(seen.described());

        ASSERT_EQ(post("/_test/fault/release", "{}"), 200);
        ASSERT_TRUE(lctest::pumpUntil(
            [&] { return seen.described().size() >= row.beforeSecondChange.size(); }, 10000))
            << ::testing::PrintToString(seen.described());
        medals.selectFansMedal(12);
        std::vector<std::string> expected = row.beforeSecondChange;
        expected.insert(expected.end(), {"61", "60:12"});
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                const auto now = seen.described();
                return !now.empty() && now.back() == "60:12";
            },
            10000))
            << ::testing::PrintToString(seen.described());
        EXPECT_EQ(seen.described(), expected);
        EXPECT_EQ(describe(medals.lastList()), "60:12");
        post("/_test/fault/clear", "{}");
    }
    selectAndWait(0);
}

TEST(FansMedalLists, SameListIgnoresOnlyThePoints)
{
    auto make = [](int value, int level) {
        YnFansMedalDataArray list;
        auto m = std::make_shared<YnFansMedalData>();
        m->medalId = 5;
        m->level = level;
        m->medalValue = value;
        list.items.push_back(m);
        return list;
    };
    EXPECT_TRUE(CYnFansMedalImpl::sameList(make(10, 1), make(99, 1)));
    EXPECT_FALSE(CYnFansMedalImpl::sameList(make(10, 1), make(10, 2)));
    YnFansMedalDataArray failed = make(10, 1);
    failed.code = 3;
    EXPECT_FALSE(CYnFansMedalImpl::sameList(make(10, 1), failed));
    EXPECT_FALSE(CYnFansMedalImpl::sameList(make(10, 1), YnFansMedalDataArray()));
}

TEST_F(FansMedal, NothingAfterTheServiceIsGone)
{
    auto medals = std::make_unique<CYnFansMedalImpl>(inbox.receiver());
    medals->requestFansMedal();
    medals.reset();
    // A reply handled while the service was still there may have been handed
    // on (its destruction waits for it); from here on nothing may come.
    const std::vector<int> atReset = inbox.types();
    // A second ask of the same row behind the first: once it is answered,
    // the first one's reply has come too.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ASSERT_EQ(0, CYnHttpMgr::instance().request(
                     eHttpApiFetchFanMedal, nullptr, 0, false, true,
                     [answered](const std::shared_ptr<_YnHttpResult>&) { *answered = true; }));
    ASSERT_TRUE(lctest::pumpUntil([&] { return answered->load(); }, 10000));
    lctest::pumpFor(200);
    EXPECT_EQ(atReset, inbox.types());
}

}  // namespace

namespace {

// Without a session every row of the room's features answers HTTP 401 in its
// own style; the requester gets a failure code and the service's text.
TEST(LiveFeatureRows, RefusalsReachTheRequesterWithTheServicesText)
{
    ASSERT_TRUE(service().isRunning());
    ynInstallLiveReplyReaders();
    ASSERT_TRUE(CYnHttpMgr::instance().setCookie(L"expired-session-token"));
    const struct
    {
        int row;
        const wchar_t* params;
    } rows[] = {
        {eHttpApiFetchFanMedal, nullptr},
        {eHttpApiSetFanMedal, L"medal_id=11&userId=10001"},
        {eHttpApiFrontCover, nullptr},
        {eHttpApiGetUserRbac, nullptr},
        {eHttpApiUserExchangeGiftScore, nullptr},
        {eHttpApiSendFlowers, L"live_course_id=3021"},
        {eHttpApiLiveExchange, L"gift_type=1&count=1"},
        {eHttpApiPollInstanceList, L"live_course_id=3021"},
        {eHttpApiPollInstanceLastPoll, L"live_course_id=3021"},
        {eHttpApiGetTeacherFlowers, L"teacher_id=10002"},
        {eHttpApiReview, L"live_course_id=3021&score=5"},
        {eHttpApiLiveNotice, L"live_course_id=3021"},
    };
    for (const auto& row : rows) {
        std::shared_ptr<_YnHttpResult> result;
        CYnHttpMgr::instance().request(row.row, row.params, 0, false, false,
                                       [&](const std::shared_ptr<_YnHttpResult>& r) { result = r; });
        ASSERT_NE(result, nullptr) << "row " << row.row;
        EXPECT_NE(result->code, 0) << "row " << row.row;
        ASSERT_NE(result->data, nullptr) << "row " << row.row;
        EXPECT_EQ(result->data->text, L"请先登录") << "row " << row.row;
    }
}

}  // namespace
