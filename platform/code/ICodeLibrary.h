#pragma once
// YnCode: the small encoding library the client uses to keep a remembered
// password unreadable at rest. One kind is offered: an 8-byte-block cipher
// (two-key triple DES, ECB, no padding: callers pad to whole blocks
// themselves) with a 16-byte key, plus a text form of cipher bytes (base64)
// so that they can live in a TEXT column.
//
// Every operation that fills a buffer takes its capacity in outLen and
// returns the bytes written there; a result that would not fit is refused
// (false) instead of overrunning the buffer.
#include <cstddef>

#if defined(YNCODE_BUILD)
#define YNCODE_API __attribute__((visibility("default")))
#else
#define YNCODE_API
#endif

// Library kinds for CreateCodeLibrary.
enum : int {
    eCodeKindBlock8 = 2,  // 8-byte blocks, 16-byte key
};

class YNCODE_API ICodeLibrary
{
public:
    virtual ~ICodeLibrary() = default;

    // Block size the caller works with; only 8 is accepted. Returns 0 on
    // success, -1 when the value is refused.
    virtual int setConfig(int blockSize) = 0;
    // The cipher key; exactly 16 bytes. False when refused.
    virtual bool setKey(const unsigned char* key, int length) = 0;

    // Enciphers length bytes (a whole number of blocks) into out.
    virtual bool encrypt(const unsigned char* in, int length, unsigned char* out, int& outLen) = 0;
    // Deciphers length bytes (a whole number of blocks) into out.
    virtual bool decrypt(const unsigned char* in, int length, unsigned char* out, int& outLen) = 0;
    // Cipher bytes to printable text (no terminating zero is counted in
    // outLen, one is written when it fits).
    virtual bool toText(const unsigned char* in, int length, char* out, int& outLen) = 0;
    // The reverse of toText; false for text that is not a valid encoding.
    virtual bool fromText(const char* in, int length, unsigned char* out, int& outLen) = 0;
};

extern "C" {
// A new library object of the kind, or null for an unknown kind.
YNCODE_API ICodeLibrary* CreateCodeLibrary(int kind);
// Destroys *library (when not null) and clears the pointer.
YNCODE_API void DestroyCodeLibrary(ICodeLibrary** library);
}
