/*
 * Tests a block cipher and its text form through the ICodeLibrary interface. An object comes from
 * the factory and goes back through DestroyCodeLibrary, which a unique_ptr with its own deleter
 * calls here. Enciphering needs setConfig and setKey first, and makeReady does both for the tests
 * that want a usable object. Output lengths travel through one int reference: the caller puts in
 * the buffer's capacity and reads back the number of units written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ICodeLibrary.h"

namespace {

struct LibraryDeleter
{
    // The call wants the pointer's address in order to clear it; that is this by-value parameter,
    // so the copy is cleared and not the unique_ptr's own field.
    void operator()(ICodeLibrary* lib) const { DestroyCodeLibrary(&lib); }
};
using LibraryPtr = std::unique_ptr<ICodeLibrary, LibraryDeleter>;

// Sixteen letters and a terminating zero make 17 bytes, hence the length 16 at the calls and not
// sizeof.
const unsigned char kKey[] = "mirolunafekopazi";

// Checks with EXPECT, since a gtest ASSERT returns without a value and would not compile in a
// function that returns a pointer.
LibraryPtr makeReady()
{
    LibraryPtr lib(CreateCodeLibrary(eCodeKindBlock8));
    EXPECT_TRUE(lib);
    EXPECT_EQ(0, lib->setConfig(8));
    EXPECT_TRUE(lib->setKey(kKey, 16));
    return lib;
}

TEST(CodeLibrary, FactoryKnowsOnlyItsKindAndDestroyClearsThePointer)
{
    EXPECT_EQ(nullptr, CreateCodeLibrary(1));
    EXPECT_EQ(nullptr, CreateCodeLibrary(0));
    ICodeLibrary* lib = CreateCodeLibrary(eCodeKindBlock8);
    ASSERT_NE(nullptr, lib);
    DestroyCodeLibrary(&lib);
    EXPECT_EQ(nullptr, lib);
    DestroyCodeLibrary(&lib);  // a second call is harmless
    DestroyCodeLibrary(nullptr);
}

TEST(CodeLibrary, RefusesWrongConfigurationAndKeys)
{
    LibraryPtr lib(CreateCodeLibrary(eCodeKindBlock8));
    EXPECT_EQ(-1, lib->setConfig(16));
    // One thing is wrong at a time: a good pointer with a length one short, then the right length
    // with no key.
    EXPECT_FALSE(lib->setKey(kKey, 15));
    EXPECT_FALSE(lib->setKey(nullptr, 16));
    unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char out[8];
    // Room for the whole block, so the refusal below cannot come from a small buffer.
    int outLen = sizeof(out);
    // Neither configured nor keyed yet: nothing is enciphered.
    EXPECT_FALSE(lib->encrypt(in, 8, out, outLen));
}

TEST(CodeLibrary, BlocksRoundTripAndDependOnTheKey)
{
    auto lib = makeReady();
    for (int blocks : {1, 2, 16, 33}) {
        std::vector<unsigned char> plain(blocks * 8);
        // Gives 1, 8, 15 and so on; the pattern repeats after 256 bytes, so the first 32 blocks
        // all differ.
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 1);
        std::vector<unsigned char> cipher(plain.size());
        int cipherLen = static_cast<int>(cipher.size());
        ASSERT_TRUE(lib->encrypt(plain.data(), static_cast<int>(plain.size()), cipher.data(), cipherLen));
        ASSERT_EQ(static_cast<int>(plain.size()), cipherLen);
        EXPECT_NE(plain, cipher);

        std::vector<unsigned char> back(plain.size());
        int backLen = static_cast<int>(back.size());
        ASSERT_TRUE(lib->decrypt(cipher.data(), cipherLen, back.data(), backLen));
        EXPECT_EQ(plain, back);

        LibraryPtr other(CreateCodeLibrary(eCodeKindBlock8));
        other->setConfig(8);
        other->setKey(reinterpret_cast<const unsigned char*>("0123456789abcdef"), 16);
        std::vector<unsigned char> wrong(plain.size());
        int wrongLen = static_cast<int>(wrong.size());
        // A wrong key still reports success; it shows in the bytes alone.
        ASSERT_TRUE(other->decrypt(cipher.data(), cipherLen, wrong.data(), wrongLen));
        EXPECT_NE(plain, wrong);
    }
}

TEST(CodeLibrary, RefusesPartialBlocksAndSmallBuffers)
{
    auto lib = makeReady();
    unsigned char in[16] = {};
    unsigned char out[16];
    int outLen = sizeof(out);
    EXPECT_FALSE(lib->encrypt(in, 7, out, outLen));
    EXPECT_FALSE(lib->encrypt(in, 0, out, outLen));
    // Set anew before the call, because the length is passed by reference.
    outLen = 8;
    EXPECT_FALSE(lib->encrypt(in, 16, out, outLen));  // would not fit
    outLen = 8;
    EXPECT_FALSE(lib->decrypt(in, 16, out, outLen));
}

TEST(CodeLibrary, TextFormRoundTripsEveryLength)
{
    auto lib = makeReady();
    for (int n : {0, 1, 2, 3, 8, 16, 17, 255}) {
        std::vector<unsigned char> bytes(n);
        for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(255 - i);
        // Four characters for each begun group of three bytes, plus the terminating zero: 8 bytes
        // need 4 * 3 + 1 = 13.
        std::vector<char> text(4 * ((n + 2) / 3) + 1);
        int textLen = static_cast<int>(text.size());
        ASSERT_TRUE(lib->toText(bytes.data(), n, text.data(), textLen)) << n;
        // textLen comes back without the terminating zero, which would fail isprint.
        for (int i = 0; i < textLen; ++i) {
            EXPECT_TRUE(std::isprint(static_cast<unsigned char>(text[i]))) << n;
        }
        std::vector<unsigned char> back(n + 3);
        int backLen = static_cast<int>(back.size());
        ASSERT_TRUE(lib->fromText(text.data(), textLen, back.data(), backLen)) << n;
        // Must hold before std::equal, which reads n bytes from back without a bound of its own.
        ASSERT_EQ(n, backLen);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin())) << n;
    }
}

TEST(CodeLibrary, TextFormRefusesBadInputAndSmallBuffers)
{
    auto lib = makeReady();
    unsigned char out[64];
    int outLen = sizeof(out);
    EXPECT_FALSE(lib->fromText("abc", 3, out, outLen));  // not a multiple of 4
    outLen = sizeof(out);
    EXPECT_FALSE(lib->fromText("ab!?", 4, out, outLen));  // not base64
    const unsigned char bytes[9] = {};
    char text[12];
    int textLen = sizeof(text);  // needs 12 plus the terminating zero
    EXPECT_FALSE(lib->toText(bytes, 9, text, textLen));
    // Four characters without padding decode to 3 bytes, one more than fits.
    outLen = 2;
    EXPECT_FALSE(lib->fromText("AAAA", 4, out, outLen));
}

}  // namespace
