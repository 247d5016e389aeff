/*
 * These cases write to the per-user tables through their own classes and read the result back,
 * covering messages, friend requests, contacts, troops, live items and the small tables. Writes
 * are queued, so each case calls flush() before it reads or looks into the file with RawDb. The
 * largest part concerns message paging: a page is read from a mark, the last message of that page
 * gives the next mark, and the walk must show every stored row of the conversation once, newest
 * first. Contacts come from a map in the fixture, so rows read from the database fill objects that
 * the case can also reach.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "DbTestEnv.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbLastMessage.h"
#include "YnDbLiveImpl.h"
#include "YnDbMessage.h"
#include "YnDbRefuse.h"
#include "YnDbReplyImpl.h"
#include "YnDbShareSize.h"
#include "YnDbTroop.h"

using namespace dbtest;

namespace {

const int kSelf = 600;

// Signs user 600 in before each case and supplies the contact lookup that the tables use when they
// build contacts from rows.
class TablesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        signIn(kSelf);
        // A stand-in of the messaging manager's contact map.
        CYnDbPeers::instance().getContact = [this](int id) {
            // One object per id, created when first asked for, so that separate reads yield the
            // same contact and keep what it already knew.
            auto& slot = m_contacts[id];
            if (!slot) {
                slot = std::make_shared<_YnUserContact>();
                slot->id = id;
            }
            return slot;
        };
    }
    void TearDown() override
    {
        // The callback captures this fixture, which is destroyed after the case, so it must not
        // stay in the shared instance.
        CYnDbPeers::instance().getContact = nullptr;
        DbTest::TearDown();
    }

    // Builds a text message without storing it. Session 1 is a private conversation and 0 a
    // troop's, where `to` is the id of the troop.
    static std::shared_ptr<_YnImIoMessageText> text(int id, int session, int from, int to, int date,
                                                    const std::wstring& body)
    {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->id = id;
        m->session = session;
        m->contentType = 1;
        m->fromId = from;
        m->toId = to;
        m->date = date;
        m->text = body;
        return m;
    }

    std::map<int, std::shared_ptr<_YnUserContact>> m_contacts;
};

// Keeps the order of the list, so comparisons check the sorting as well as the content.
std::vector<int> idsOf(const YnDbMessageList& list)
{
    std::vector<int> ids;
    for (const auto& m : list) ids.push_back(m->id);
    return ids;
}

// Odd ids are sent by this user and even ones received, as both directions form one conversation.
// The message to contact 8 has the latest date and would head the first page if it were let in.
TEST_F(TablesTest, MessagePagesWalkBackThroughFortyMessages)
{
    CYnDbMessageImpl table;
    for (int i = 1; i <= 40; ++i) {
        table.addMessage(text(i, 1, i % 2 ? kSelf : 7, i % 2 ? 7 : kSelf, 1000 + i, L"m"));
    }
    table.addMessage(text(99, 1, kSelf, 8, 5000, L"other contact"));
    flush();
    auto contact = CYnDbPeers::contact(7);
    std::vector<int> sizes;
    // 0 means no limit, so the first page starts at the newest message. Every message has its own
    // date here, which is why the date alone can serve as the limit for the next page.
    int before = 0;
    auto all = std::make_shared<YnDbMessageList>();
    for (int page = 0; page < 4; ++page) {
        auto list = std::make_shared<YnDbMessageList>();
        table.getMessages(contact, list, before);
        sizes.push_back(static_cast<int>(list->size()));
        if (list->empty()) break;
        before = list->back()->date;
        all->insert(all->end(), list->begin(), list->end());
    }
    // The pages hold dates 1040 to 1026, 1025 to 1011 and 1010 to 1001; the fourth finds nothing
    // older than 1001.
    EXPECT_EQ((std::vector<int>{15, 15, 10, 0}), sizes);
    ASSERT_EQ(40u, all->size());
    EXPECT_EQ(40, all->front()->id);
    EXPECT_EQ(1, all->back()->id);
    EXPECT_EQ(40, table.getCount(contact, 0));
    // The limit itself is excluded: dates 1001 to 1010 are older than 1011, which makes 10.
    EXPECT_EQ(10, table.getCount(contact, 1011));
}

TEST_F(TablesTest, MessagePagesAreBoundedAndWalkThroughASecondOfThousands)
{
    CYnDbMessageImpl table;
    // 2,000 messages in one second between older and newer ones, ids not
    // in the order of their dates; and another contact's.
    constexpr int kSecond = 2000;
    std::vector<int> want;  // ids, newest first
    int id = 1;
    // These have the oldest dates but ids far above the 2,000 that follow, so an order by id alone
    // would put them in the wrong place.
    for (int i = 0; i < 20; ++i) table.addMessage(text(100000 + i, 1, 7, kSelf, 100 + i, L"older"));
    for (int i = 0; i < kSecond; ++i)
        table.addMessage(text(id++, 1, i % 3 ? 7 : kSelf, i % 3 ? kSelf : 7, 500, L"m"));
    for (int i = 0; i < 20; ++i) table.addMessage(text(50 + 100000 + i, 1, kSelf, 7, 900 + i, L"newer"));
    table.addMessage(text(99, 1, kSelf, 8, 500, L"other contact"));
    flush();
    // The expected walk is 2,040 ids: the newer ones from date 919 down to 900, then ids 2000 to 1
    // within second 500, then the older ones from 119 down to 100.
    for (int i = 19; i >= 0; --i) want.push_back(50 + 100000 + i);
    for (int i = kSecond; i >= 1; --i) want.push_back(i);
    for (int i = 19; i >= 0; --i) want.push_back(100000 + i);
    auto contact = CYnDbPeers::contact(7);

    // By the mark of each page's last message: pages of 15, none twice, none
    // skipped, the last one telling that nothing older is stored.
    std::vector<int> walked;
    // A default mark sets no limit, so the walk begins at the newest message.
    CYnDbMessageMark mark;
    for (int page = 0; page < 1000; ++page) {
        YnDbMessageList list;
        bool more = false;
        bool read = false;
        // `read` proves that the callback ran. Without it a query that failed would look like an
        // empty last page.
        table.query(table.pageQuery(contact, mark, CYnDbMessageImpl::ePageSize), false, [&](IDbRecord* r) {
            read = true;
            more = CYnDbMessageImpl::readPage(r, CYnDbMessageImpl::ePageSize, list);
        });
        ASSERT_TRUE(read);
        ASSERT_LE(list.size(), std::size_t(CYnDbMessageImpl::ePageSize));
        for (const auto& m : list) walked.push_back(m->id);
        // 2,040 is exactly 136 pages of 15, so the last page is full and must still report that
        // nothing is left. A full page alone is therefore no sign of more.
        EXPECT_EQ(more, walked.size() < want.size()) << walked.size();
        // `mark` is still the one this page was read from, so the count includes the page. After
        // the first page that is 2040 - (15 - 15) = 2040, after the second 2040 - (30 - 15) =
        // 2025.
        EXPECT_EQ(table.getCount(contact, mark), int(want.size() - (walked.size() - list.size())));
        if (!more) break;
        // Date and id are enough here because no id occurs twice in this conversation.
        mark = CYnDbMessageMark{list.back()->date, list.back()->id};
    }
    EXPECT_EQ(walked, want);
    // Asked only whether any is stored: no rows, and the answer.
    YnDbMessageList none;
    bool any = false;
    // With a page size of 0 only the answer is wanted. Message 1 is the last of second 500, and
    // the 20 messages of dates 100 to 119 lie behind it.
    table.query(table.pageQuery(contact, CYnDbMessageMark{500, 1}, 0), false,
                [&](IDbRecord* r) { any = CYnDbMessageImpl::readPage(r, 0, none); });
    EXPECT_TRUE(any);
    EXPECT_TRUE(none.empty());
    // The oldest message has date 100 and id 100000. That id is above 0, so it does not come after
    // the mark and nothing is left.
    table.query(table.pageQuery(contact, CYnDbMessageMark{100, 0}, 0), false,
                [&](IDbRecord* r) { any = CYnDbMessageImpl::readPage(r, 0, none); });
    EXPECT_FALSE(any);
    // By date alone, a page still holds 15 at most.
    auto page = std::make_shared<YnDbMessageList>();
    // The limit of 901 leaves out date 901 and above, so the page starts with the only message of
    // date 900, id 100050.
    EXPECT_EQ(table.getMessages(contact, page, 901), 15);
    EXPECT_EQ(page->front()->id, 100050 + 0);
}

// One id may be stored once each way of a private conversation (its unique
// key is id, kind, sender and receiver), and once for each member of a
// troop: the pages go by date, id and sender, and walked by the mark of each
// page's last message they show every row once, wherever a page ends.
TEST_F(TablesTest, MessagePagesShowEveryRowOfAnIdStoredMoreThanOnce)
{
    const int kPeer = 7, kTroop = 77;
    struct Row
    {
        int id, from, date;
    };
    // Private rows: `from` kSelf or kPeer, the other the receiver.
    auto bothWays = [&](int pairs, const std::function<int(int)>& dateOf) {
        // Each id gives two rows with the same date, one per direction, so only the sender tells
        // them apart.
        std::vector<Row> rows;
        for (int n = 0; n < pairs; ++n) {
            rows.push_back({1000 + n, kPeer, dateOf(n)});
            rows.push_back({1000 + n, kSelf, dateOf(n)});
        }
        return rows;
    };
    // In one second, from the newest: singles (either way) and, at each of
    // `pairAt` (places on the walk, 1 the newest), an id stored both ways.
    auto pairsAt = [&](int count, std::set<int> pairAt) {
        // Ids fall as places rise, to match the newest-first walk. A pair takes its place and the
        // next one: with pairs at 15, 30 and 45 the first fills places 15 and 16, the last of one
        // page and the first of the next.
        std::vector<Row> rows;
        for (int id = 5000; int(rows.size()) < count; --id) {
            const int place = int(rows.size()) + 1;
            if (pairAt.count(place)) {
                // For equal date and id the higher sender comes first, so the row from 600 takes
                // the named place and the row from 7 the one after it.
                rows.push_back({id, kSelf, 700});
                rows.push_back({id, kPeer, 700});
            } else {
                rows.push_back({id, id % 2 ? kSelf : kPeer, 700});
            }
        }
        return rows;
    };
    // The page size of 15 is odd, so when all rows come in pairs the first page ends between the
    // two rows of one id, which is where a mark without the sender would skip or repeat a row.
    const int page = CYnDbMessageImpl::ePageSize;
    const struct
    {
        const char* what;
        bool troop;
        std::vector<Row> rows;
    } cases[] = {
        {"2,000 ids each way, one second", false, bothWays(2000, [](int) { return 500; })},
        {"ids each way, a second each", false, bothWays(31, [](int n) { return 600 + n; })},
        {"ids each way, some seconds shared", false, bothWays(40, [](int n) { return 600 + n / 3; })},
        {"one second, other ids, either way", false,
         [&] {
             std::vector<Row> rows;
             for (int id = 1; id <= 40; ++id) rows.push_back({id, id % 3 ? kPeer : kSelf, 800});
             return rows;
         }()},
        {"a pair across each page's end", false, pairsAt(4 * page, {page, 2 * page, 3 * page})},
        {"a pair at each page's start", false, pairsAt(4 * page, {page + 1, 2 * page + 1, 3 * page + 1})},
        {"a troop: one id of two members, one second", true,
         [&] {
             std::vector<Row> rows;
             for (int id = 1; id <= 50; ++id) {
                 rows.push_back({id, 8, 900});
                 rows.push_back({id, 9, 900});
             }
             return rows;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CYnDbMessageImpl table;
        // The cases share one user's database, so the rows of the previous case have to go first.
        table.clear();
        for (const Row& r : c.rows) {
            if (c.troop)
                table.addMessage(text(r.id, 0, r.from, kTroop, r.date, L"t"));
            else
                table.addMessage(text(r.id, 1, r.from, r.from == kSelf ? kPeer : kSelf, r.date, L"p"));
        }
        // Another conversation's row of the same id and second.
        table.addMessage(text(c.rows.front().id, 1, kSelf, 8, c.rows.front().date, L"other"));
        flush();
        std::vector<std::tuple<int, int, int>> want;  // date, id, sender: newest first
        for (const Row& r : c.rows) want.emplace_back(r.date, r.id, r.from);
        // Sorting through reverse iterators puts the largest tuple first, giving descending order
        // by date, then id, then sender.
        std::sort(want.rbegin(), want.rend());
        std::shared_ptr<_IYnDialog> dialog;
        // The type of the dialog decides which conversation is queried: a troop by its id as
        // receiver, a contact by both directions.
        if (c.troop) {
            auto troop = std::make_shared<_IMTroop>();
            troop->id = kTroop;
            dialog = troop;
        } else {
            dialog = CYnDbPeers::contact(kPeer);
        }

        std::vector<std::tuple<int, int, int>> walked;
        CYnDbMessageMark mark;
        int countsOff = 0;  // pages whose count of what is older was wrong
        // The bound only stops a walk that makes no progress. The largest case has 4,000 rows,
        // which is 267 pages.
        for (int n = 0; n < 1000; ++n) {
            // Before each page the count from the mark must equal the rows not yet walked. Misses
            // are added up and checked once, so a broken count does not print a failure for every
            // page.
            countsOff += table.getCount(dialog, mark) != int(want.size() - walked.size());
            YnDbMessageList list;
            bool more = false;
            table.query(table.pageQuery(dialog, mark, page), false,
                        [&](IDbRecord* r) { more = CYnDbMessageImpl::readPage(r, page, list); });
            for (const auto& m : list) {
                auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(m);
                // A message without a sender gets -1, which matches no expected row and so shows
                // up as a difference.
                walked.emplace_back(m->date, m->id, content ? content->fromId : -1);
            }
            if (list.empty() || !more) break;
            // The mark is taken from the message itself, as date and id alone would not say which
            // row of a pair ended the page.
            mark = CYnDbMessageImpl::markOf(*list.back());
        }
        // Comparing with the set of distinct rows separates the two ways to fail: rows never shown
        // and rows shown more than once.
        const std::set<std::tuple<int, int, int>> distinct(walked.begin(), walked.end());
        EXPECT_EQ(walked.size(), want.size())
            << want.size() - distinct.size() << " skipped, " << walked.size() - distinct.size() << " twice";
        EXPECT_TRUE(walked == want) << "each row once, in order";
        EXPECT_EQ(countsOff, 0);
    }
}

// A bounded fetch left the service's messages below its message `gap`
// unstored (after an unclean end, some of that stretch may be stored
// already): a page ends at the oldest stored message of that id or a newer
// one, wherever the mark stands, and goes on through the stretch once it is
// stored, then into what was stored before it. With nothing of that id or
// above stored, no page at all.
TEST_F(TablesTest, MessagePagesEndAboveWhatTheServiceStillHolds)
{
    const int kPeer = 7;
    CYnDbMessageImpl table;
    // The service's message of date d has id 10 d.
    auto store = [&](int from, int to) {
        for (int d = from; d <= to; ++d)
            table.addMessage(text(10 * d, 1, d % 2 ? kPeer : kSelf, d % 2 ? kSelf : kPeer, d, L"m"));
    };
    store(100, 129);  // before the gap
    store(350, 354);  // stored by the session that ended uncleanly
    store(500, 599);  // the bounded fetch
    flush();
    auto contact = CYnDbPeers::contact(kPeer);
    const int page = CYnDbMessageImpl::ePageSize;
    CYnDbMessageMark mark;
    // Shared by all calls of `walk` together with `mark`, so each call continues where the
    // previous one stopped.
    std::vector<int> walked;  // dates
    // Pages to the gap's edge: false when that ends no page early (the
    // edge is the end of what is stored).
    auto walk = [&](int gap) {
        for (int n = 0; n < 1000; ++n) {
            YnDbMessageList list;
            bool more = false;
            table.query(table.pageQuery(contact, mark, page, gap), false,
                        [&](IDbRecord* r) { more = CYnDbMessageImpl::readPage(r, page, list); });
            for (const auto& m : list) walked.push_back(m->date);
            // An empty page leaves the mark alone, so the next walk can go on from the last
            // message that was shown.
            if (!list.empty()) mark = CYnDbMessageImpl::markOf(*list.back());
            if (!more) return;
        }
    };
    // Both ends are included, from the newest date down to the oldest.
    auto range = [](int newest, int oldest) {
        std::vector<int> out;
        for (int d = newest; d >= oldest; --d) out.push_back(d);
        return out;
    };
    std::vector<int> want = range(599, 500);
    // Ids 5990 down to 5000 are shown, dates 599 to 500. Dates 350 to 354 and 100 to 129 are
    // stored as well but lie below the edge, and showing them now would hide the hole between.
    walk(5000);
    EXPECT_EQ(walked, want) << "the fetched ones, then the edge";
    // Asked whether any is stored: none above the edge.
    YnDbMessageList none;
    // Starts as true, so that the false expected below has to come from the answer and not from
    // the initial value.
    bool any = true;
    table.query(table.pageQuery(contact, mark, 0, 5000), false,
                [&](IDbRecord* r) { any = CYnDbMessageImpl::readPage(r, 0, none); });
    EXPECT_FALSE(any);

    // The next page of the stretch is fetched and stored: its edge moves.
    store(400, 499);
    flush();
    // The edge is now id 4000, the message of date 400. The walk resumes below date 500 and still
    // stops before the stored dates 350 to 354.
    walk(4000);
    const std::vector<int> second = range(499, 400);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(walked, want);
    // Its last page reached the service's beginning of the gap: no edge.
    store(300, 399);
    flush();
    // A gap of 0 sets no edge, so the walk runs through dates 399 to 300 and on into 129 to 100,
    // the messages stored before the gap.
    walk(0);
    for (const auto& part : {range(399, 300), range(129, 100)})
        want.insert(want.end(), part.begin(), part.end());
    EXPECT_EQ(walked, want) << "each once, in order";

    // Nothing of that id or above stored: nothing is shown.
    YnDbMessageList list;
    // The highest stored id is 5990, so an edge at 100000 lies above everything and the page stays
    // empty although older messages exist.
    table.query(table.pageQuery(contact, CYnDbMessageMark{}, page, 100000), false,
                [&](IDbRecord* r) { CYnDbMessageImpl::readPage(r, page, list); });
    EXPECT_TRUE(list.empty());
}

TEST_F(TablesTest, TroopHistoryHoldsOnlyMessagesSentToTheTroop)
{
    CYnDbMessageImpl table;
    // The number 77 serves as a troop and as a user at once. Only a message of session 0 with
    // receiver 77 belongs to the troop; a sender with that number does not count.
    const int troopId = 77;
    table.addMessage(text(1, 0, 5, troopId, 10, L"to the troop"));
    table.addMessage(text(2, 0, troopId, 300, 11, L"user 77 writing to troop 300"));
    table.addMessage(text(3, 1, troopId, kSelf, 12, L"private from user 77"));
    flush();
    auto troop = std::make_shared<_IMTroop>();
    troop->id = troopId;
    auto list = std::make_shared<YnDbMessageList>();
    table.getMessages(troop, list, 0);
    EXPECT_EQ(std::vector<int>{1}, idsOf(*list));
    EXPECT_EQ(1, table.getCount(troop, 0));
    // A troop's last message is asked for with 0 in the place where a private conversation has
    // this user's id.
    auto last = table.getLastMessage(0, troopId);
    ASSERT_TRUE(last);
    EXPECT_EQ(1, last->id);
}

TEST_F(TablesTest, LastMessageAndStoredKinds)
{
    CYnDbMessageImpl table;
    table.addMessage(text(5, 1, kSelf, 9, 10, L"it's quoted"));
    auto image = std::make_shared<_YnImIoMessageImage>();
    image->id = 6;
    image->session = 1;
    image->contentType = 5;
    image->fromId = 9;
    image->toId = kSelf;
    image->localPath = L"/pics/a'b.png";
    image->date = 11;
    table.addMessage(image);
    auto notice = text(8, 1, 9, kSelf, 12, L"");
    notice->contentType = 6;
    EXPECT_TRUE(table.addMessage(notice));  // not a stored kind: nothing written
    flush();
    // The picture is newer than the text, 11 against 10, and comes back as its own message class.
    // The quote in its path shows that values are stored unchanged.
    auto last = table.getLastMessage(kSelf, 9);
    auto lastImage = std::dynamic_pointer_cast<_YnImIoMessageImage>(last);
    ASSERT_TRUE(lastImage);
    EXPECT_EQ(L"/pics/a'b.png", lastImage->localPath);
    EXPECT_EQ(nullptr, table.getLastMessage(kSelf, 1234));

    RawDb db(userFile(kSelf));
    // Inserted by hand to get a row with msgType 2. getLastMessage() then gives null and does not
    // fall back to the picture, while getMessages() leaves the row out and returns the others.
    ASSERT_TRUE(db.exec("insert into ynMessages(msgId,type,msgType,sid,rid) values(9,1,2,9," +
                        std::to_string(kSelf) + ")"));
    EXPECT_EQ(nullptr, table.getLastMessage(kSelf, 9));  // newest is of another kind
    auto list = std::make_shared<YnDbMessageList>();
    table.getMessages(CYnDbPeers::contact(9), list, 0);
    EXPECT_EQ((std::vector<int>{6, 5}), idsOf(*list));
    auto quoted = std::dynamic_pointer_cast<_YnImIoMessageText>(list->back());
    ASSERT_TRUE(quoted);
    EXPECT_EQ(L"it's quoted", quoted->text);

    table.setRead(5);
    flush();
    auto read = std::make_shared<YnDbMessageList>();
    table.findMessages(nullptr, false, -1, -1, -1, read);
    EXPECT_EQ(std::vector<int>{5}, idsOf(*read));
    table.clear();
    flush();
    EXPECT_EQ(0, db.count("ynMessages"));
}

// A picture's address and its file are kept apart, whatever the address
// looks like: a received one is stored at once with its address and no
// file, and gets its file later; a sent one has both from the start.
TEST_F(TablesTest, PictureRowsKeepTheAddressAndTheFileApart)
{
    struct Case
    {
        const wchar_t* url;
        const wchar_t* file;   // at first; empty: not in yet
        const wchar_t* later;  // the file that comes; empty: none
    };
    // "/img/f.png" looks like a local path yet is an address, so it comes back right only if the
    // two are stored apart and not told apart by their text. The last case is a picture with a
    // file and no address yet.
    const std::vector<Case> cases{
        {L"http://h/a.png", L"", L"/home/u/pics/a.png"},
        {L"https://h/b.png", L"", L""},
        {L"//h:81/c.png", L"", L"/home/u/pics/c.png"},
        {L"//h:81/d.png", L"", L""},
        {L"ftp://h/e.png", L"", L""},
        {L"/img/f.png", L"", L""},
        {L"img'g.png", L"", L"/home/u/pics/g'g.png"},
        {L"http://h/sent.png", L"/home/u/mine/it's.png", L""},
        {L"", L"/home/u/mine/unsent.png", L""},
    };
    CYnDbMessageImpl table;
    std::vector<std::shared_ptr<_YnImIoMessageImage>> pictures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto image = std::make_shared<_YnImIoMessageImage>();
        // Ids start at 1, which is why the lookups below use i + 1.
        image->id = static_cast<int>(i) + 1;
        image->session = 1;
        image->contentType = 5;
        image->fromId = 9;
        image->toId = kSelf;
        image->date = 100 + static_cast<int>(i);
        image->url = cases[i].url;
        image->localPath = cases[i].file;
        table.addMessage(image);
        pictures.push_back(image);
    }
    flush();
    // Reads one page only. The nine cases fit into its 15 places; with more than 15 the oldest
    // would be missing and the size check would fail.
    auto readBack = [&] {
        auto list = std::make_shared<YnDbMessageList>();
        table.getMessages(CYnDbPeers::contact(9), list, 0);
        std::map<int, std::shared_ptr<_YnImIoMessageImage>> byId;
        for (const auto& m : *list) byId[m->id] = std::dynamic_pointer_cast<_YnImIoMessageImage>(m);
        return byId;
    };
    auto stored = readBack();
    ASSERT_EQ(stored.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QString::fromWCharArray(cases[i].url).toStdString());
        const auto& picture = stored[static_cast<int>(i) + 1];
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->url, cases[i].url);
        EXPECT_EQ(picture->localPath, cases[i].file);
    }

    // The files that came: each row gets its file and keeps its address.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Looks at the first character, so an empty string means that no file comes and the row
        // must stay as it is.
        if (!*cases[i].later) continue;
        pictures[i]->localPath = cases[i].later;
        table.setPicturePath(pictures[i]);
    }
    flush();
    stored = readBack();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QString::fromWCharArray(cases[i].url).toStdString());
        const auto& picture = stored[static_cast<int>(i) + 1];
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->url, cases[i].url);
        // Rows that got no file later must still show the one they started with, which may be
        // empty.
        EXPECT_EQ(picture->localPath, *cases[i].later ? cases[i].later : cases[i].file);
    }
    // The last case has the highest date, 108. Its empty address has to come back empty, without
    // the file's path in its place.
    auto last = std::dynamic_pointer_cast<_YnImIoMessageImage>(table.getLastMessage(kSelf, 9));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->url, L"");
    EXPECT_EQ(last->localPath, L"/home/u/mine/unsent.png");
}

// The requester's id doubles as the id of the message. The empty contact is there because a
// request without a user is refused by set().
std::shared_ptr<_YnImIoMessageFriend> request(int userId, int date)
{
    auto r = std::make_shared<_YnImIoMessageFriend>();
    r->id = userId;
    r->contentType = 7;
    r->date = date;
    r->action = 1;
    r->remark = L"hi, I'm " + std::to_wstring(userId);
    r->user = std::make_shared<_YnUserContact>();
    return r;
}

// Dates identify the requests in these lists while they are distinct, and their order shows the
// sorting.
std::vector<int> datesOf(const std::vector<std::shared_ptr<_YnImIoMessageFriend>>& list)
{
    std::vector<int> dates;
    for (const auto& r : list) dates.push_back(r->date);
    return dates;
}

TEST_F(TablesTest, FriendRequestsPageNewestFirstOneRowPerRequester)
{
    CYnDbContactCheckImpl table;
    for (int i = 1; i <= 6; ++i) {
        table.set(request(100 + i, i));
    }
    table.set(request(106, 6));  // the same requester again: one row
    auto noUser = request(200, 9);
    noUser->user.reset();
    // The refusal is reported by the return value, and the final count shows that no row was
    // written for 200.
    EXPECT_FALSE(table.set(noUser));
    // Requester 105 sits in two contact groups.
    CYnDbContactImpl contacts;
    auto c = std::make_shared<_YnUserContact>();
    c->id = 105;
    c->username = L"five";
    // Two groups mean two contact rows for one person. Looking up the requester's name must not
    // turn the single request into two.
    contacts.setItem(c, -1);
    contacts.setItem(c, 7);
    flush();

    std::vector<std::shared_ptr<_YnImIoMessageFriend>> page;
    // -1 asks for the newest page, which holds four requests; the date of its last one is then the
    // limit for the next page.
    table.getItems(-1, page);
    EXPECT_EQ((std::vector<int>{6, 5, 4, 3}), datesOf(page));
    EXPECT_EQ(L"hi, I'm 106", page[0]->remark);
    std::vector<std::shared_ptr<_YnImIoMessageFriend>> older;
    table.getItems(page.back()->date, older);
    EXPECT_EQ((std::vector<int>{2, 1}), datesOf(older));
    // The request at index 1 has date 5 and comes from 105, whose name was stored with the contact
    // and not with the request.
    EXPECT_EQ(L"five", page[1]->user->username);

    // A requester in no group keeps what its contact object knew.
    m_contacts[104] = std::make_shared<_YnUserContact>();
    m_contacts[104]->username = L"known";
    std::vector<std::shared_ptr<_YnImIoMessageFriend>> again;
    table.getItems(-1, again);
    EXPECT_EQ(L"known", again[2]->user->username);
    EXPECT_EQ(104, again[2]->user->id);

    table.setAction(3, 106);
    // Setting an action updates an existing row only. Nobody with id 999 has asked, so the count
    // below stays at 6.
    table.setAction(3, 999);
    flush();
    RawDb db(userFile(kSelf));
    EXPECT_EQ("3", db.scalar("select action from ynContactCheckItem where userId=106"));
    EXPECT_EQ(6, db.count("ynContactCheckItem"));
}

// A page of four would take the three requests of second 50 and one of second 40. Asking next for
// those older than 40 would then lose the other two, so the total over both pages is checked.
TEST_F(TablesTest, FriendRequestPagingKeepsRequestsOfTheBoundarySecond)
{
    CYnDbContactCheckImpl table;
    for (int i = 1; i <= 6; ++i) {
        table.set(request(300 + i, i <= 3 ? 50 : 40));  // 3 at second 50, 3 at second 40
    }
    flush();
    std::vector<std::shared_ptr<_YnImIoMessageFriend>> first;
    table.getItems(-1, first);
    std::vector<std::shared_ptr<_YnImIoMessageFriend>> second;
    table.getItems(first.back()->date, second);
    EXPECT_EQ(6u, first.size() + second.size());
}

TEST_F(TablesTest, ContactsGroupsAndRemoval)
{
    CYnDbContactImpl table;
    std::vector<std::shared_ptr<_YnImGroup>> groups;
    // The default groups are there without any write, as they are created with the table.
    table.getGroups(groups);
    ASSERT_EQ(4u, groups.size());
    EXPECT_EQ(L"最近联系人", groups[0]->name);
    EXPECT_EQ(0, groups[0]->type);

    auto make = [](int id, const std::wstring& name) {
        auto c = std::make_shared<_YnUserContact>();
        c->id = id;
        c->name = name;
        c->remark = L"r";
        return c;
    };
    // The same contact in the same group is one row, and the second write replaces the name. In
    // group 7 below, contact 1 has a separate row.
    table.setItem(make(1, L"O'Neil"), -1);
    table.setItem(make(1, L"O'Neil 2"), -1);
    table.setItems(7, {make(1, L"x"), make(2, L"y"), make(3, L"z")});
    flush();
    std::vector<std::shared_ptr<_YnUserContact>> list;
    table.getItems(-1, list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(L"O'Neil 2", list[0]->name);
    table.removeItem(1, 7);
    // Removal goes by id and group, so the names may be empty. Contact 9 is not in the group and
    // is passed over.
    table.removeItems(7, {make(2, L""), make(9, L"")});
    flush();
    list.clear();
    table.getItems(7, list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(3, list[0]->id);
    list.clear();
    // An unknown group leaves the list empty and is no error.
    table.getItems(55, list);
    EXPECT_TRUE(list.empty());
}

// A troop list carries a version, and an older one must not overwrite a newer one. The versions
// are cached in shared instances, so they also have to follow a change of user.
TEST_F(TablesTest, TroopListsAreVersionedAndCachesFollowTheUser)
{
    CYnDbTroop& troops = CYnDbTroop::instance();
    auto head = std::make_shared<_IMTroopHead>();
    head->version = L"12";
    for (int id : {5, 6}) {
        auto t = std::make_shared<_IMTroop>();
        t->id = id;
        t->name = L"troop's " + std::to_wstring(id);
        head->troops.push_back(t);
    }
    troops.setTroops(head);
    flush();
    auto older = std::make_shared<_IMTroopHead>();
    older->version = L"11";
    auto renamed = std::make_shared<_IMTroop>();
    renamed->id = 5;
    renamed->name = L"older";
    older->troops.push_back(renamed);
    // Version 11 comes after 12 and is ignored as a whole: the version, both troops and the name
    // of troop 5 stay.
    troops.setTroops(older);
    flush();
    std::shared_ptr<_IMTroopHead> read;
    troops.getTroops(read);
    EXPECT_EQ(L"12", read->version);
    ASSERT_EQ(2u, read->troops.size());
    EXPECT_EQ(L"troop's 5", read->troops[0]->name);

    // Members: versioned under the troop of the first member.
    CYnDbTroopMember& members = CYnDbTroopMember::instance();
    auto memberHead = std::make_shared<_IMTroopMemberHead>();
    memberHead->version = L"4";
    auto m = std::make_shared<_IMTroopMember>();
    m->id = 31;
    m->groupId = 5;
    m->userId = 8;
    m->nick = L"n'ck";
    m->role = 2;
    memberHead->members->push_back(m);
    members.setMembers(memberHead);
    flush();
    // The head names no troop itself; 5 comes from the groupId of the member. The version is given
    // as text and read back as a number.
    EXPECT_EQ(4, members.getVersion(5));

    // Another user's database: the caches start again from that database.
    signIn(kSelf + 1);
    // 0 means that no version is stored. A cache kept from the previous user would still answer 4.
    EXPECT_EQ(0, members.getVersion(5));
    // The same version 11 that was refused before is accepted here, as the new database holds
    // nothing newer.
    auto fresh = std::make_shared<_IMTroopHead>(*older);
    troops.setTroops(fresh);  // version 11 is written into the new database
    flush();
    troops.getTroops(read);
    EXPECT_EQ(L"11", read->version);

    // Back with the first user, the members must come from that user's file again, untouched by
    // what happened in between.
    signIn(kSelf);
    std::shared_ptr<_IMTroopMemberHead> readMembers;
    members.getMembers(5, readMembers);
    EXPECT_EQ(L"4", readMembers->version);
    ASSERT_EQ(1u, readMembers->members->size());
    EXPECT_EQ(L"n'ck", readMembers->members->front()->nick);
    EXPECT_EQ(2, readMembers->members->front()->role);
}

TEST_F(TablesTest, SmallPerUserTables)
{
    CYnDbLastMessage last;
    last.set(7, 1, 100);
    // The key is the id together with the type, so 120 replaces 100 while the entry of type 0
    // stays separate.
    last.set(7, 1, 120);
    last.set(7, 0, 90);
    CYnDbRefuse::instance().add(42);
    // Adding the same user twice leaves one entry.
    CYnDbRefuse::instance().add(42);
    CYnDbShareSize sizes;
    sizes.set(100, 1280, 720);
    // The second size for id 100 replaces the first, so one row with width 800 remains.
    sizes.set(100, 800, 600);
    CYnDbReplyImpl replies;
    replies.set(100, false, L"don't");
    flush();

    int got = -1;
    last.getMsgId(7, 1, [&](int id) { got = id; });
    EXPECT_EQ(120, got);
    bool called = false;
    // For a key without a row the callback is not called at all, so callers must not wait for an
    // answer.
    last.getMsgId(8, 1, [&](int) { called = true; });
    EXPECT_FALSE(called);

    std::shared_ptr<std::vector<int>> refused;
    CYnDbRefuse::instance().getAll(refused);
    EXPECT_EQ(std::vector<int>{42}, *refused);

    std::vector<SharedYnLiveShareSizeItemPtr> all;
    sizes.getAll([&](const std::vector<SharedYnLiveShareSizeItemPtr>& list) { all = list; });
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(800, all[0]->width);
    bool sizeCalled = false;
    sizes.get(101, [&](const SharedYnLiveShareSizeItemPtr&) { sizeCalled = true; });
    EXPECT_FALSE(sizeCalled);

    std::vector<SharedYnLiveCustomReplyItemPtr> texts;
    replies.getAll([&](const std::vector<SharedYnLiveCustomReplyItemPtr>& list) { texts = list; });
    // Two default replies come first and are read-only; the one added here follows and can be
    // changed.
    ASSERT_EQ(3u, texts.size());
    EXPECT_TRUE(texts[0]->readOnly);
    EXPECT_EQ(L"don't", texts[2]->text);
    EXPECT_FALSE(texts[2]->readOnly);
}

TEST_F(TablesTest, LiveItemsKeepTheirGroupAnd64BitTimes)
{
    CYnDbLiveImpl live;
    std::vector<std::shared_ptr<_YnLiveGroup>> groups;
    live.getGroups(groups);
    ASSERT_EQ(4u, groups.size());
    EXPECT_EQ(L"公共频道", groups[3]->name);
    auto item = std::make_shared<_YnLiveItem>();
    item->liveId = 11;
    item->liveName = L"Bob's class";
    // 5,000,000,000 is above 4,294,967,295, the largest 32-bit number, so a column or variable
    // that narrows it would change the value.
    item->startTime = 5000000000LL;
    item->endTime = 1700000000LL;
    // One item object is used for both groups and twice in the first list. Each group keeps its
    // own row, so emptying group 2 leaves the item in group 3.
    live.setItems(2, {item, item});
    live.setItem(3, item);
    flush();
    live.removeGroupItems(2);
    flush();
    std::vector<std::shared_ptr<_YnLiveItem>> items;
    live.getItems(3, items);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(L"Bob's class", items[0]->liveName);
    EXPECT_EQ(5000000000LL, items[0]->startTime);
    // The group is read from the row; the item given to setItem() never had it set by this case.
    EXPECT_EQ(3, items[0]->groupId);
    EXPECT_FALSE(live.existsItem(11, 2));
    EXPECT_TRUE(live.existsItem(11, 3));
}

TEST_F(TablesTest, RecentTroopsRoundTrip)
{
    auto& table = CYnDbContactTroopImpl::instance();
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 70;
    troop->name = L"Ann's troop";
    troop->courseId = 3;
    troop->createTime = 123456;
    table.setItem(-4, troop);
    // Written twice, yet the list must hold the troop once.
    table.setItem(-4, troop);
    flush();
    EXPECT_TRUE(table.exists(70, -4));
    std::shared_ptr<std::vector<std::shared_ptr<_IMTroop>>> list;
    table.getItems(list);
    ASSERT_EQ(1u, list->size());
    EXPECT_EQ(L"Ann's troop", list->front()->name);
    EXPECT_EQ(123456, list->front()->createTime);
    table.removeItem(70);
    flush();
    // Starts from a null pointer, to show that getItems() supplies a list even when there are no
    // rows, so callers may use it without a check.
    list.reset();
    table.getItems(list);
    EXPECT_TRUE(list->empty());
}

}  // namespace
