// The live API's readers on large replies, through the dispatcher's entry
// (makeHttpRecord + parseHttpResult: parse, read, records), against the
// anchor: jsoncpp's parse of the same bytes in the same run, with the same
// parser and settings as the row's reader (Json::CharReaderBuilder, stack
// limit 64; the live rows also without comments):
//   row 10  a noble ranking of 5,000 users
//   row 39  a page of 10,000 course students
//   row 4   a list of 1,000 courses
// The sides run in interleaved rounds (the order turning round by round),
// each after the same neutral step (another reply's parse, its freed
// memory merged by the allocator before the side starts), never after
// itself; the rates are each side's fastest round, in MB/s of reply text,
// and the ratio is the median of the rounds' own reader/anchor ratios.
// Target: the readers add under 30% to the plain parse (ratio <= 1.30);
// exits 2 when it is missed.
//
//   ./build/bench/bench_live_replies [rounds]
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnImApiReply.h"
#include "YnLiveReply.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string nobleList(int users)
{
    Json::Value root;
    root["status"] = 200;
    root["message"] = "";
    Json::Value& items = root["data"]["_items"];
    for (int i = 0; i < users; ++i) {
        Json::Value u;
        u["avatar_url"] = "http://127.0.0.1:8080/img/avatar/" + std::to_string(10000 + i) + ".png";
        u["rank"] = i + 1;
        u["user_id"] = 10000 + i;
        u["username"] = "学生" + std::to_string(i);
        u["value"] = 100000 - i;
        items.append(u);
    }
    root["data"]["user"]["rank"] = 42;
    root["data"]["user"]["value"] = 99958;
    return Json::FastWriter().write(root);
}

std::string courseStudents(int members)
{
    Json::Value root;
    root["status"] = 0;
    root["messages"] = "";
    Json::Value& data = root["data"];
    for (int i = 0; i < members; ++i) {
        Json::Value m;
        m["userId"] = 20000 + i;
        m["username"] = "member" + std::to_string(i);
        m["createTime"] = 1700000000 + i;
        data.append(m);
    }
    return Json::FastWriter().write(root);
}

std::string courseList(int courses)
{
    Json::Value root(Json::arrayValue);
    for (int i = 0; i < courses; ++i) {
        Json::Value c;
        c["id"] = 3000 + i;
        c["status"] = 0;
        c["course_type"] = "L";
        c["play_status"] = 1;
        c["sort"] = i;
        c["category_id"] = 7;
        c["live_schedule_id"] = 90 + i;
        c["living_status"] = i % 2;
        c["name"] = "直播课程 " + std::to_string(i);
        c["image_url"] = "http://127.0.0.1:8080/img/pic/course-" + std::to_string(i) + ".png";
        c["teacher_name"] = "Bob Li";
        c["start_time"] = 1700000000 + i * 3600;
        c["end_time"] = 1700003600 + i * 3600;
        root.append(c);
    }
    return Json::FastWriter().write(root);
}

// The CPU time of this thread: the work is one thread's, and on a shared
// machine the time it spends off the CPU is the other loads', not its own.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double seconds(const std::function<void()>& run)
{
    const double start = threadSeconds();
    run();
    return threadSeconds() - start;
}

}  // namespace

// glibc keeps freed small blocks in its fast lists and merges them only
// at the next request of 1 KiB or more. The neutral step's parse frees
// thousands of them; a side that then asks for a larger block (a reader's
// list of 1,000 entries) would pay, inside its own timing, for merging what
// the neutral step freed, where a side that never does (the plain parse)
// would not. So the neutral step ends by asking for one such block itself.
static void settleHeap()
{
    void* volatile block = std::malloc(16 * 1024);
    std::free(block);
}

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    ynInstallLiveReplyReaders();
    ynInstallImApiReplyReaders();

    struct Case
    {
        const char* name;
        int row;
        std::string text;
        bool collectComments;  // as the row's reader builds its parser
    } cases[] = {
        {"row 10, 5,000 ranked users", eHttpApiNewNobleList, nobleList(5000), false},
        {"row 39, 10,000 members", eHttpApiLiveCourseStudent, courseStudents(10000), true},
        {"row 4, 1,000 courses", eHttpApiLiveList, courseList(1000), false},
    };

    bool missed = false;
    std::printf("%-30s %10s %12s %12s %12s %8s\n", "reply", "bytes", "anchor MB/s", "entry MB/s",
                "reader MB/s", "ratio");
    for (const Case& c : cases) {
        int code = -1;
        auto runReader = [&] {
            std::shared_ptr<_YnBase> record = makeHttpRecord(c.row);
            code = parseHttpResult(record, c.text, c.row);
        };
        // The same parser, built per reply as the readers build theirs.
        auto runAnchor = [&] {
            Json::CharReaderBuilder builder;
            builder["stackLimit"] = 64;
            if (!c.collectComments) builder["collectComments"] = false;
            std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
            Json::Value root;
            std::string errors;
            parser->parse(c.text.data(), c.text.data() + c.text.size(), &root, &errors);
        };
        // The parse entry's own parse, without a reader: what the readers
        // add beyond it is the rest of the ratio.
        auto runEntry = [&] { parseJsonReply(c.text, [](const Json::Value&) { return 0; }); };
        // Before each side, the same neutral step: the parse of another
        // reply, dropped. A side never follows itself (as the last of one
        // round and the first of the next would), so none finds the heap
        // and the caches as its own run left them; each finds them as the
        // neutral step left them. The sides' order turns round by round.
        // The rates are the fastest round of each (on a shared machine the
        // other loads only ever add time). The ratio is the median of the
        // rounds' own ratios: the sides of a round run close together, so
        // a slow stretch of the machine (another load, a busy core) weighs
        // on both alike, where the fastest of each side may come from
        // different stretches.
        const std::string& other = cases[(&c - cases + 1) % (sizeof cases / sizeof cases[0])].text;
        auto neutral = [&] {
            {
                Json::CharReaderBuilder builder;
                std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
                Json::Value root;
                std::string errors;
                parser->parse(other.data(), other.data() + other.size(), &root, &errors);
            }
            settleHeap();
        };
        auto after = [&](const std::function<void()>& side) {
            neutral();
            return seconds(side);
        };
        double reader = 1e9, anchor = 1e9, entry = 1e9;
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            double a = 0, e = 0, d = 0;
            if (r % 2 == 0) {
                a = after(runAnchor);
                e = after(runEntry);
                d = after(runReader);
            } else {
                d = after(runReader);
                e = after(runEntry);
                a = after(runAnchor);
            }
            anchor = std::min(anchor, a);
            entry = std::min(entry, e);
            reader = std::min(reader, d);
            ratios.push_back(d / a);
        }
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        const double ratio = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        const double mb = c.text.size() / 1e6;
        std::printf("%-30s %10zu %12.1f %12.1f %12.1f %8.2f%s\n", c.name, c.text.size(), mb / anchor,
                    mb / entry, mb / reader, ratio, code == 0 ? "" : "  (reader failed)");
        if (ratio > 1.30 || code != 0) missed = true;
    }
    std::printf("target: ratio <= 1.30 %s\n", missed ? "MISSED" : "met");
    return missed ? 2 : 0;
}
