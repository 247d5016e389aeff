#include <benchmark/benchmark.h>
#include <mycpp/myDeque.h>
#include <mycpp/mySerialize.h>
#include <mycpp/myString.h>

#include <atomic>
#include <thread>

// One SQL statement as the table layer builds them.
static void BM_FormatStatement(benchmark::State& state)
{
    for (auto _ : state) {
        std::wstring s =
            mycpp::myString::format(L"insert into ynImg(url,hash,path,ts) values('%ls',%d,'%ls',%lld)",
                                    L"http://127.0.0.1/pic/avatar.png", 12345,
                                    L"/home/u/Documents/LiveClass File/1/image/a.png", 1704124800LL);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatStatement);

// One log line composed in the 1024-byte buffer.
static void BM_SerializeLine(benchmark::State& state)
{
    mycpp::mySerialize s;
    for (auto _ : state) {
        s.clear();
        s << "[2024-01-02 00:00:00.123]" << ' ' << "ERROR" << ' ' << "live\\YnLiveChatImpl" << ':' << 123
          << ' ' << "socket closed, reconnecting";
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_SerializeLine);

namespace {

class Counter : public mycpp::myDequeThread<int>
{
public:
    ~Counter() override { stop(); }
    std::atomic<long> seen{0};

protected:
    void onData(int&) override { seen.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace

// Items per second through a worker, one producer pushing as fast as it can.
// Each iteration ends when the worker has taken every item pushed so far, so
// the time counts the items handled, not only the items queued.
static void BM_QueueThroughput(benchmark::State& state)
{
    constexpr int kBatch = 10000;
    Counter worker;
    worker.start();
    long pushed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) worker.push(i);
        pushed += kBatch;
        while (worker.seen.load() < pushed) std::this_thread::yield();
    }
    worker.stop();
    state.SetItemsProcessed(pushed);
}
BENCHMARK(BM_QueueThroughput)->UseRealTime();

BENCHMARK_MAIN();
