/*
 * Checks a user signature: the text is split at its single dot, both halves are decoded, the HMAC
 * of the payload is compared, and only then are the three payload fields read and matched against
 * the caller's values. Both the signer and verify() must use the same key, which key() takes from
 * the environment or the built-in default. Nothing is kept between calls.
 */
#include "UserSig.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <vector>

#include "imcore/tim.h"

namespace imcore {
namespace sig {

namespace {

const char kDefaultKey[] = "liveclass-stand-in-usersig-key";
const size_t kMaxSig = 1024;

// The six-bit value of a base64url character, or -1 for one outside the alphabet.
int value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// base64url without padding; false on any other character or a bad length.
bool decode(const std::string& in, std::string* out)
{
    // Two characters give one byte and three give two; a single one left over holds just six bits
    // and cannot form a byte.
    if (in.size() % 4 == 1) return false;
    out->clear();
    unsigned bits = 0;
    int count = 0;
    for (char c : in) {
        const int v = value(c);
        if (v < 0) return false;
        // Old bits shift out at the top of the unsigned value; only the lowest `count` bits are
        // still waiting for output.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out->push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // Only the canonical text of the bytes: bits left over must be zero, so
    // no two texts carry the same signature.
    return (bits & ((1u << count) - 1)) == 0;
}

bool decimal(const std::string& text, int64_t* out)
{
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
    // Signs and blanks are refused.
    if (text.empty() || text.size() > 18) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

}  // namespace

std::string key()
{
    const char* fromEnv = std::getenv("LC_USERSIG_KEY");
    // A variable that is set but empty counts as not set.
    return fromEnv && *fromEnv ? std::string(fromEnv) : std::string(kDefaultKey);
}

int verify(const std::string& sig, const std::string& identifier, int sdkAppId, int64_t now,
           const std::string& key)
{
    if (sig.empty()) return TIM_ERR_SIG_EMPTY;
    const size_t dot = sig.find('.');
    if (sig.size() > kMaxSig || dot == std::string::npos || sig.find('.', dot + 1) != std::string::npos)
        return TIM_ERR_SIG_MALFORMED;
    std::string payload, mac;
    if (!decode(sig.substr(0, dot), &payload) || !decode(sig.substr(dot + 1), &mac))
        return TIM_ERR_SIG_MALFORMED;

    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), expected, &length))
        return TIM_ERR_SIG_MALFORMED;
    // The length is compared first because the constant-time comparison reads `length` bytes from
    // both sides.
    if (mac.size() != length || CRYPTO_memcmp(mac.data(), expected, length) != 0) return TIM_ERR_SIG_ALTERED;

    const size_t first = payload.find('\n');
    // Exactly two line breaks are required, so an identifier that contains one is refused as
    // malformed.
    const size_t second = first == std::string::npos ? first : payload.find('\n', first + 1);
    if (second == std::string::npos || payload.find('\n', second + 1) != std::string::npos)
        return TIM_ERR_SIG_MALFORMED;
    const std::string signedId = payload.substr(0, first);
    int64_t appId = 0, expiry = 0;
    if (!decimal(payload.substr(first + 1, second - first - 1), &appId) ||
        !decimal(payload.substr(second + 1), &expiry))
        return TIM_ERR_SIG_MALFORMED;
    if (signedId != identifier) return TIM_ERR_SIG_IDENTIFIER;
    if (appId != sdkAppId) return TIM_ERR_SIG_APP_ID;
    // The expiry second itself no longer counts: with expiry 1000, 999 passes and 1000 is refused.
    if (expiry <= now) return TIM_ERR_SIG_EXPIRED;
    return TIM_OK;
}

}  // namespace sig
}  // namespace imcore
