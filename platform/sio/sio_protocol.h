#pragma once
// Wire format of Engine.IO (versions 3 and 4, WebSocket transport) and of
// Socket.IO packets (protocols 4 and 5) with their JSON payloads. Pure
// functions, no Qt and no I/O, so the decoder can be driven by the tests and
// the fuzz target on its own. Everything that comes from the peer is checked:
// a malformed frame gives `false` and an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sio_message.h"

namespace sio {
namespace detail {

using Binary = std::shared_ptr<const std::string>;

// Deepest nesting of arrays and objects accepted from the peer.
constexpr int kMaxJsonDepth = 256;
// Most binary attachments one packet may announce.
constexpr int kMaxAttachments = 4096;

// ---- JSON ----------------------------------------------------------------

// Appends the JSON text of `value` to `out`. Binary messages become
// {"_placeholder":true,"num":n} and their data is appended to `attachments`.
// An empty pointer is written as null; NaN and infinities as null.
void appendJson(std::string& out, const message::ptr& value, std::vector<Binary>& attachments);

// Parses one JSON value that fills [data, data+size) (white space around it
// allowed). Integers that fit 64 bits become integer messages, every other
// number a double message. Returns an empty pointer and sets `error` on
// malformed input.
message::ptr parseJson(const char* data, size_t size, std::string* error = nullptr);

// Replaces every placeholder object inside `value` by the binary message of
// its attachment. False when a placeholder names a missing attachment.
bool fillPlaceholders(message::ptr& value, const std::vector<Binary>& attachments);

// ---- Engine.IO -------------------------------------------------------------

enum class EngineType : char {
    Open = '0',
    Close = '1',
    Ping = '2',
    Pong = '3',
    Message = '4',
    Upgrade = '5',
    Noop = '6'
};

// What the open packet tells the client.
struct Handshake
{
    std::string sid;
    int pingInterval = 25000;
    int pingTimeout = 20000;
};

// Splits a text frame into its Engine.IO type and payload (the payload starts
// at `*payload` within `data`). False for an empty frame or an unknown type.
bool parseEngineText(const char* data, size_t size, EngineType* type, size_t* payload);
bool parseHandshake(const char* data, size_t size, Handshake* out, std::string* error = nullptr);

// ---- Socket.IO -------------------------------------------------------------

enum class PacketType : int {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6
};

struct Packet
{
    PacketType type = PacketType::Event;
    int attachments = 0;    // binary frames that follow (binary kinds only)
    std::string nsp = "/";  // always starts with '/'
    int64_t id = -1;        // acknowledgement id, -1 when none
    message::ptr data;      // the JSON payload, empty when the packet has none
};

// Decodes the text of one Socket.IO packet (the Engine.IO message payload).
// Placeholders are left in `data`; fill them once the attachments arrived.
// Checks the shapes the client relies on: an event carries an array whose
// first element is the event name, an acknowledgement an array.
bool decodePacket(const char* data, size_t size, Packet* out, std::string* error = nullptr);

// "" and "/" are the default namespace; "chat" and "/chat" the same one.
std::string normalizeNamespace(const std::string& nsp);

// Encodes an event or an acknowledgement as the text of an Engine.IO message
// ("4" + Socket.IO packet). `name` empty means an acknowledgement of `id`;
// otherwise an event whose acknowledgement is asked when `id` >= 0. Binary
// arguments go to `attachments` and switch the packet to its binary kind.
std::string encodeMessage(const std::string& nsp, const std::string& name, int64_t id,
                          const std::vector<message::ptr>& args, std::vector<Binary>& attachments);

// "40<nsp>," / "41<nsp>," as an Engine.IO message.
std::string encodeConnect(const std::string& nsp);
std::string encodeDisconnect(const std::string& nsp);

}  // namespace detail
}  // namespace sio
