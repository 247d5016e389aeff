/*
 * Reads values out of parsed JSON replies without trusting their kind: a number may arrive as
 * text, and a key may be missing. The getters switch on the kind the value really has and fall
 * back to a default. jsonMember makes lookups chainable by answering null instead of failing, and
 * the two envelope readers at the end build on both.
 */
#include "YnHttpJson.h"

#include <mycpp/myString.h>
#include <mycpp/myUtf8.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "YnErrorMgr.h"

namespace {

// atoi's reading, but a number outside the int range gives the default.
int textToInt(const Json::Value& v, int def)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    // getString fails for a value that holds no text, and the default stands in.
    if (!v.getString(&begin, &end)) return def;
    return mycpp::myString::toInt(std::string(begin, end), def);  // the text may hold no NUL
}

}  // namespace

int jsonGetInt(const Json::Value& v, int def)
{
    switch (v.type()) {
        case Json::intValue: {
            // Beyond 32 bits the value is of another kind for the readers.
            const Json::LargestInt i = v.asLargestInt();
            return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : def;
        }
        case Json::realValue: {
            const double d = v.asDouble();
            // The bounds lie one beyond the int range because the fraction is cut off afterwards:
            // 2147483647.9 still gives 2147483647, while 2147483648.0 gives the default. NaN fails
            // both comparisons, and the negated test sends it to the default too, before a cast
            // that would be undefined.
            if (!(d > -2147483649.0 && d < 2147483648.0)) return def;
            return static_cast<int>(std::trunc(d));
        }
        case Json::stringValue:
            return textToInt(v, def);
        case Json::booleanValue:
            return v.asBool() ? 1 : 0;
        default:
            return def;
    }
}

bool jsonGetBool(const Json::Value& v)
{
    switch (v.type()) {
        case Json::intValue:
            // Read as 64 bits, so 4294967296 counts as true; the same number as text is outside
            // the int range and gives false through textToInt's default of 0.
            return v.asInt64() != 0;
        case Json::stringValue:
            return textToInt(v, 0) != 0;
        case Json::booleanValue:
            return v.asBool();
        default:
            return false;
    }
}

double jsonGetDouble(const Json::Value& v, double def)
{
    switch (v.type()) {
        case Json::intValue:
            return static_cast<double>(v.asInt64());
        case Json::realValue:
            return v.asDouble();
        case Json::stringValue:
            // A text that is no number gives 0.0 here, not def.
            return std::atof(v.asCString());
        default:
            return def;
    }
}

std::string jsonGetString(const Json::Value& v, const std::string& def)
{
    switch (v.type()) {
        case Json::intValue:
            return std::to_string(v.asInt64());
        // The parser uses this kind for whole numbers too large for a signed 64-bit integer, so
        // asInt64 would not do.
        case Json::uintValue:
            return std::to_string(v.asUInt64());
        case Json::realValue:
            return mycpp::myString::toStringA(v.asDouble());
        case Json::stringValue:
            return v.asString();
        default:
            return def;
    }
}

std::wstring jsonGetWString(const Json::Value& v, const std::wstring& def)
{
    switch (v.type()) {
        case Json::stringValue: {
            // Most texts of a reply are plain ASCII (addresses, names of the
            // seed data): those need no decoding. The first other byte hands
            // the whole text to the UTF-8 decoder; a NUL ends the text there,
            // as the decoder would.
            const char* begin = nullptr;
            const char* end = nullptr;
            if (!v.getString(&begin, &end)) return def;
            // Subtracting 1 unsigned lets one comparison find both stops: 0x7F becomes 0x7E and
            // passes, 0x80 becomes 0x7F and stops, and NUL wraps round to the largest value and
            // stops.
            const char* p = begin;
            while (p != end && static_cast<unsigned char>(*p) - 1u < 0x7Fu) ++p;  // 0x01 .. 0x7F
            if (p != end && *p != '\0')
                return mycpp::utf8ToWide(begin, static_cast<std::size_t>(end - begin));
            // The bytes before p are 0x01 to 0x7F, so each widens to the same character whether or
            // not char is signed.
            return std::wstring(begin, p);
        }
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            // The number's decimal text is plain ASCII, so this only widens it.
            return mycpp::myString::UTF8ToWide(jsonGetString(v));
        default:
            return def;
    }
}

bool jsonIsEmpty(const Json::Value& v)
{
    // An empty text, 0 and false are values and do not count as empty.
    return v.isNull() || ((v.isArray() || v.isObject()) && v.empty());
}

const Json::Value& jsonMember(const Json::Value& v, const char* key)
{
    // The result is a reference, so the null it may refer to has to outlive the call. A found
    // member lives inside v and is valid only as long as v is.
    static const Json::Value kNull;
    // Tested first because find raises an error on an array, a text or a number.
    if (!v.isObject()) return kNull;
    const Json::Value* found = v.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : kNull;
}

void readReplyEnvelope(const Json::Value& root, _YnBase& record)
{
    // isObject has to come first, since isMember also fails on a root of another kind. A reply of
    // {"status":null} has the key and gives code 0, while {} gives -1.
    const bool hasStatus = root.isObject() && root.isMember("status");
    record.code = hasStatus ? jsonGetInt(root["status"], 0) : -1;
    record.text = mycpp::myString::UTF8ToWide(jsonGetString(jsonMember(root, "message")));
}

int ynjson::readStatus200(const Json::Value& root, _YnBase& record)
{
    // The order matters: {} ends here with 2, while {"message":"x"} goes on and ends with 13,
    // leaving the record untouched.
    if (jsonIsEmpty(root)) {
        record.text = CYnErrorMgr::getErrorText(2);
        return 2;
    }
    const Json::Value& status = jsonMember(root, "status");
    if (status.isNull()) return 13;
    record.code = jsonGetInt(status, 0);
    // The status may also be the text "200", since jsonGetInt reads it.
    // {"status":500,"message":"x"} leaves code 500 and text "x" in the record and returns 3.
    if (record.code != 200) {
        record.text = textOf(root, "message");
        return 3;
    }
    return -1;
}
