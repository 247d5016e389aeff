/*
 * Puts a block cipher and a text form of its bytes on top of OpenSSL's EVP calls, behind an
 * interface whose objects come from the factory at the end. Both cipher directions share one
 * routine, which refuses to work until a block size and a key have been accepted, in either order;
 * the text conversions need neither. Arguments and capacity are checked before the output is
 * touched, and outLen changes only on success.
 */
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>

#include "ICodeLibrary.h"

namespace {

constexpr int kBlock = 8;
constexpr int kKeyLength = 16;

class CCodeBlock8 final : public ICodeLibrary
{
public:
    int setConfig(int blockSize) override
    {
        if (blockSize != kBlock) {
            return -1;
        }
        // Only the acceptance is remembered; a later refused value does not undo it.
        m_configured = true;
        return 0;
    }

    bool setKey(const unsigned char* key, int length) override
    {
        if (!key || length != kKeyLength) {
            return false;
        }
        // Copied, so the caller's buffer need not outlive the call. A refused key leaves the
        // earlier one in force.
        std::memcpy(m_key, key, kKeyLength);
        m_hasKey = true;
        return true;
    }

    bool encrypt(const unsigned char* in, int length, unsigned char* out, int& outLen) override
    {
        return run(true, in, length, out, outLen);
    }

    bool decrypt(const unsigned char* in, int length, unsigned char* out, int& outLen) override
    {
        return run(false, in, length, out, outLen);
    }

    bool toText(const unsigned char* in, int length, char* out, int& outLen) override
    {
        if ((!in && length > 0) || !out || length < 0) {
            return false;
        }
        const long need = 4L * ((length + 2) / 3);
        // The extra byte is for the terminating zero EVP_EncodeBlock writes: 16 bytes give 24
        // characters and need room for 25.
        if (need + 1 > outLen) {
            return false;
        }
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), in, length);
        if (written < 0) {
            return false;
        }
        outLen = written;
        return true;
    }

    bool fromText(const char* in, int length, unsigned char* out, int& outLen) override
    {
        if ((!in && length > 0) || !out || length < 0 || length % 4 != 0) {
            return false;
        }
        if (length == 0) {
            outLen = 0;
            return true;
        }
        // length is at least 4 here, so both look-backs stay inside the text.
        int pad = 0;
        if (in[length - 1] == '=') {
            ++pad;
            if (in[length - 2] == '=') {
                ++pad;
            }
        }
        const int need = length / 4 * 3;
        // Room is needed for the padding bytes too: 24 characters ending in "==" need 18 bytes,
        // though outLen becomes 16.
        if (need > outLen) {
            return false;
        }
        const int written = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(in), length);
        // The decoder skips blanks at the ends, so a shorter result also means refusal.
        if (written < 0 || written != need) {
            return false;
        }
        // EVP_DecodeBlock counts the bytes that '=' stands for; they are not data.
        outLen = written - pad;
        return true;
    }

private:
    bool run(bool encipher, const unsigned char* in, int length, unsigned char* out, int& outLen)
    {
        if (!m_configured || !m_hasKey || !in || !out || length <= 0 || length % kBlock != 0 ||
            length > outLen) {
            return false;
        }
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
        if (!ctx) {
            return false;
        }
        if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, m_key, nullptr, encipher ? 1 : 0) != 1) {
            return false;
        }
        // With padding on, enciphering 16 bytes would write 24, past the capacity checked above.
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        int n = 0;
        int tail = 0;
        if (EVP_CipherUpdate(ctx.get(), out, &n, in, length) != 1) {
            return false;
        }
        if (EVP_CipherFinal_ex(ctx.get(), out + n, &tail) != 1) {
            return false;
        }
        outLen = n + tail;
        return true;
    }

    unsigned char m_key[kKeyLength] = {};
    bool m_configured = false;
    bool m_hasKey = false;
};

}  // namespace

extern "C" {

ICodeLibrary* CreateCodeLibrary(int kind)
{
    if (kind != eCodeKindBlock8) {
        return nullptr;
    }
    return new CCodeBlock8();
}

void DestroyCodeLibrary(ICodeLibrary** library)
{
    if (library && *library) {
        delete *library;
        *library = nullptr;
    }
}
}
