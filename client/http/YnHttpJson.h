#pragma once
// The common ground of every JSON reply reader (the account rows, the live
// rows, the messaging rows): the lenient value getters, the member lookup,
// the "status"/"message" envelopes, the parse entry with its limits, and the
// plug-in of a reader into the HTTP result dispatcher.
//
// A reader never throws and never logs: it returns a code of the error-text
// table and keeps the server's message in the record's text.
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

// An object's member read by key; the readers take these in with a
// using-declaration.
namespace ynjson {
inline int intOf(const Json::Value& object, const char* key, int def = 0)
{
    return jsonGetInt(jsonMember(object, key), def);
}

inline std::wstring textOf(const Json::Value& object, const char* key)
{
    return jsonGetWString(jsonMember(object, key));
}

// The status-200 envelope: 2 for an empty reply (its text in the record),
// 13 without "status", 3 for another status (its message in the text), -1
// to read on.
int readStatus200(const Json::Value& root, _YnBase& record);
}  // namespace ynjson

// code = "status" (-1 when the key is missing, 0 when it is null or of
// another kind), text = "message" as wide text.
void readReplyEnvelope(const Json::Value& root, _YnBase& record);

// The replies the API may send are small; anything beyond this is refused as
// unreadable.
constexpr std::size_t kJsonReplyMaxBytes = 8u * 1024u * 1024u;
constexpr int kJsonReplyMaxDepth = 64;

// Parses the reply text and runs the reader on its root (the reader's to use
// up: it goes when the reader returns): 12 when the text is
// no JSON (or deeper or larger than the limits allow), 13 when the reader
// throws (whatever it wrote stays), else the reader's code.
template <class Read>
int parseJsonReply(const std::string& text, Read read)
{
    if (text.size() > kJsonReplyMaxBytes) return 12;
    Json::Value root;
    {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = kJsonReplyMaxDepth;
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

// Plugs a reader of one row into the HTTP result dispatcher: read(root,
// record, apiIndex) fills the row's Record from the parsed reply (through
// parseJsonReply, so its limits and the codes 12 and 13 hold for every row;
// 13 too when the record is of another type). The dispatcher makes the
// Record for the row, or, with makeRecord false, the requester hands its own.
template <class Record, class Read>
void plugJsonReplyReader(int apiIndex, Read read, bool makeRecord = true)
{
    YnHttpRecordFactory factory;
    if (makeRecord) factory = [] { return std::static_pointer_cast<_YnBase>(std::make_shared<Record>()); };
    setHttpReplyReader(apiIndex, factory,
                       [read](const std::shared_ptr<_YnBase>& record, const std::string& body, int index) {
                           auto typed = std::dynamic_pointer_cast<Record>(record);
                           if (!typed) return 13;
                           return parseJsonReply(
                               body, [&](Json::Value& root) { return read(root, *typed, index); });
                       });
}
