// The room chat's relay for bench_live_room: an Engine.IO 4 / Socket.IO 5
// server over WebSockets speaking the chat namespace's road as far as the
// room's receivers use it, and never the limit (a reading and a writing
// thread per connection; a text is framed once and queued to every room
// member). Nobody is checked: it serves a benchmark on loopback only.
//   "login"              -> "logined" [entry] {allowHandsUp: false}, the
//                           others "online" [entry]
//   "get online users"   -> "online" [every entry]
//   an acknowledged event -> its acknowledgement with null
// A line "say <text>" on its standard input sends the text as the room's
// teacher (bob, 10002) to every connection that logged in, as a "message"
// [{type "C", date, content}] like the stand-in's. "cpu" prints the CPU
// seconds it used so far. Prints "listening <port>" and ends when its
// standard input closes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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
    std::atomic<bool> loggedIn{false};
    int userId = 0;

    void send(const std::string& frames)
    {
        std::lock_guard<std::mutex> guard(lock);
        const bool idle = out.empty();
        out += frames;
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
            }
            if (!lcbench::writeAll(fd, batch)) return;
            batch.clear();
        }
    }
};

std::mutex g_roomLock;
std::set<std::shared_ptr<Connection>> g_room;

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

void say(const std::string& text)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    toRoom(frame("42/chat,[\"message\",[{\"type\":\"C\",\"date\":" + std::to_string(ms) +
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
    // The server pings rarely: a run is over long before a client misses one.
    self->send(frame("0{\"sid\":\"relay\",\"upgrades\":[],\"pingInterval\":300000,\"pingTimeout\":60000,"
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

void onLine(const std::string& line)
{
    if (line.rfind("say ", 0) == 0) {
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
    return lcbench::serveLoopback(serve, 1024, onLine);
}
