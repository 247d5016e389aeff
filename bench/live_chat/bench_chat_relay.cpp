// The room chat's relay for bench_live_room: an Engine.IO 4 / Socket.IO 5
// server over WebSockets speaking the chat namespace's road as far as the
// room's receivers use it, and never the limit (a reading and a writing
// thread per connection; a text is framed once and written to the room by
// eight sending threads, each to its share of the members, where the socket
// takes it, else queued for the member's writer). Nobody is checked: it serves a benchmark on
// loopback only.
//   "login"              -> "logined" [entry] {allowHandsUp: false}, the
//                           others "online" [entry]
//   "get online users"   -> "online" [every entry]
//   an acknowledged event -> its acknowledgement with null
// A line "say <text>" on its standard input sends the text as the room's
// teacher (bob, 10002) to every connection that logged in, as a "message"
// [{type "C", date, content}] like the stand-in's; "pace <count> <per tick>
// <tick ms>" has a thread of its own send numbered, stamped texts at that
// pace (see pace()). "cpu" prints the CPU
// seconds it used so far. Prints "listening <port>" and ends when its
// standard input closes.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

namespace {

// One connection: its queue of frames, written by a thread of its own.
struct Connection
{
    int fd = -1;
    std::mutex lock;
    std::condition_variable wake;
    std::string out;
    bool closed = false;
    bool writing = false;  // the writer has a batch in hand
    std::atomic<bool> loggedIn{false};
    int userId = 0;
    int shard = 0;

    // Written at once where the socket takes it (no thread hop); what it
    // does not take waits for the connection's writer.
    void send(const std::string& frames)
    {
        std::lock_guard<std::mutex> guard(lock);
        size_t done = 0;
        if (out.empty() && !writing) {
            const ssize_t n = ::send(fd, frames.data(), frames.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) done = size_t(n);
            if (done == frames.size()) return;
        }
        const bool idle = out.empty();
        out.append(frames, done, std::string::npos);
        if (idle) wake.notify_one();
    }
    void writer()
    {
        std::string batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return closed || !out.empty(); });
                if (out.empty()) return;
                batch.swap(out);
                writing = true;
            }
            const bool written = lcbench::writeAll(fd, batch);
            batch.clear();
            std::lock_guard<std::mutex> guard(lock);
            writing = false;
            if (!written) return;
        }
    }
};

std::mutex g_roomLock;
std::set<std::shared_ptr<Connection>> g_room;

// The teacher's texts go out through several sending threads, each to its
// share of the room, so that no one thread writes to every member.
constexpr int kShards = 8;
struct Shard
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<const std::string>> queue;
};
Shard g_shards[kShards];
std::atomic<int> g_nextShard{0};

void shardLoop(int k)
{
    Shard& shard = g_shards[k];
    std::vector<std::shared_ptr<Connection>> members;
    for (;;) {
        std::shared_ptr<const std::string> frames;
        {
            std::unique_lock<std::mutex> guard(shard.lock);
            shard.wake.wait(guard, [&] { return !shard.queue.empty(); });
            frames = std::move(shard.queue.front());
            shard.queue.pop_front();
        }
        members.clear();
        {
            std::lock_guard<std::mutex> guard(g_roomLock);
            for (const auto& c : g_room)
                if (c->shard == k && c->loggedIn) members.push_back(c);
        }
        for (const auto& c : members) c->send(*frames);
    }
}

std::string frame(const std::string& packet)
{
    std::string out;
    lcbench::ws::textFrame(out, packet);
    return out;
}

// The user of a connection: "uid" in the cookie, else the session's demo
// student.
int userOf(const std::string& request)
{
    const size_t at = request.find("uid=");
    return at == std::string::npos ? 10001 : std::atoi(request.c_str() + at + 4);
}

std::string entryOf(int id)
{
    const std::string n = std::to_string(id);
    return "{\"id\":" + n + ",\"username\":\"u" + n + "\",\"nickname\":\"u" + n +
           "\",\"avatar\":\"\",\"role\":\"\",\"roles\":[],\"iid\":0,\"lid\":0,\"iname\":\"\",\"leng\":0,"
           "\"admin\":false,\"assistant\":false,\"fanMedal\":\"\",\"fanMedalLevel\":0,\"handsUp\":false,"
           "\"speaking\":false,\"forbid\":false,\"control\":false}";
}

void toRoom(const std::string& frames, const Connection* except = nullptr)
{
    std::lock_guard<std::mutex> guard(g_roomLock);
    for (const auto& c : g_room)
        if (c->loggedIn && c.get() != except) c->send(frames);
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    }
    return out;
}

void toShards(std::string frames)
{
    const auto shared = std::make_shared<const std::string>(std::move(frames));
    for (Shard& shard : g_shards) {
        {
            std::lock_guard<std::mutex> guard(shard.lock);
            shard.queue.push_back(shared);
        }
        shard.wake.notify_one();
    }
}

void say(const std::string& text)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    toShards(frame("42/chat,[\"message\",[{\"type\":\"C\",\"date\":" + std::to_string(ms) +
                   ",\"content\":{\"id\":\"10002\",\"userId\":\"10002\",\"name\":\"小波\",\"role\":\"老师\","
                   "\"identity\":\"teacher\",\"fanMedal\":\"\",\"fanMedalLevel\":0,\"message\":\"" +
                   escaped(text) + "\"}}]]"));
}

void serve(int fd)
{
    std::string in;
    std::string request;
    if (!lcbench::ws::accept(fd, in, &request)) return void(close(fd));
    auto self = std::make_shared<Connection>();
    self->fd = fd;
    self->userId = userOf(request);
    self->shard = g_nextShard++ % kShards;
    // The server pings rarely: a run is over long before a client misses one.
    self->send(
        frame("0{\"sid\":\"relay\",\"upgrades\":[],\"pingInterval\":300000,\"pingTimeout\":60000,"
              "\"maxPayload\":100000000}"));
    std::thread writer([self] { self->writer(); });
    {
        std::lock_guard<std::mutex> guard(g_roomLock);
        g_room.insert(self);
    }
    std::string text;
    int opcode = 0;
    while (lcbench::ws::readFrame(fd, in, text, opcode)) {
        if (opcode != 1 || text.empty()) continue;
        if (text.rfind("40", 0) == 0) {
            self->send(frame("40/chat,{\"sid\":\"relay-chat\"}"));
            continue;
        }
        if (text.rfind("42", 0) != 0) continue;  // a pong
        // 42/chat,<ack id>["name",...]
        size_t p = 2;
        if (p < text.size() && text[p] == '/') {
            const size_t comma = text.find(',', p);
            if (comma == std::string::npos) continue;
            p = comma + 1;
        }
        const size_t ackAt = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
        const std::string ack = text.substr(ackAt, p - ackAt);
        const std::string body = text.substr(p);
        if (body.rfind("[\"login\"", 0) == 0) {
            const std::string entry = entryOf(self->userId);
            self->send(frame("42/chat,[\"logined\",[" + entry + "],{\"allowHandsUp\":false}]"));
            self->loggedIn = true;
            toRoom(frame("42/chat,[\"online\",[" + entry + "]]"), self.get());
        } else if (body.rfind("[\"get online users\"", 0) == 0) {
            std::string list;
            {
                std::lock_guard<std::mutex> guard(g_roomLock);
                std::set<int> seen;
                for (const auto& c : g_room)
                    if (c->loggedIn && seen.insert(c->userId).second)
                        list += (list.empty() ? "" : ",") + entryOf(c->userId);
            }
            self->send(frame("42/chat,[\"online\",[" + list + "]]"));
        }
        if (!ack.empty()) self->send(frame("43/chat," + ack + "[null]"));
    }
    {
        std::lock_guard<std::mutex> guard(g_roomLock);
        g_room.erase(self);
    }
    {
        std::lock_guard<std::mutex> guard(self->lock);
        self->closed = true;
        self->wake.notify_one();
    }
    writer.join();
    close(fd);
}

// The teacher at a steady pace of its own: `count` texts "<n>:<ns>", `perTick`
// of them every `tickMs`, each stamped with CLOCK_MONOTONIC as it is framed.
// Prints "paced <ns of the first> <ns of the last>" when all are out.
void pace(int count, int perTick, int tickMs)
{
    std::thread([count, perTick, tickMs] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        auto now = [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
        };
        long long first = 0, last = 0;
        for (int sent = 0; sent < count;) {
            for (int k = 0; k < perTick && sent < count; ++k, ++sent) {
                last = now();
                if (first == 0) first = last;
                say(std::to_string(sent) + ":" + std::to_string(last));
            }
            next.tv_nsec += long(tickMs) * 1000000L;
            while (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        std::printf("paced %lld %lld\n", first, last);
        std::fflush(stdout);
    }).detach();
}

void onLine(const std::string& line)
{
    if (line.rfind("pace ", 0) == 0) {
        int count = 0, perTick = 0, tickMs = 0;
        if (std::sscanf(line.c_str() + 5, "%d %d %d", &count, &perTick, &tickMs) == 3 && count > 0 &&
            perTick > 0 && tickMs > 0)
            pace(count, perTick, tickMs);
    } else if (line.rfind("say ", 0) == 0) {
        say(line.substr(4));
    } else if (line == "cpu") {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        std::printf("cpu %.6f\n", double(ts.tv_sec) + double(ts.tv_nsec) / 1e9);
        std::fflush(stdout);
    }
}

}  // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);  // a receiver that left ends its connection, not the relay
    // Never the limit on a busy machine either: its threads (which inherit
    // this) go before the receivers' when the cores are short. Without the
    // right to it the relay runs at the normal priority and says so.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        std::fprintf(stderr, "bench_chat_relay: runs at the normal priority (%s)\n", std::strerror(errno));
    for (int k = 0; k < kShards; ++k) std::thread(shardLoop, k).detach();
    return lcbench::serveLoopback(serve, 1024, onLine);
}
