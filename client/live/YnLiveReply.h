#pragma once
// The common ground of the live API's reply readers: the lenient value
// getters, the "status"/"message" envelope, the parse entry with its limits,
// the reader of the replies that carry only a status, a flag, a number or a
// text, and the plug-in of the live rows into the HTTP result dispatcher.
//
// A reader never throws and never logs: it returns a code of the error-text
// table (0 read, 2 empty, 3 failure status, 8 failure of the info style,
// 12 no valid JSON, 13 unreadable) and keeps the server's message in the
// record's text. The requester sets the record's type code.
#include <json/json.h>

#include <exception>
#include <memory>
#include <string>

#include "YnBase.h"
#include "YnHttpParse.h"

// Value getters: a value of a kind the table does not list gives the default.
//   int:    integer (fitting 32 bits), real truncated toward zero, atoi of a
//           text, true 1 / false 0; a real or a text outside the int range
//           gives the default
//   bool:   non-zero integer, atoi of a text non-zero, the boolean; else false
//   double: integer, real, atof of a text
//   string: integer or real as decimal text, the text's UTF-8 bytes
//   wide:   as string, converted from UTF-8
int jsonGetInt(const Json::Value& v, int def = 0);
bool jsonGetBool(const Json::Value& v);
double jsonGetDouble(const Json::Value& v, double def = 0.0);
std::string jsonGetString(const Json::Value& v, const std::string& def = std::string());
std::wstring jsonGetWString(const Json::Value& v, const std::wstring& def = std::wstring());

// Null, or an array or object without elements.
bool jsonIsEmpty(const Json::Value& v);
// A member of an object (null for a missing key or a root that is no object).
const Json::Value& jsonMember(const Json::Value& v, const char* key);

// code = "status" (-1 when the key is missing, 0 when it is null or of
// another kind), text = "message" as wide text.
void readReplyEnvelope(const Json::Value& root, _YnBase& record);

// Standard Base64 of UTF-8 text, decoded to wide text ("" when it is no
// Base64).
std::wstring decodeBase64Text(const std::string& text);

// The replies the live API may send are small; anything beyond this is
// refused as unreadable.
constexpr std::size_t kLiveReplyMaxBytes = 8u * 1024u * 1024u;
constexpr int kLiveReplyMaxDepth = 64;

// Parses the reply text and runs the reader on its root: 12 when the text is
// no JSON (or deeper or larger than the limits allow), 13 when the reader
// throws (whatever it wrote stays), else the reader's code.
template <class Read>
int parseJsonReply(const std::string& text, Read read)
{
    if (text.size() > kLiveReplyMaxBytes) return 12;
    Json::Value root;
    {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = kLiveReplyMaxDepth;
        builder["collectComments"] = false;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        try {
            if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return 12;
        } catch (const std::exception&) {
            return 12;  // nesting beyond the stack limit
        }
    }
    try {
        return read(root);
    } catch (...) {
        return 13;
    }
}

// The replies of rows 2, 9, 12, 13 (status-200 style) and 21, 29, 30, 32, 33
// (info style): fills code, text and value of a plain record.
int parseStatusReply(const Json::Value& root, _YnBase& record, int apiIndex);

// Plugs a reader of one row into the HTTP result dispatcher: the dispatcher
// makes a Record for the row, and read(root, record, apiIndex) fills it from
// the parsed reply (through parseJsonReply, so its limits and the codes 12
// and 13 hold for every row).
template <class Record, class Read>
void plugLiveReplyReader(int apiIndex, Read read)
{
    setHttpReplyReader(
        apiIndex, [] { return std::static_pointer_cast<_YnBase>(std::make_shared<Record>()); },
        [read](const std::shared_ptr<_YnBase>& record, const std::string& body, int index) {
            auto typed = std::dynamic_pointer_cast<Record>(record);
            if (!typed) return 13;
            return parseJsonReply(body, [&](const Json::Value& root) { return read(root, *typed, index); });
        });
}

// Plugs the live rows' readers into the HTTP result dispatcher (the course
// lists, the room information, the fan medals, the rankings, the treasure
// rows, the front cover, roles, gift score, flowers, gift exchange, polls,
// the status rows 9, 12, 13, 29, 30, 32 and the share link). Call once
// before the first request; calling again is harmless.
void ynInstallLiveReplyReaders();
