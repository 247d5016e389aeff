/*
 * Turns message trees into Socket.IO packet text and back, together with the Engine.IO type digit
 * and handshake around them. Outgoing, encodeMessage writes the arguments through appendJson,
 * which moves binary data into a side list, and then puts a header built from that list in front.
 * Incoming, parseEngineText strips the Engine.IO digit, decodePacket reads the header and passes
 * the rest to parseJson, and fillPlaceholders joins the tree with its binary frames once those are
 * there. The functions share no state; results travel through return values and out parameters.
 * The placeholder numbers are positions in the attachment list, so its order has to survive the
 * transport.
 */
#include "sio_protocol.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace sio {
namespace detail {

// ---- JSON writing ----------------------------------------------------------

namespace {

const char kHex[] = "0123456789abcdef";

// Writes s as a quoted JSON string, copying whole stretches between escapes instead of single
// characters. Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8.
void appendString(std::string& out, const std::string& s)
{
    out.push_back('"');
    size_t run = 0;  // start of the pending stretch that needs no escape
    for (size_t i = 0; i < s.size(); ++i) {
        // The unsigned cast matters: where char is signed, UTF-8 bytes would be negative, pass for
        // values below 0x20 and get escaped.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain text before the escape. For a"b with the quote at i = 1, this appends
        // a, and run moves to 2 so that the quote itself is not copied again.
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    // The tail after the last escape, or the whole string when nothing needed one. When the last
    // character was escaped, run equals s.size(), which append accepts as an empty stretch.
    out.append(s, run, std::string::npos);
    out.push_back('"');
}

void appendInt(std::string& out, int64_t v)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminating zero, hence the append up to r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// to_chars gives the shortest digits that read back as the same double and ignores the locale, so
// the decimal separator stays a point. A whole value loses its fraction: 5.0 is written as 5,
// which parseJson returns as an integer message.
void appendDouble(std::string& out, double v)
{
    // JSON has no spelling for NaN or the infinities, and to_chars would write inf or nan, which a
    // JSON parser rejects.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace

// Walks the tree depth first and appends to both outputs as it goes, so attachments are numbered
// in the order in which their placeholders appear in the text. Nested calls share the one list,
// which keeps the numbers unique across the whole packet.
void appendJson(std::string& out, const message::ptr& value, std::vector<Binary>& attachments)
{
    if (!value) {
        out += "null";
        return;
    }
    switch (value->get_flag()) {
        case message::flag_integer:
            appendInt(out, value->get_int());
            break;
        case message::flag_double:
            appendDouble(out, value->get_double());
            break;
        case message::flag_string:
            appendString(out, value->get_string());
            break;
        case message::flag_boolean:
            out += value->get_bool() ? "true" : "false";
            break;
        case message::flag_null:
            out += "null";
            break;
        case message::flag_binary:
            out += "{\"_placeholder\":true,\"num\":";
            // The number has to be taken before the push below: with two attachments already
            // listed, this one is written as num 2 and then lands at index 2.
            appendInt(out, int64_t(attachments.size()));
            out.push_back('}');
            attachments.push_back(value->get_binary());
            break;
        case message::flag_array: {
            const auto& v = static_cast<const message&>(*value).get_vector();
            out.push_back('[');
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) out.push_back(',');
                appendJson(out, v[i], attachments);
            }
            out.push_back(']');
            break;
        }
        case message::flag_object: {
            const auto& m = static_cast<const message&>(*value).get_map();
            out.push_back('{');
            bool first = true;
            for (const auto& kv : m) {
                if (!first) out.push_back(',');
                first = false;
                appendString(out, kv.first);
                out.push_back(':');
                appendJson(out, kv.second, attachments);
            }
            out.push_back('}');
            break;
        }
    }
}

// ---- JSON reading ----------------------------------------------------------

namespace {

// Recursive descent parser over a borrowed byte range, which must outlive the reader. m_p moves
// forward through the text and m_end bounds each read, so the input needs no terminating zero. A
// failed parse method returns an empty pointer or false, and its callers pass that straight up. A
// reader serves one document, since neither the position nor the error is reset.
class JsonReader
{
public:
    JsonReader(const char* p, size_t n) : m_p(p), m_end(p + n) {}

    message::ptr parseDocument(std::string* error)
    {
        message::ptr v = parseValue(0);
        if (v) {
            skipSpace();
            // A valid value followed by more text is still an error, as in {} {}. This also
            // catches number leftovers: 01 parses as 0 and stops at the 1.
            if (m_p != m_end) {
                v.reset();
                m_error = "trailing characters after JSON value";
            }
        }
        // The caller's string is written on failure alone; after a success it keeps what it held
        // before.
        if (!v && error) *error = m_error.empty() ? "malformed JSON" : m_error;
        return v;
    }

private:
    const char* m_p;
    const char* m_end;
    std::string m_error;

    message::ptr fail(const char* what)
    {
        // The first error wins, since it lies closest to the cause; a later one cannot overwrite
        // it.
        if (m_error.empty()) m_error = what;
        return nullptr;
    }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    }

    bool literal(const char* word)
    {
        const size_t n = std::strlen(word);
        // The remaining length is compared first, so memcmp does not read past the end on a
        // cut-off word such as tru.
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    // Picks the parser from the first character after white space. depth is the number of arrays
    // and objects around this value, so a container passes depth + 1 to its own parser while
    // scalars ignore it.
    message::ptr parseValue(int depth)
    {
        skipSpace();
        if (m_p >= m_end) return fail("unexpected end of JSON");
        switch (*m_p) {
            case '{':
                return parseObject(depth + 1);
            case '[':
                return parseArray(depth + 1);
            case '"': {
                std::string s;
                if (!parseString(s)) return nullptr;
                return string_message::create(std::move(s));
            }
            case 't':
                if (literal("true")) return bool_message::create(true);
                return fail("bad literal");
            case 'f':
                if (literal("false")) return bool_message::create(false);
                return fail("bad literal");
            case 'n':
                if (literal("null")) return null_message::create();
                return fail("bad literal");
            default:
                // Any other character lands here too, so a stray one such as the ] in [1,] is
                // reported as a bad number. That is how trailing commas in arrays are refused.
                return parseNumber();
        }
    }

    // Checks the JSON grammar by hand before converting, because from_chars is more lenient: it
    // would take 01 or -inf. A leading zero ends the integer part at once, and a point or exponent
    // needs at least one digit after it.
    message::ptr parseNumber()
    {
        const char* start = m_p;
        const char* p = m_p;
        if (p < m_end && *p == '-') ++p;
        if (p >= m_end || !(*p >= '0' && *p <= '9')) return fail("bad number");
        if (*p == '0') {
            ++p;
        } else {
            while (p < m_end && *p >= '0' && *p <= '9') ++p;
        }
        // A fraction or an exponent makes the number a double even when its value is whole: 1.0
        // and 1e3 become double messages, 1000 an integer one.
        bool integral = true;
        if (p < m_end && *p == '.') {
            integral = false;
            ++p;
            if (p >= m_end || !(*p >= '0' && *p <= '9')) return fail("bad number");
            while (p < m_end && *p >= '0' && *p <= '9') ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) ++p;
            if (p >= m_end || !(*p >= '0' && *p <= '9')) return fail("bad number");
            while (p < m_end && *p >= '0' && *p <= '9') ++p;
        }
        m_p = p;
        if (integral) {
            int64_t v = 0;
            auto r = std::from_chars(start, p, v);
            // An integer too large for 64 bits, such as 9223372036854775808, fails here and falls
            // through to the double conversion, which trades exactness for range.
            if (r.ec == std::errc() && r.ptr == p) return int_message::create(v);
        }
        double d = 0;
        auto r = std::from_chars(start, p, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Out of the double's range: JavaScript reads it as an infinity
            // or zero; keep the sign and the magnitude class.
            const bool neg = *start == '-';
            const char* e = start;
            while (e < p && *e != 'e' && *e != 'E') ++e;
            const bool tiny = e < p && e + 1 < p && e[1] == '-';
            d = tiny ? (neg ? -0.0 : 0.0) : (neg ? -HUGE_VAL : HUGE_VAL);
        } else if (r.ec != std::errc() || r.ptr != p) {
            return fail("bad number");
        }
        return double_message::create(d);
    }

    // Appends one code point as one to four UTF-8 bytes: a lead byte that tells the length, then
    // six bits per following byte. U+20AC becomes E2 82 AC. The caller must pass no surrogates;
    // parseString replaces lone ones first.
    static void appendUtf8(std::string& s, uint32_t cp)
    {
        if (cp < 0x80) {
            s.push_back(char(cp));
        } else if (cp < 0x800) {
            s.push_back(char(0xC0 | (cp >> 6)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(char(0xE0 | (cp >> 12)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (cp >> 18)));
            s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // Reads four hex digits in either case. On failure neither m_p nor out changes, and the caller
    // decides whether that is an error.
    bool hex4(uint32_t& out)
    {
        if (m_end - m_p < 4) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_p[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        m_p += 4;
        out = v;
        return true;
    }

    // Expects m_p on the opening quote and leaves it just after the closing one. run marks the
    // start of plain text not yet copied; it is flushed at each escape and at the end, as in
    // appendString.
    bool parseString(std::string& s)
    {
        ++m_p;  // opening quote
        const char* run = m_p;
        while (true) {
            if (m_p >= m_end) {
                fail("unterminated string");
                return false;
            }
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                s.append(run, m_p);
                ++m_p;
                return true;
            }
            // JSON requires control characters to be escaped, so a raw line break inside a string
            // is refused.
            if (c < 0x20) {
                fail("control character in string");
                return false;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            s.append(run, m_p);
            ++m_p;
            if (m_p >= m_end) {
                fail("unterminated escape");
                return false;
            }
            const char e = *m_p++;
            switch (e) {
                case '"':
                    s.push_back('"');
                    break;
                case '\\':
                    s.push_back('\\');
                    break;
                case '/':
                    s.push_back('/');
                    break;
                case 'b':
                    s.push_back('\b');
                    break;
                case 'f':
                    s.push_back('\f');
                    break;
                case 'n':
                    s.push_back('\n');
                    break;
                case 'r':
                    s.push_back('\r');
                    break;
                case 't':
                    s.push_back('\t');
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) {
                        fail("bad \\u escape");
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        const char* save = m_p;
                        if (m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                            m_p += 2;
                            if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                            } else {
                                m_p = save;
                                cp = 0xFFFD;
                            }
                        } else {
                            cp = 0xFFFD;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        cp = 0xFFFD;  // a lone low surrogate has no character
                    }
                    appendUtf8(s, cp);
                    break;
                }
                default:
                    fail("bad escape");
                    return false;
            }
            // Plain text resumes after the escape; without this the raw escape would be copied
            // along with its decoded form.
            run = m_p;
        }
    }

    message::ptr parseArray(int depth)
    {
        // The limit bounds the recursion, so hostile nesting cannot exhaust the stack. The
        // outermost container has depth 1: 256 nested arrays pass and the 257th is refused.
        if (depth > kMaxJsonDepth) return fail("JSON nested too deeply");
        ++m_p;
        auto array = std::make_shared<array_message>();
        auto& v = array->get_vector();
        // The empty array is handled ahead of the loop, which demands a value at the start of each
        // round.
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return array;
        }
        while (true) {
            message::ptr item = parseValue(depth);
            if (!item) return nullptr;
            v.push_back(std::move(item));
            skipSpace();
            if (m_p >= m_end) return fail("unterminated array");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                return array;
            }
            return fail("expected , or ] in array");
        }
    }

    // Same scheme as parseArray, with a key and a colon ahead of each value. Arrays and objects
    // count against one shared depth limit.
    message::ptr parseObject(int depth)
    {
        if (depth > kMaxJsonDepth) return fail("JSON nested too deeply");
        ++m_p;
        auto object = std::make_shared<object_message>();
        auto& m = object->get_map();
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return object;
        }
        while (true) {
            skipSpace();
            // Runs after a comma as well, so {"a":1,} fails here: a key has to follow.
            if (m_p >= m_end || *m_p != '"') return fail("expected key in object");
            std::string key;
            if (!parseString(key)) return nullptr;
            skipSpace();
            if (m_p >= m_end || *m_p != ':') return fail("expected : in object");
            ++m_p;
            message::ptr item = parseValue(depth);
            if (!item) return nullptr;
            m[std::move(key)] = std::move(item);  // a repeated key keeps the last value, as JSON.parse
            skipSpace();
            if (m_p >= m_end) return fail("unterminated object");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                return object;
            }
            return fail("expected , or } in object");
        }
    }
};

// Tells whether an object is exactly what appendJson writes for binary data: two entries,
// _placeholder being true and num an integer. An object with a further key is ordinary data and
// stays as it is. num is written on success alone.
bool isPlaceholder(const message& m, int64_t* num)
{
    const auto& map = m.get_map();
    if (map.size() != 2) return false;
    auto p = map.find("_placeholder");
    auto n = map.find("num");
    if (p == map.end() || n == map.end() || !p->second || !n->second) return false;
    if (p->second->get_flag() != message::flag_boolean || !p->second->get_bool()) return false;
    if (n->second->get_flag() != message::flag_integer) return false;
    *num = n->second->get_int();
    return true;
}

// Takes the pointer by reference, so that a placeholder is replaced in its slot within the parent
// array or map. It stops at the first bad number, and placeholders filled before that stay filled;
// after false the tree may be half converted.
bool fillPlaceholdersAt(message::ptr& value, const std::vector<Binary>& attachments, int depth)
{
    // Trees from parseJson do not reach this depth, as the parser has already refused them; the
    // check bounds the recursion for trees built elsewhere.
    if (!value || depth > kMaxJsonDepth + 1) return true;
    if (value->get_flag() == message::flag_array) {
        for (auto& item : value->get_vector())
            if (!fillPlaceholdersAt(item, attachments, depth + 1)) return false;
    } else if (value->get_flag() == message::flag_object) {
        int64_t num = -1;
        if (isPlaceholder(*value, &num)) {
            // The sign is tested first, since the cast would turn -1 into a huge unsigned value.
            // With two attachments, 0 and 1 are valid and 2 is refused.
            if (num < 0 || uint64_t(num) >= attachments.size()) return false;
            value = binary_message::create(attachments[size_t(num)]);
            return true;
        }
        for (auto& kv : value->get_map())
            if (!fillPlaceholdersAt(kv.second, attachments, depth + 1)) return false;
    }
    return true;
}

}  // namespace

message::ptr parseJson(const char* data, size_t size, std::string* error)
{
    JsonReader reader(data, size);
    return reader.parseDocument(error);
}

bool fillPlaceholders(message::ptr& value, const std::vector<Binary>& attachments)
{
    return fillPlaceholdersAt(value, attachments, 0);
}

// ---- Engine.IO -------------------------------------------------------------

bool parseEngineText(const char* data, size_t size, EngineType* type, size_t* payload)
{
    // The size test has to come first: an empty frame has no data[0] to read. The digits 0 to 6
    // match the EngineType values, which makes the cast below valid.
    if (size == 0 || data[0] < '0' || data[0] > '6') return false;
    *type = static_cast<EngineType>(data[0]);
    *payload = 1;
    return true;
}

// Requires a JSON object with a string sid. The two intervals are optional: a missing, mistyped or
// out-of-range one leaves the field as the caller had it, which for a fresh Handshake is its
// default.
bool parseHandshake(const char* data, size_t size, Handshake* out, std::string* error)
{
    std::string err;
    message::ptr v = parseJson(data, size, &err);
    if (!v || v->get_flag() != message::flag_object) {
        if (error) *error = v ? "handshake is no object" : err;
        return false;
    }
    const auto& m = static_cast<const message&>(*v).get_map();
    auto sid = m.find("sid");
    if (sid == m.end() || !sid->second || sid->second->get_flag() != message::flag_string) {
        if (error) *error = "handshake without sid";
        return false;
    }
    out->sid = sid->second->get_string();
    auto readMs = [&](const char* key, int* field) {
        auto it = m.find(key);
        if (it == m.end() || !it->second || it->second->get_flag() != message::flag_integer) return;
        const int64_t ms = it->second->get_int();
        // Absurd intervals from the peer would turn the heartbeat off or
        // into a busy loop; keep them within sane bounds.
        if (ms >= 1 && ms <= 24 * 3600 * 1000) *field = int(ms);
    };
    readMs("pingInterval", &out->pingInterval);
    readMs("pingTimeout", &out->pingTimeout);
    return true;
}

// ---- Socket.IO -------------------------------------------------------------

std::string normalizeNamespace(const std::string& nsp)
{
    // The other functions compare namespaces with "/" as plain text, so the default namespace
    // needs this one spelling.
    if (nsp.empty() || nsp == "/") return "/";
    if (nsp[0] == '/') return nsp;
    return "/" + nsp;
}

// Reads the fields in their fixed order: type, attachment count, namespace, id, JSON. For
// 51-/chat,7["a",{"_placeholder":true,"num":0}] that gives BinaryEvent, 1 attachment, /chat, id 7
// and the array. The leading Engine.IO 4 must already be gone. After false, out may be partly
// filled and should not be used.
bool decodePacket(const char* data, size_t size, Packet* out, std::string* error)
{
    auto bad = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    const char* p = data;
    const char* end = data + size;
    if (p >= end || *p < '0' || *p > '6') return bad("unknown packet type");
    out->type = static_cast<PacketType>(*p - '0');
    ++p;
    // Resets the optional fields, so a Packet used again carries nothing over from the one before.
    out->attachments = 0;
    out->nsp = "/";
    out->id = -1;
    out->data.reset();

    if (out->type == PacketType::BinaryEvent || out->type == PacketType::BinaryAck) {
        const char* start = p;
        int64_t n = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            // Tested after each digit, so n stays small however many digits the peer sends, and
            // the cast to int below is exact.
            if (n > kMaxAttachments) return bad("too many attachments");
            ++p;
        }
        // Needs at least one digit and the dash: 5-[] and 51[] both fail, while a count of 0 is
        // accepted.
        if (p == start || p >= end || *p != '-') return bad("bad attachment count");
        ++p;
        out->attachments = int(n);
    }
    // A namespace is recognised by its slash; without one the default set above stands. With no
    // comma the rest of the text is the namespace, so 0/chat has neither id nor payload.
    if (p < end && *p == '/') {
        const char* start = p;
        while (p < end && *p != ',') ++p;
        out->nsp.assign(start, p);
        if (p < end) ++p;  // the comma
        // A protocol-4 peer may append a query to the namespace.
        const size_t q = out->nsp.find('?');
        // Cuts at the question mark, so /chat?token=a is matched as /chat.
        if (q != std::string::npos) out->nsp.resize(q);
        if (out->nsp.empty()) out->nsp = "/";
    }
    if (p < end && *p >= '0' && *p <= '9') {
        int64_t id = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            // Tested before multiplying, so the signed arithmetic cannot overflow. The largest id
            // that passes is 9223372036854775799.
            if (id > (INT64_MAX - 9) / 10) return bad("acknowledgement id too large");
            id = id * 10 + (*p - '0');
            ++p;
        }
        out->id = id;
    }
    // A packet may end here, as a plain connect does; data then stays empty and the checks below
    // decide whether the type allows that.
    if (p < end) {
        std::string err;
        out->data = parseJson(p, size_t(end - p), &err);
        if (!out->data) {
            if (error) *error = err;
            return false;
        }
    }
    switch (out->type) {
        case PacketType::Event:
        case PacketType::BinaryEvent:
            // The order of the tests matters: each one makes the next access valid, from the
            // pointer to the array, its first element and that element's type.
            if (!out->data || out->data->get_flag() != message::flag_array ||
                out->data->get_vector().empty() || !out->data->get_vector()[0] ||
                out->data->get_vector()[0]->get_flag() != message::flag_string)
                return bad("event without a name");
            break;
        case PacketType::Ack:
        case PacketType::BinaryAck:
            if (out->id < 0) return bad("acknowledgement without id");
            if (!out->data || out->data->get_flag() != message::flag_array)
                return bad("acknowledgement without array");
            break;
        default:
            break;
    }
    return true;
}

namespace {

// Writes the header in the order decodePacket reads it, after the Engine.IO message digit 4. nsp
// should come from normalizeNamespace: an empty one would differ from "/" and leave a stray comma.
// A negative id is left out.
void appendHeader(std::string& out, int type, size_t attachments, const std::string& nsp, int64_t id)
{
    out.push_back('4');
    out.push_back(char('0' + type));
    // No count is written for zero attachments. That fits the plain packet kinds, because
    // encodeMessage picks a binary kind when the list is not empty.
    if (attachments) {
        appendInt(out, int64_t(attachments));
        out.push_back('-');
    }
    if (nsp != "/") {
        out += nsp;
        // The comma ends the namespace; without it the id digits or the payload would be read as
        // part of the name.
        out.push_back(',');
    }
    if (id >= 0) appendInt(out, id);
}

}  // namespace

// Builds the body first, because the header needs the packet kind and attachment count, known
// after all arguments are written. attachments should come in empty, since entries already there
// would be counted and shift the numbers. Event a with id 7 and one binary argument in /chat gives
// 451-/chat,7["a",{"_placeholder":true,"num":0}].
std::string encodeMessage(const std::string& nsp, const std::string& name, int64_t id,
                          const std::vector<message::ptr>& args, std::vector<Binary>& attachments)
{
    std::string body;
    body.reserve(64);
    body.push_back('[');
    bool first = true;
    // The event name is the first array element, where decodePacket expects it. An acknowledgement
    // has none, so its array starts with the first argument, or is [] without any.
    if (!name.empty()) {
        appendString(body, name);
        first = false;
    }
    for (const auto& a : args) {
        if (!first) body.push_back(',');
        first = false;
        appendJson(body, a, attachments);
    }
    body.push_back(']');

    const bool binary = !attachments.empty();
    int type;
    if (name.empty())
        type = binary ? int(PacketType::BinaryAck) : int(PacketType::Ack);
    else
        type = binary ? int(PacketType::BinaryEvent) : int(PacketType::Event);

    std::string out;
    out.reserve(body.size() + nsp.size() + 24);
    appendHeader(out, type, attachments.size(), nsp, id);
    out += body;
    return out;
}

std::string encodeConnect(const std::string& nsp)
{
    // The 4 marks an Engine.IO message and the 0 a Connect packet: "/" gives 40 and "/chat" gives
    // 40/chat, with the closing comma. The name should already be normalised.
    std::string out = "40";
    if (nsp != "/") {
        out += nsp;
        out.push_back(',');
    }
    return out;
}

std::string encodeDisconnect(const std::string& nsp)
{
    // Same layout as encodeConnect, with 1 for Disconnect in second place.
    std::string out = "41";
    if (nsp != "/") {
        out += nsp;
        out.push_back(',');
    }
    return out;
}

}  // namespace detail
}  // namespace sio
