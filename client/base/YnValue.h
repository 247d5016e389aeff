#pragma once
// The tagged value handed to CYnObject::setValue: a scalar or an owned string
// travels from a handle to a form without either knowing the other's types.
#include <cstdint>
#include <string>

class CYnValue
{
public:
    // Type codes are shared by every form and handle; never renumber them.
    enum Type : std::uint32_t {
        eEmpty = 0,
        eChar = 1,
        eSChar = 2,
        eShort = 3,
        eUShort = 4,
        eWChar = 5,
        eInt = 6,
        eUInt = 7,
        eLong = 8,
        eULong = 9,
        eInt64 = 10,
        eUInt64 = 11,
        eByte = 12,
        eFloat = 13,
        eDouble = 14,
        eString = 15,
        eWString = 16,
        ePointer = 17,
    };
    static constexpr std::uint32_t kTypeMask = 0x3FFFFFFFu;
    static constexpr std::uint32_t kEmptyFlag = 0x40000000u;

    // A value is built on the caller's stack and passed by const reference;
    // it is never copied.
    CYnValue();
    explicit CYnValue(char v);            // 1
    explicit CYnValue(signed char v);     // 2
    explicit CYnValue(short v);           // 3
    explicit CYnValue(unsigned short v);  // 4
    explicit CYnValue(char16_t v);        // 5 (16-bit wide character)
    explicit CYnValue(int v);             // 6
    explicit CYnValue(unsigned int v);    // 7
    // Codes 8 and 9 are the 32-bit "long" kinds of the wire contract; Linux
    // longs are 64 bits wide, so these take explicit tags.
    struct Long32
    {
        std::int32_t v;
    };
    struct ULong32
    {
        std::uint32_t v;
    };
    explicit CYnValue(Long32 v);               // 8
    explicit CYnValue(ULong32 v);              // 9
    explicit CYnValue(long long v);            // 10
    explicit CYnValue(unsigned long long v);   // 11
    explicit CYnValue(unsigned char v);        // 12
    explicit CYnValue(float v);                // 13
    explicit CYnValue(double v);               // 14
    explicit CYnValue(const std::string& v);   // 15
    explicit CYnValue(const std::wstring& v);  // 16
    explicit CYnValue(const void* v);          // 17
    ~CYnValue();

    CYnValue(const CYnValue&) = delete;
    CYnValue& operator=(const CYnValue&) = delete;

    std::uint32_t type() const { return m_type & kTypeMask; }
    bool isEmpty() const { return (m_type & kEmptyFlag) != 0; }
    std::uint32_t typeWord() const { return m_type; }

    // Numeric getters read the payload as their own type whatever the code;
    // `ok` tells whether the code matched.
    char toChar(bool* ok = nullptr) const;
    signed char toSChar(bool* ok = nullptr) const;
    short toShort(bool* ok = nullptr) const;
    unsigned short toUShort(bool* ok = nullptr) const;
    char16_t toWChar(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const;
    unsigned int toUInt(bool* ok = nullptr) const;
    std::int32_t toLong(bool* ok = nullptr) const;
    std::uint32_t toULong(bool* ok = nullptr) const;
    long long toInt64(bool* ok = nullptr) const;
    unsigned long long toUInt64(bool* ok = nullptr) const;
    unsigned char toByte(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    std::string toString(bool* ok = nullptr) const;
    std::wstring toWString(bool* ok = nullptr) const;
    const void* toPointer(bool* ok = nullptr) const;

    void clear();

private:
    void setScalar(std::uint32_t code, std::uint64_t payload);
    bool check(std::uint32_t code, bool* ok) const;

    union {
        std::uint64_t u64;
        std::uint32_t u32[2];
        std::string* str;
        std::wstring* wstr;
    } m_payload;
    std::uint32_t m_type;
};
