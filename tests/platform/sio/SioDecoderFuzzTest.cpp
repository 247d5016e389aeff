// A bounded fuzz run of the frame decoder inside the normal test suite: a
// corpus of real frames, then random and mutated inputs for a few seconds.
// The real libFuzzer target (fuzz_sio_decoder) shares the same entry.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "SioFuzzEntry.h"

namespace {

// The list is built on first use and handed out by const reference, so mutations work on a copy
// and the seeds stay intact. The first digit is the engine frame type and the rest its payload:
// "462-/chat,3[...]" is engine message 4, packet type 6, 2 attachments, namespace /chat, id 3.
const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> c = {
        "0{\"sid\":\"abc\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":"
        "1000000}",
        "2",
        "3",
        "6",
        "1",
        "40",
        "40{\"sid\":\"x\"}",
        "40/chat,{\"sid\":\"y\"}",
        "41/chat,",
        "42[\"message\",{\"type\":\"text\",\"content\":\"\\u4f60\\u597d\",\"id\":12}]",
        "42/chat,[\"online\",[{\"id\":1,\"nickname\":\"a\",\"admin\":true,\"roles\":[\"leader\"]}]]",
        "42/message,[\"global_message\",{\"type\":\"treasure\",\"data\":{\"course_id\":3021}}]",
        "4317[{\"status\":0,\"messages\":\"\",\"data\":{\"id\":5,\"registerDate\":1500000000000}}]",
        "451-[\"pic\",{\"_placeholder\":true,\"num\":0}]",
        "462-/chat,3[{\"_placeholder\":true,\"num\":0},{\"_placeholder\":true,\"num\":1}]",
        "44/chat,{\"message\":\"Invalid namespace\"}",
        "42[\"x\",1.5e10,-0,true,false,null,\"\\ud83d\\ude00\"]",
        "[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]",
    };
    return c;
}

TEST(SioDecoderFuzz, CorpusAndMutationsNeverCrashOrHang)
{
    // A fixed seed repeats the same sequence of inputs on each run; only how far it gets depends
    // on the machine's speed.
    std::mt19937_64 rng(20261214);
    for (const auto& s : corpus())
        siotest::fuzzDecodeOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());

    const char interesting[] = "0123456789[]{}\",:/-_\\utrnfle.+ ";
    // The clock is read once per batch of 200, so the loop may run slightly past three seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t runs = 0;
    std::string input;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int batch = 0; batch < 200; ++batch, ++runs) {
            const auto& seed = corpus()[rng() % corpus().size()];
            input = seed;
            const int mutations = 1 + int(rng() % 6);
            for (int m = 0; m < mutations; ++m) {
                // The position may equal the size, which lets insertions append. Cases that touch
                // an existing byte wrap it instead: size 3 and pos 3 give index 0.
                const size_t pos = input.empty() ? 0 : rng() % (input.size() + 1);
                switch (rng() % 6) {
                    case 0:  // flip a byte
                        if (!input.empty()) input[pos % input.size()] = char(rng());
                        break;
                    case 1:  // insert a syntax character
                        input.insert(pos, 1, interesting[rng() % (sizeof interesting - 1)]);
                        break;
                    case 2:  // delete a stretch
                        if (!input.empty()) input.erase(pos % input.size(), 1 + rng() % 8);
                        break;
                    case 3:  // duplicate a stretch
                        if (!input.empty()) {
                            const size_t from = rng() % input.size();
                            // substr returns a separate copy, clamped at the end, so inserting it
                            // into the same string is well defined.
                            input.insert(pos, input.substr(from, 1 + rng() % 16));
                        }
                        break;
                    case 4:  // cut
                        // pos never exceeds the size, so this only shortens. It can leave an empty
                        // string, which is why other cases test for that before taking a
                        // remainder.
                        input.resize(pos);
                        break;
                    default:  // pure noise
                        input.assign(rng() % 64, '\0');
                        for (auto& ch : input) ch = char(rng());
                }
            }
            siotest::fuzzDecodeOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
    // Five batches make exactly 1000 runs, so passing takes at least six.
    EXPECT_GT(runs, 1000u);
}

}  // namespace
