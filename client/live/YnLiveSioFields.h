#pragma once
// The readers of socket.io message values that every listener of the live
// chat, the global message channel and the messaging channel reads with, and
// the Base64 decoder the replies and the chat share.
//
// A reader never fails: an absent message, or a message of a kind its row
// does not list, gives the default.
//
//                 integer           double      string              boolean
//   Bool          value != 0        false       false               value
//   Int           low 32 bits       default     atoi of the text    1 / 0
//   Int64         value             default     decimal, else def.  1 / 0
//   Double        value             value       atof of the text    default
//   String        decimal text      default     the text            default
//   WString       decimal text      default     UTF-8 made wide     default
#include <sio_message.h>

#include <cstdint>
#include <string>

bool sioMessageToBool(const sio::message::ptr& value);
int sioMessageToInt(const sio::message::ptr& value, int def = 0);
long long sioMessageToInt64(const sio::message::ptr& value, long long def = 0);
double sioMessageToDouble(const sio::message::ptr& value, double def = 0.0);
std::string sioMessageToString(const sio::message::ptr& value, const std::string& def = std::string());
std::wstring sioMessageToWString(const sio::message::ptr& value, const std::wstring& def = std::wstring());

// A key of an object message (an empty pointer for another kind or a missing
// key), and that key read as int (default 0) or as UTF-8 text made wide.
const sio::message::ptr& ynSioMember(const sio::message::ptr& object, const char* key);
int ynSioInt(const sio::message::ptr& object, const char* key);
std::wstring ynSioWide(const sio::message::ptr& object, const char* key);

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"): decoding stops at the first "="
// or at the first character outside the alphabet; a trailing group of 2 or 3
// characters gives 1 or 2 bytes, a lone trailing character none.
std::string base64Decode(const std::string& text);
