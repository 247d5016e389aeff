#pragma once
// Test controls of the IM SDK stand-in. The program never calls these.
#include <cstdint>
#include <string>
#include <vector>

#include "tim.h"

namespace imcore {
namespace test {

// Uninit, then back to the defaults (no scripted answers, no calls recorded).
void reset();
// A scripted refusal: the next `count` calls (-1: every call) of "Login",
// "Logout", "StreamStart" or "StreamStop" answer OnError(code).
void setResult(const std::string& call, int code, int count = -1);
// Delay (ms) before the answer of a call.
void setDelay(const std::string& call, int ms);
// The reply of the next successful push starts instead of the generated one.
void setPushReply(const TIMStreamRsp& reply);
// The callback thread (pthread id; 0 while none runs).
uint64_t callbackThread();
// The calls so far, e.g. "Login appid=1400000001 ..."; never a signature.
std::vector<std::string> calls();
void clearCalls();
// Channels started and not stopped.
std::vector<uint64_t> runningChannels();
// A running channel that `owner` started (another user's push).
void addChannel(uint64_t id, const std::string& owner);

// The user signature check the SDK does at Login (TIM_OK or a TIM_ERR_SIG_*).
int verifyUserSig(const std::string& sig, const std::string& identifier, int sdkAppId, int64_t now);

}  // namespace test
}  // namespace imcore
