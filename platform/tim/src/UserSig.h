#pragma once
// The user signature the class service issues and the IM SDK checks:
//
//   base64url(payload) "." base64url(HMAC-SHA256(key, payload))
//   payload = identifier "\n" application id "\n" expiry (Unix seconds)
//
// The key is a setting shared by the service and this SDK only: the
// environment variable LC_USERSIG_KEY, with the same built-in default on both
// sides. The client never sees it.
#include <cstdint>
#include <string>

namespace imcore {
namespace sig {

std::string key();
// TIM_OK or the TIM_ERR_SIG_* code of the first thing that is wrong.
int verify(const std::string& sig, const std::string& identifier, int sdkAppId, int64_t now,
           const std::string& key);

}  // namespace sig
}  // namespace imcore
