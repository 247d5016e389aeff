#include "SioFuzzEntry.h"

#include <memory>
#include <string>
#include <vector>

#include "sio_protocol.h"

namespace siotest {

using namespace sio::detail;

void fuzzDecodeOne(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    EngineType type;
    size_t at = 0;
    if (!parseEngineText(text, size, &type, &at)) {
        // Also feed the raw bytes straight to the JSON reader.
        std::string err;
        (void)parseJson(text, size, &err);
        return;
    }
    if (type == EngineType::Open) {
        Handshake h;
        (void)parseHandshake(text + at, size - at, &h);
        return;
    }
    if (type != EngineType::Message) return;
    Packet p;
    std::string err;
    if (!decodePacket(text + at, size - at, &p, &err)) return;
    // Attachments as they would arrive: a few short frames from the input.
    std::vector<Binary> bins;
    for (int i = 0; i < p.attachments && i < 8; ++i)
        bins.push_back(std::make_shared<const std::string>(text, size % (i + 2)));
    if (!fillPlaceholders(p.data, bins)) return;
    // What the client does with a decoded packet: read it and, for an ack
    // request, write an answer with the same values.
    std::vector<Binary> out;
    std::vector<sio::message::ptr> args;
    if (p.data && p.data->get_flag() == sio::message::flag_array) args = p.data->get_vector();
    const std::string encoded = encodeMessage(p.nsp, std::string(), p.id < 0 ? 0 : p.id, args, out);
    Packet again;
    if (!decodePacket(encoded.data() + 1, encoded.size() - 1, &again, &err)) __builtin_trap();
}

}  // namespace siotest
