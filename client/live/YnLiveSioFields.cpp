/*
 * Turns socket.io message values into plain C++ types and decodes Base64 text. Each reader tests
 * for an empty pointer, then picks the conversion by the value's kind flag. Members of an object
 * message go through one lookup, whose empty pointer on failure the readers turn into their
 * default.
 */
#include "YnLiveSioFields.h"

#include <mycpp/myString.h>

#include <cerrno>
#include <cstdlib>

namespace {

// atoi as the C library gives it on this platform (the low 32 bits of the
// saturated long), without atoi's undefined overflow.
int lowInt(const std::string& text)
{
    // Text that starts with no number gives 0. 4294967297 gives 1, and a number above the long
    // long maximum saturates first and gives -1.
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(static_cast<std::uint32_t>(n));
}

}  // namespace

bool sioMessageToBool(const sio::message::ptr& value)
{
    if (!value) return false;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
            return value->get_int() != 0;
        case sio::message::flag_boolean:
            return value->get_bool();
        default:
            return false;
    }
}

int sioMessageToInt(const sio::message::ptr& value, int def)
{
    if (!value) return def;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
            return static_cast<int>(static_cast<std::uint32_t>(value->get_int()));
        case sio::message::flag_string:
            // Unlike the 64-bit reader, text with no number gives 0 here, not def.
            return lowInt(value->get_string());
        case sio::message::flag_boolean:
            return value->get_bool() ? 1 : 0;
        default:
            return def;
    }
}

long long sioMessageToInt64(const sio::message::ptr& value, long long def)
{
    if (!value) return def;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
            return value->get_int();
        case sio::message::flag_string: {
            const std::string& text = value->get_string();
            char* end = nullptr;
            // strtoll sets errno on overflow but never clears it, so an old ERANGE would turn a
            // good number into def.
            errno = 0;
            const long long n = std::strtoll(text.c_str(), &end, 10);
            // An end still at the start means no digits were read. Trailing text is accepted:
            // "12ab" gives 12.
            if (end == text.c_str() || errno == ERANGE) return def;
            return n;
        }
        case sio::message::flag_boolean:
            return value->get_bool() ? 1 : 0;
        default:
            return def;
    }
}

double sioMessageToDouble(const sio::message::ptr& value, double def)
{
    if (!value) return def;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
            return static_cast<double>(value->get_int());
        case sio::message::flag_double:
            return value->get_double();
        case sio::message::flag_string:
            // Text with no number gives 0.0, not def; the decimal point follows the current C
            // locale.
            return std::atof(value->get_string().c_str());
        default:
            return def;
    }
}

std::string sioMessageToString(const sio::message::ptr& value, const std::string& def)
{
    if (!value) return def;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
            return std::to_string(value->get_int());
        case sio::message::flag_string:
            return value->get_string();
        default:
            return def;
    }
}

std::wstring sioMessageToWString(const sio::message::ptr& value, const std::wstring& def)
{
    if (!value) return def;
    switch (value->get_flag()) {
        case sio::message::flag_integer:
        case sio::message::flag_string:
            return mycpp::myString::UTF8ToWide(sioMessageToString(value));
        default:
            return def;
    }
}

const sio::message::ptr& ynSioMember(const sio::message::ptr& object, const char* key)
{
    // The result is a reference, so a failed lookup needs an object that outlives the call. A
    // found member lies inside the object's map: copy the pointer to keep it longer than the
    // object.
    static const sio::message::ptr none;
    if (!object || object->get_flag() != sio::message::flag_object) return none;
    const auto& map = object->get_map();
    auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

int ynSioInt(const sio::message::ptr& object, const char* key)
{
    return sioMessageToInt(ynSioMember(object, key), 0);
}

std::wstring ynSioWide(const sio::message::ptr& object, const char* key)
{
    return sioMessageToWString(ynSioMember(object, key));
}

std::string base64Decode(const std::string& text)
{
    auto sextet = [](unsigned char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    // Room for the full groups and up to 2 tail bytes: 10 characters reserve 8 and decode to 7.
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned bits = 0;
    int held = 0;  // sextets of the current group
    for (unsigned char c : text) {
        const int s = sextet(c);
        if (s < 0) break;
        bits = (bits << 6) | static_cast<unsigned>(s);
        if (++held == 4) {
            // Four sextets make 24 bits, taken out from the top byte down: "TWFu" gives "Man".
            out.push_back(static_cast<char>((bits >> 16) & 0xFF));
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
            out.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            held = 0;
        }
    }
    // Two sextets hold 12 bits, of which the low 4 are dropped: "TQ" gives 1232 >> 4 = 77, "M".
    // Three hold 18 and drop the low 2.
    if (held == 2) {
        out.push_back(static_cast<char>((bits >> 4) & 0xFF));
    } else if (held == 3) {
        out.push_back(static_cast<char>((bits >> 10) & 0xFF));
        out.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    return out;
}
