// The cost of the request manager over raw libcurl.
//
// Both sides send the member-view request (GET with the session cookie and
// the user agent) to the stand-in service on loopback, on as many threads as
// the manager has workers (one per processor):
//   manager  requests queued through CYnHttpMgr, each new one from the
//            previous one's callback (1 or 2 in flight per worker); the
//            reply is also read (JSON) as the dispatcher does.
//   raw      the same number of threads, each with its own easy handle,
//            performing the same request back to back.
// BM_SideBySide runs both in every iteration. Counters: requests per second
// and mean latency of one request (from request() to its callback, or around
// curl_easy_perform) of each side, and the manager's extra time in percent.
//
// The managers are built before main and keep their files in the Documents
// folder, so the program first runs itself again with HOME in a temporary
// folder.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "YnHttpMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequestsPerIteration = 2000;
lctest::ServiceProcess* g_service = nullptr;
const std::wstring kToken = L"0123456789abcdef0123456789abcdef";
const std::wstring kUserAgent = L"LiveClass/3.0 (Windows; bench) DeroVovero/3.2.0";

int workerCount()
{
    return static_cast<int>(CYnHttpMgr::instance().queueLengths().size());
}

struct Batch
{
    double seconds = 0;
    double latencyUs = 0;  // mean of one request
    long long failed = 0;
};

// kRequestsPerIteration member-view requests through the manager, keeping
// inFlight of them queued or running at any time.
Batch managerBatch(int inFlight)
{
    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    std::mutex lock;
    std::condition_variable done;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<long long> latencyNs{0};
    std::atomic<long long> failed{0};
    std::function<void()> issue;
    issue = [&] {
        if (started.fetch_add(1) >= kRequestsPerIteration) return;
        const auto t0 = Clock::now();
        mgr.request(eHttpApiMemberView, L"id=10001", 0, false, true,
                    [&, t0](const std::shared_ptr<_YnHttpResult>& r) {
                        latencyNs +=
                            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
                        // Code 1: the reply was read as JSON; no user reader is plugged in here.
                        if (r->code != 1) ++failed;
                        issue();
                        if (finished.fetch_add(1) + 1 == kRequestsPerIteration) {
                            std::lock_guard<std::mutex> guard(lock);
                            done.notify_one();
                        }
                    });
    };
    const auto t0 = Clock::now();
    for (int i = 0; i < inFlight; ++i) issue();
    {
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [&] { return finished.load() == kRequestsPerIteration; });
    }
    Batch b;
    b.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    b.latencyUs = latencyNs.load() / 1e3 / kRequestsPerIteration;
    b.failed = failed.load();
    return b;
}

size_t discard(char*, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(size * count, '\0');
    return size * count;
}

// The same requests on `threads` threads, each with its own easy handle.
Batch rawBatch(std::vector<CURL*>& handles)
{
    const std::string url = g_service->httpUrl().toStdString() + "/v2/member/view?id=10001";
    const std::string cookie = "__ynkn__=" + std::string(kToken.begin(), kToken.end());
    const std::string agent(kUserAgent.begin(), kUserAgent.end());
    std::atomic<int> next{0};
    std::atomic<long long> latencyNs{0};
    std::atomic<long long> failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (CURL* h : handles) {
        pool.emplace_back([&, h] {
            std::string body;
            while (next.fetch_add(1) < kRequestsPerIteration) {
                body.clear();
                const auto t0 = Clock::now();
                // The same settings the library gives every request.
                curl_easy_reset(h);
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
                curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
                curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
                curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
                if (curl_easy_perform(h) != CURLE_OK) ++failed;
                latencyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
            }
        });
    }
    for (auto& th : pool) th.join();
    Batch b;
    b.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    b.latencyUs = latencyNs.load() / 1e3 / kRequestsPerIteration;
    b.failed = failed.load();
    return b;
}

// Each iteration runs one raw batch and one manager batch back to back, so
// both see the same machine load; the counters compare them.
// Argument: requests in flight per worker on the manager's side.
void BM_SideBySide(benchmark::State& state)
{
    const int threads = workerCount();
    const int inFlight = static_cast<int>(state.range(0)) * threads;
    std::vector<CURL*> handles(threads);
    for (auto& h : handles) h = curl_easy_init();
    Batch raw, mgr;
    for (auto _ : state) {
        const Batch r = rawBatch(handles);
        const Batch m = managerBatch(inFlight);
        raw.seconds += r.seconds;
        raw.latencyUs += r.latencyUs;
        raw.failed += r.failed;
        mgr.seconds += m.seconds;
        mgr.latencyUs += m.latencyUs;
        mgr.failed += m.failed;
    }
    for (auto& h : handles) curl_easy_cleanup(h);
    const double n = double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRequestsPerIteration * 2);
    state.counters["threads"] = threads;
    state.counters["raw_req_per_s"] = n * kRequestsPerIteration / raw.seconds;
    state.counters["mgr_req_per_s"] = n * kRequestsPerIteration / mgr.seconds;
    state.counters["raw_latency_us"] = raw.latencyUs / n;
    state.counters["mgr_latency_us"] = mgr.latencyUs / n;
    state.counters["mgr_cost_pct"] = (mgr.seconds / raw.seconds - 1.0) * 100.0;
    state.counters["failed"] = double(raw.failed + mgr.failed);
}

BENCHMARK(BM_SideBySide)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("LC_BENCH_HTTP_CHILD")) {
        QTemporaryDir home;
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("LC_BENCH_HTTP_CHILD", "1", 1);
        pid_t pid = fork();
        if (pid == 0) {
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }

    lctest::ServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "stand-in service: %s\n", service.errorString().toStdString().c_str());
        return 1;
    }
    g_service = &service;
    CYnHttpMgr& mgr = CYnHttpMgr::instance();
    mgr.urls().setLoopbackPort(service.port());
    mgr.setTest(true);
    mgr.setUserAgent(kUserAgent);
    mgr.setCookie(kToken);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
