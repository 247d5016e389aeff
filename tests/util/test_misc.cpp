/*
 * Exercises four small utilities: a fixed-size text builder, a re-entrant lock, a singleton base
 * and a set of static system queries. Most tests stand alone, but the singleton test depends on
 * work done before main: a registered test environment sets g_mainStarted when the test run
 * begins, and the Manager constructor reads that flag to record when it was built. The lock test
 * first checks ownership in a fixed order and then lets two threads compete.
 */
#include <gtest/gtest.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myLock.h>
#include <mycpp/mySerialize.h>
#include <mycpp/singleton.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>

using mycpp::mySerialize;

TEST(MySerialize, AppendsTextCharactersAndNumbers)
{
    mySerialize s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_STREQ(s.c_str(), "");
    s << "level " << 'E' << ' ' << -42 << " " << static_cast<const char*>(nullptr) << "end";
    EXPECT_EQ(s.str(), "level E -42 end");
    EXPECT_EQ(s.size(), std::strlen(s.data()));
    s.clear();
    s << 7;
    EXPECT_EQ(s.str(), "7");
}

TEST(MySerialize, OverflowKeepsTheFirst1023BytesAndANul)
{
    // In each row the second text meets a buffer with too little room, or the first has already
    // overflowed it. With {1022, 2} one 'b' fits and the other is lost; with {1024, 0} the first
    // append alone overflows and the empty one must not reset full().
    struct Case
    {
        std::size_t first;   // text appended before the overflowing one
        std::size_t second;  // the text that does not fit
    } cases[] = {{0, 2000}, {1000, 100}, {1023, 1}, {1022, 2}, {1024, 0}};
    for (const Case& c : cases) {
        mySerialize s;
        const std::string a(c.first, 'a');
        const std::string b(c.second, 'b');
        s << a.c_str() << b.c_str();
        ASSERT_TRUE(s.full()) << c.first << "+" << c.second;
        EXPECT_EQ(s.size(), 1023u);
        EXPECT_EQ(s.data()[1023], '\0');
        EXPECT_EQ(s.str(), (a + b).substr(0, 1023));
        s << "more" << 'x' << 123;  // takes nothing more
        EXPECT_EQ(s.str(), (a + b).substr(0, 1023));
    }
    // Exactly 1023 characters fit, so full() stays false: it reports lost text, not a buffer that
    // has reached its end.
    mySerialize exact;
    exact << std::string(1023, 'c').c_str();
    EXPECT_FALSE(exact.full());
    EXPECT_EQ(exact.size(), 1023u);
    exact.clear();
    EXPECT_EQ(exact.size(), 0u);
    exact << "again";
    EXPECT_EQ(exact.str(), "again");
}

TEST(MyLock, IsReEntrantAndExcludesOtherThreads)
{
    mycpp::myLock lock;
    lock.lock();
    {
        mycpp::myAutoLock again(lock);  // same thread: no deadlock
    }
    // Starts as true so that the false checked below can only come from try_lock. The attempt
    // needs another thread, because the owner could simply enter again.
    std::atomic<bool> otherGotIt{true};
    std::thread other([&] { otherGotIt = lock.try_lock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);  // still held once
    lock.unlock();

    // A plain long on purpose: if the lock let both threads in, increments could be lost and the
    // total would miss 2 * 20000.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            mycpp::myAutoLock guard(lock);
            mycpp::myAutoLock nested(lock);
            ++counter;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 40000);
}

namespace {

bool g_mainStarted = false;

struct MainMarker : ::testing::Environment
{
    // Runs from RUN_ALL_TESTS, so the flag is still false during static initialisation.
    void SetUp() override { g_mainStarted = true; }
};
// The variable exists for its initialiser, which registers the environment before main. GoogleTest
// takes ownership of the object and deletes it.
const auto* g_marker = ::testing::AddGlobalTestEnvironment(new MainMarker);

class Manager : public mycpp::singleton<Manager>
{
public:
    Manager()
    {
        ++constructions;
        builtBeforeMain = !g_mainStarted;
    }
    static int constructions;
    static bool builtBeforeMain;
    int value = 0;
};
// Both statics have constant initialisers, so they are set before any constructor runs and cannot
// overwrite what an early Manager recorded.
int Manager::constructions = 0;
bool Manager::builtBeforeMain = false;

}  // namespace

TEST(Singleton, OneInstanceBuiltDuringStaticInitialisation)
{
    Manager& a = Manager::instance();
    a.value = 5;
    EXPECT_EQ(&a, &Manager::instance());
    EXPECT_EQ(Manager::instance().value, 5);
    EXPECT_EQ(Manager::constructions, 1);
    EXPECT_TRUE(Manager::builtBeforeMain);
}

TEST(MyGlobal, GuidsInBothFormsAreNewEveryTime)
{
    const std::wregex dashed(L"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const std::wregex compact(L"^[0-9A-F]{32}$");
    std::set<std::wstring> seen;
    for (int i = 0; i < 500; ++i) {
        const std::wstring a = mycpp::myGlobal::getGuid(false);
        const std::wstring b = mycpp::myGlobal::getGuid(true);
        EXPECT_TRUE(std::regex_match(a, dashed));
        EXPECT_TRUE(std::regex_match(b, compact));
        seen.insert(a);
        seen.insert(b);
    }
    // The set drops duplicates, so 500 rounds of two texts reach 1000 only if no text repeats.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(MyGlobal, VersionTexts)
{
    EXPECT_EQ(mycpp::myGlobal::getProductVersion(L""), std::wstring(LC_TEST_PROJECT_VERSION_W));
    EXPECT_EQ(mycpp::myGlobal::getProductVersion(L"/proc/self/exe"), std::wstring(LC_TEST_PROJECT_VERSION_W));
    EXPECT_EQ(mycpp::myGlobal::getProductVersion(L"/no/such/program"), L"");
    const std::wstring os = mycpp::myGlobal::getWindowVersion();
    // rfind with position 0 tests the prefix alone. "Linux " has 6 characters, so a longer text
    // must carry something after it.
    EXPECT_EQ(os.rfind(L"Linux ", 0), 0u);
    EXPECT_GT(os.size(), 6u);
}
