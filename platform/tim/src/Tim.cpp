// The IM SDK stand-in: one session per process, a callback thread that
// answers every request once, after the call, and a small log file.
#include "imcore/tim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "CallbackThread.h"
#include "UserSig.h"
#include "imcore/tim_test.h"

namespace imcore {

namespace {

// One scripted answer. A count of -1 stays until it is removed; a positive count is the number of
// calls it still applies to.
struct Answer
{
    int code = 0;
    int count = 0;
};

// The session and the settings, under one lock.
struct State
{
    // Guards the fields below against the calling threads and the callback thread. The mutex is
    // not recursive, so the posted tasks release it before they run a user callback, which may
    // then call the managers again.
    std::mutex lock;
    int logLevel = 1;
    bool logPrint = false;
    std::string path;
    // -1 while no log file is open; the next line that passes the level opens it.
    int fd = -1;
    bool initialised = false;
    std::string user;
    std::map<uint64_t, std::string> channels;  // running pushes and the user who started each
    std::map<std::string, Answer> answers;
    std::map<std::string, int> delays;
    bool hasPushReply = false;
    TIMStreamRsp pushReply;
    std::vector<std::string> calls;
    std::mt19937_64 random{std::random_device{}()};
    standin::CallbackThread worker{"tim-callback"};  // last: stopped before the rest goes
};

State& state()
{
    // Never destroyed: a callback may still be running while static
    // objects go at exit.
    static State* s = new State();
    return *s;
}

// The caller holds the lock. The list keeps the latest 256 entries: the oldest is dropped before
// the 257th is added.
void record(State& s, const std::string& call)
{
    if (s.calls.size() >= 256) s.calls.erase(s.calls.begin());
    s.calls.push_back(call);
}

// Uses up one scripted answer and returns true if there was one; *code is untouched otherwise.
// With count 2 the first call leaves 1 and the second erases the entry but still gets the code,
// which is why the code is read before the erase. A count of -1 skips the decrement and stays.
bool scripted(State& s, const std::string& call, int* code)
{
    auto it = s.answers.find(call);
    if (it == s.answers.end()) return false;
    *code = it->second.code;
    if (it->second.count > 0 && --it->second.count == 0) s.answers.erase(it);
    return true;
}

// Milliseconds before the answer: 5 unless setDelay() named this call.
int delayOf(State& s, const std::string& call)
{
    auto it = s.delays.find(call);
    return it == s.delays.end() ? 5 : it->second;
}

// One log line at a level (1 error, 2 warning, 3 notice). Never a signature.
void logLine(State& s, int level, const std::string& text)
{
    // A higher number is less urgent: at the default level 1 errors pass, while warnings (2) and
    // notices (3) are dropped.
    if (level > s.logLevel) return;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &tm);
    const char* tag = level == 1 ? "E" : level == 2 ? "W" : "N";
    const std::string line = std::string(stamp) + " [" + tag + "] " + text + "\n";
    // The file is opened late, by the first line after a path is set, and the day in its name is
    // the day of that line. If opening fails, fd stays -1 and the next line tries again.
    if (s.fd < 0 && !s.path.empty()) {
        char day[16];
        std::strftime(day, sizeof(day), "%Y%m%d", &tm);
        const std::string file = s.path + "/imsdk_" + day + ".log";
        s.fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (s.fd >= 0) {
        ssize_t n = ::write(s.fd, line.data(), line.size());
        (void)n;
    }
    if (s.logPrint) std::fputs(("imsdk " + line).c_str(), stderr);
}

// Fixed width, filled from the right with the lowest four bits first: hex(0x1F, 4) gives "001f".
// Bits beyond the width are dropped.
std::string hex(uint64_t v, int digits)
{
    static const char k[] = "0123456789abcdef";
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = k[v & 0xF];
    return out;
}

int64_t nowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------

TIMManager& TIMManager::get()
{
    static TIMManager* m = new TIMManager();
    state();
    return *m;
}

void TIMManager::set_log_level(int level)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.logLevel = level;
}

void TIMManager::set_log_print(bool print)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.logPrint = print;
}

void TIMManager::set_path(const std::string& path)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Setting the same folder again keeps the open file. A new folder closes it, and the next log
    // line opens one there.
    if (path == s.path) return;
    s.path = path;
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

void TIMManager::set_env(int env)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "set_env " + std::to_string(env));
}

void TIMManager::set_mode(int mode)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "set_mode " + std::to_string(mode));
}

int TIMManager::Init()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "Init");
    s.initialised = true;
    logLine(s, 3, "init");
    return TIM_OK;
}

void TIMManager::Uninit()
{
    State& s = state();
    // Comes before the lock is taken: the posted tasks lock the state themselves, so waiting here
    // for a running one with the lock held would block both threads for good.
    s.worker.reset();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "Uninit");
    s.initialised = false;
    s.user.clear();
    s.channels.clear();
}

// The outcome is decided during the call, but the user is set by the posted task, so
// GetLoginUser() gives the old value until just before OnSuccess().
void TIMManager::Login(int sdk_app_id, const TIMUser& user, const std::string& user_sig, TIMCallBack* cb)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "Login appid=" + std::to_string(sdk_app_id) + " type=" + user.account_type +
                  " app=" + user.app_id_at_3rd + " id=" + user.identifier + " stiny=" + user.stiny_id +
                  " tiny=" + std::to_string(user.tiny_id));
    // Without a callback the call is recorded and nothing else happens: no check, no login.
    if (!cb) return;
    int code = TIM_OK;
    if (!s.initialised)
        code = TIM_ERR_NOT_INITIALISED;
    else if (!s.user.empty() && s.user != user.identifier)
        code = TIM_ERR_OTHER_USER_LOGGED_IN;
    else if (std::to_string(sdk_app_id) != user.app_id_at_3rd || user.identifier.empty())
        code = TIM_ERR_INVALID_ARGUMENT;
    else
        code = sig::verify(user_sig, user.identifier, sdk_app_id, nowSeconds(), sig::key());
    // A scripted code is applied after the checks and replaces their result, so it also wins over
    // a real refusal, and that call still uses up one of its count.
    int forced = 0;
    if (scripted(s, "Login", &forced)) code = forced;
    if (code != TIM_OK)
        logLine(s, 1, "login refused: id=" + user.identifier + " code=" + std::to_string(code));
    // Copied because `user` is a reference to the caller's object, which may be gone when the task
    // runs.
    const std::string identifier = user.identifier;
    s.worker.post(delayOf(s, "Login"), [cb, code, identifier] {
        if (code == TIM_OK) {
            State& st = state();
            {
                std::lock_guard<std::mutex> g(st.lock);
                st.user = identifier;
                logLine(st, 3, "logged in: id=" + identifier);
            }
            // Called outside the inner block, so the lock is free and the callback can start a
            // push or read the login user.
            cb->OnSuccess();
        } else {
            cb->OnError(code, "login refused");
        }
    });
}

// Whether anyone is logged in is judged now; the user and the running channels are cleared later,
// by the task, just before OnSuccess(). A refused logout leaves both as they were.
void TIMManager::Logout(TIMCallBack* cb)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "Logout");
    if (!cb) return;
    int code = s.user.empty() ? TIM_ERR_NOT_LOGGED_IN : TIM_OK;
    int forced = 0;
    if (scripted(s, "Logout", &forced)) code = forced;
    s.worker.post(delayOf(s, "Logout"), [cb, code] {
        if (code == TIM_OK) {
            State& st = state();
            {
                std::lock_guard<std::mutex> g(st.lock);
                st.user.clear();
                st.channels.clear();
            }
            cb->OnSuccess();
        } else {
            cb->OnError(code, "logout refused");
        }
    });
}

std::string TIMManager::GetLoginUser()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.user;
}

TIMIntManager& TIMIntManager::get()
{
    static TIMIntManager* m = new TIMIntManager();
    state();
    return *m;
}

// The channel is registered during the call and only the answer is delayed, so a stop sent before
// OnSuccess() already finds it. The record says only whether a password was set, not what it is.
void TIMIntManager::RequestMultiVideoStreamerStart(const TIMRoomInfo& room, const TIMStreamParam& param,
                                                   TIMValueCallBack<TIMStreamRsp&>* cb)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    record(s, "StreamStart relation=" + std::to_string(room.relation_id) +
                  " room=" + std::to_string(room.room_id) + " encode=" + std::to_string(param.encode) +
                  " sdk=" + std::to_string(param.sdk_type) + " name=" + param.channel_name + " describe=" +
                  param.channel_describe + " password=" + (param.push_password.empty() ? "''" : "set") +
                  " source=" + std::to_string(param.video_source) +
                  " file=" + std::to_string(param.record_file_type) +
                  " watermark=" + std::to_string(param.watermark_id) +
                  " records=" + std::to_string(param.record_types.size()));
    // A start without a callback registers no channel and leaves scripted answers and replies
    // unused.
    if (!cb) return;
    int code = TIM_OK;
    if (s.user.empty())
        code = TIM_ERR_NOT_LOGGED_IN;
    else if (param.channel_name.empty())
        code = TIM_ERR_INVALID_ARGUMENT;
    int forced = 0;
    if (scripted(s, "StreamStart", &forced)) code = forced;
    // Shared with the task, which keeps the reply alive until the callback has returned;
    // OnSuccess() takes it by non-const reference.
    auto reply = std::make_shared<TIMStreamRsp>();
    if (code == TIM_OK) {
        // Looked at only when the start succeeds, so a refused start leaves the scripted reply for
        // the next one.
        if (s.hasPushReply) {
            *reply = s.pushReply;
            s.hasPushReply = false;
        } else {
            // Draws again on 0 or on the id of a running channel, since a repeated id would
            // overwrite the owner of that channel.
            do {
                reply->channel_id = s.random();
            } while (reply->channel_id == 0 || s.channels.count(reply->channel_id));
            reply->tape_task_id = static_cast<uint32_t>(s.random());
            // Every address carries its own publishing token.
            const std::string channel = std::to_string(reply->channel_id);
            reply->urls.push_back(
                {1, "http://127.0.0.1/live/" + channel + ".m3u8?token=" + hex(s.random(), 16), 0});
            reply->urls.push_back(
                {5, "rtmp://127.0.0.1/live/" + channel + "?token=" + hex(s.random(), 16), 0});
            reply->urls.push_back(
                {9, "http://127.0.0.1/live/" + channel + ".flv?token=" + hex(s.random(), 16), 1});
        }
        // The user of this moment becomes the owner that a later stop is checked against. A
        // scripted reply is registered under the id it brings.
        s.channels[reply->channel_id] = s.user;
    } else {
        logLine(s, 1, "push refused: code=" + std::to_string(code));
    }
    s.worker.post(delayOf(s, "StreamStart"), [cb, code, reply] {
        if (code == TIM_OK)
            cb->OnSuccess(*reply);
        else
            cb->OnError(code, "push refused");
    });
}

// All or nothing: one bad id refuses the whole request and no channel is removed. On success the
// channels are gone when the call returns, before the callback runs.
void TIMIntManager::RequestMultiVideoStreamerStop(const TIMRoomInfo& room, const TIMStreamParam& param,
                                                  const std::vector<uint64_t>& channel_ids, TIMCallBack* cb)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string ids;
    for (uint64_t id : channel_ids) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    record(s, "StreamStop relation=" + std::to_string(room.relation_id) +
                  " room=" + std::to_string(room.room_id) + " encode=" + std::to_string(param.encode) +
                  " name=" + param.channel_name + " source=" + std::to_string(param.video_source) +
                  " channels=" + ids);
    if (!cb) return;
    int code = TIM_OK;
    if (s.user.empty()) {
        code = TIM_ERR_NOT_LOGGED_IN;
    } else if (channel_ids.empty()) {
        code = TIM_ERR_UNKNOWN_CHANNEL;
    } else {
        // Only the user who started a push may stop it.
        for (uint64_t id : channel_ids) {
            auto it = s.channels.find(id);
            if (it == s.channels.end())
                code = TIM_ERR_UNKNOWN_CHANNEL;
            else if (it->second != s.user && code == TIM_OK)
                code = TIM_ERR_NOT_CHANNEL_OWNER;
        }
    }
    int forced = 0;
    if (scripted(s, "StreamStop", &forced)) code = forced;
    // An id listed twice does no harm: erasing a missing key does nothing.
    if (code == TIM_OK)
        for (uint64_t id : channel_ids) s.channels.erase(id);
    else
        logLine(s, 1, "stop refused: code=" + std::to_string(code));
    s.worker.post(delayOf(s, "StreamStop"), [cb, code] {
        if (code == TIM_OK)
            cb->OnSuccess();
        else
            cb->OnError(code, "stop refused");
    });
}

// ---------------------------------------------------------------------------

namespace test {

void reset()
{
    // Uninit() takes the lock itself, so it must run before the guard below. It also records
    // "Uninit", which the clearing of the calls then removes. The log level, print flag and path
    // stay as they are.
    TIMManager::get().Uninit();
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.answers.clear();
    s.delays.clear();
    s.hasPushReply = false;
    s.calls.clear();
}

void setResult(const std::string& call, int code, int count)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A count of 0 withdraws the script for this call, and any negative count is stored as -1. A
    // new script replaces the earlier one.
    if (count == 0)
        s.answers.erase(call);
    else
        s.answers[call] = Answer{code, count < 0 ? -1 : count};
}

void setDelay(const std::string& call, int ms)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Unlike a scripted answer, a delay is not used up; it holds until it is set again or reset()
    // clears it.
    s.delays[call] = ms;
}

void setPushReply(const TIMStreamRsp& reply)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hasPushReply = true;
    s.pushReply = reply;
}

uint64_t callbackThread()
{
    // Asks the worker directly, without the state lock.
    return state().worker.threadId();
}

std::vector<std::string> calls()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

void clearCalls()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.clear();
}

std::vector<uint64_t> runningChannels()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<uint64_t> ids;
    // In ascending order of id, as the map keeps them, not in the order they were started.
    for (const auto& c : s.channels) ids.push_back(c.first);
    return ids;
}

void addChannel(uint64_t id, const std::string& owner)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // If the id is already running, its owner is replaced.
    s.channels[id] = owner;
}

int verifyUserSig(const std::string& sig, const std::string& identifier, int sdkAppId, int64_t now)
{
    // The same check and key as in Login(), but the caller picks the time, so expiry can be tried
    // without waiting.
    return sig::verify(sig, identifier, sdkAppId, now, sig::key());
}

}  // namespace test

}  // namespace imcore
