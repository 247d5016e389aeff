#pragma once
// The IM SDK as the client uses it (namespace imcore): the account session
// (initialisation, login with a user signature, logout) and the requests that
// start and stop multi-video push streams.
//
// Every request answers exactly once, later, on the SDK's own callback
// thread, never inside the call. The callback objects stay the caller's: they
// must live until their answer came or Uninit returned.
//
// This build stands in for the vendor's SDK and its cloud: it checks the user
// signature itself (HMAC-SHA256 under a key shared with the class service)
// and answers push requests with loopback addresses.
#include <cstdint>
#include <string>
#include <vector>

namespace imcore {

enum TIMErrorCode {
    TIM_OK = 0,
    TIM_ERR_NOT_INITIALISED = 6001,
    TIM_ERR_NOT_LOGGED_IN = 6002,
    TIM_ERR_OTHER_USER_LOGGED_IN = 6003,
    TIM_ERR_INVALID_ARGUMENT = 6004,
    TIM_ERR_SIG_EMPTY = 7001,
    TIM_ERR_SIG_MALFORMED = 7002,
    TIM_ERR_SIG_ALTERED = 7003,
    TIM_ERR_SIG_EXPIRED = 7004,
    TIM_ERR_SIG_IDENTIFIER = 7005,  // signed for another identifier
    TIM_ERR_SIG_APP_ID = 7006,      // signed for another application
    TIM_ERR_UNKNOWN_CHANNEL = 8001,
    TIM_ERR_NOT_CHANNEL_OWNER = 8002,  // the push was started by another user
};

struct TIMUser
{
    std::string account_type;
    std::string app_id_at_3rd;
    std::string identifier;
    std::string stiny_id;
    uint64_t tiny_id = 0;
};

class TIMCallBack
{
public:
    virtual ~TIMCallBack() = default;
    virtual void OnSuccess() = 0;
    virtual void OnError(int code, const std::string& desc) = 0;
};

template <class T>
class TIMValueCallBack
{
public:
    virtual ~TIMValueCallBack() = default;
    virtual void OnSuccess(T value) = 0;
    virtual void OnError(int code, const std::string& desc) = 0;
};

// The room a push belongs to: the service's room number and the AV room's own.
struct TIMRoomInfo
{
    uint32_t relation_id = 0;
    uint32_t room_id = 0;
};

struct TIMStreamParam
{
    int encode = 0;    // 6: HLS and RTMP
    int sdk_type = 0;  // 1: the desktop SDK
    std::string channel_name;
    std::string channel_describe;
    std::string push_password;
    int video_source = 0;  // 0 camera, 1 screen
    int record_file_type = 0;
    int watermark_id = 0;
    std::vector<int> record_types;
};

// One address of a started push: the service's kind (1 HLS, 2 FLV, 4 raw,
// 5 RTMP, others may come), the address and the rate class that follows it.
struct TIMLiveUrl
{
    int encode_type = 0;
    std::string url;
    int rate_type = 0;
};

struct TIMStreamRsp
{
    uint64_t channel_id = 0;
    uint32_t tape_task_id = 0;
    std::vector<TIMLiveUrl> urls;
};

class TIMManager
{
public:
    static TIMManager& get();

    void set_log_level(int level);   // 0 off, 1 errors, 2 warnings, 3 notices
    void set_log_print(bool print);  // also to standard error
    // Folder of the SDK's log file (created by the caller; files are 0600).
    void set_path(const std::string& path);
    void set_env(int env);    // 0 production
    void set_mode(int mode);  // 0 single process
    int Init();
    // Ends the session at once: pending answers are dropped, never called,
    // and the callback thread is joined. The SDK may be initialised again.
    void Uninit();
    void Login(int sdk_app_id, const TIMUser& user, const std::string& user_sig, TIMCallBack* cb);
    void Logout(TIMCallBack* cb);
    // Empty while nobody is logged in.
    std::string GetLoginUser();

private:
    TIMManager() = default;
};

class TIMIntManager
{
public:
    static TIMIntManager& get();

    void RequestMultiVideoStreamerStart(const TIMRoomInfo& room, const TIMStreamParam& param,
                                        TIMValueCallBack<TIMStreamRsp&>* cb);
    void RequestMultiVideoStreamerStop(const TIMRoomInfo& room, const TIMStreamParam& param,
                                       const std::vector<uint64_t>& channel_ids, TIMCallBack* cb);

private:
    TIMIntManager() = default;
};

}  // namespace imcore
