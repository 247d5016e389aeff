/*
 * Keeps one scalar or one heap string in a 64-bit payload beside a type word, whose low bits hold
 * the code and whose kEmptyFlag bit says that nothing is held. Constructors set both, getters read
 * the payload back, and clear() brings the value to the empty state; the destructor goes through
 * it too. The flag decides ownership: a string pointer is followed or deleted only if the flag was
 * off.
 */
#include "YnValue.h"

#include <cstring>
#include <new>

namespace {

// Bytes beyond sizeof(T) stay zero and no sign is extended: short -1 becomes 0xFFFF, which toInt
// then reads as 65535.
template <typename T>
std::uint64_t packBits(T v)
{
    static_assert(sizeof(T) <= sizeof(std::uint64_t), "payload is 64 bits");
    std::uint64_t raw = 0;
    std::memcpy(&raw, &v, sizeof(T));  // little-endian: small values land in the low word
    return raw;
}

// Takes the low bytes only: an int 300 (0x12C) read through toByte gives 0x2C, which is 44.
template <typename T>
T unpackBits(std::uint64_t raw)
{
    T v;
    std::memcpy(&v, &raw, sizeof(T));
    return v;
}

}  // namespace

CYnValue::CYnValue() : m_type(eEmpty | kEmptyFlag)
{
    m_payload.u64 = 0;
}

// For constructors only: it overwrites the payload without freeing a string. The code comes
// without kEmptyFlag, so a stored 0 is a value and not empty.
void CYnValue::setScalar(std::uint32_t code, std::uint64_t payload)
{
    m_payload.u64 = payload;
    m_type = code;
}

CYnValue::CYnValue(char v)
{
    setScalar(eChar, packBits(v));
}
CYnValue::CYnValue(signed char v)
{
    setScalar(eSChar, packBits(v));
}
CYnValue::CYnValue(short v)
{
    setScalar(eShort, packBits(v));
}
CYnValue::CYnValue(unsigned short v)
{
    setScalar(eUShort, packBits(v));
}
CYnValue::CYnValue(char16_t v)
{
    setScalar(eWChar, packBits(v));
}
CYnValue::CYnValue(int v)
{
    setScalar(eInt, packBits(v));
}
CYnValue::CYnValue(unsigned int v)
{
    setScalar(eUInt, packBits(v));
}
CYnValue::CYnValue(Long32 v)
{
    setScalar(eLong, packBits(v.v));
}
CYnValue::CYnValue(ULong32 v)
{
    setScalar(eULong, packBits(v.v));
}
CYnValue::CYnValue(long long v)
{
    setScalar(eInt64, packBits(v));
}
CYnValue::CYnValue(unsigned long long v)
{
    setScalar(eUInt64, packBits(v));
}
CYnValue::CYnValue(unsigned char v)
{
    setScalar(eByte, packBits(v));
}
CYnValue::CYnValue(float v)
{
    setScalar(eFloat, packBits(v));
}
CYnValue::CYnValue(double v)
{
    setScalar(eDouble, packBits(v));
}
// Keeps the address only, so the target must outlive its use. A const char* argument also comes
// here, not to the string constructors, because a pointer conversion ranks above building a
// std::string.
CYnValue::CYnValue(const void* v)
{
    setScalar(ePointer, packBits(v));
}

// The code is written as empty first, so a failed allocation leaves a value
// that owns nothing and frees nothing.
CYnValue::CYnValue(const std::string& v) : m_type(eString | kEmptyFlag)
{
    m_payload.u64 = 0;
    m_payload.str = new (std::nothrow) std::string(v);
    if (m_payload.str) m_type &= ~kEmptyFlag;
}

CYnValue::CYnValue(const std::wstring& v) : m_type(eWString | kEmptyFlag)
{
    m_payload.u64 = 0;
    m_payload.wstr = new (std::nothrow) std::wstring(v);
    if (m_payload.wstr) m_type &= ~kEmptyFlag;
}

CYnValue::~CYnValue()
{
    clear();
}

void CYnValue::clear()
{
    if (isEmpty()) return;
    m_type |= kEmptyFlag;
    // type() masks the flag off, so the code still picks the right delete. For a string the type
    // word goes from 15 to 0x4000000F and ends as 0x40000000.
    if (type() == eString)
        delete m_payload.str;
    else if (type() == eWString)
        delete m_payload.wstr;
    m_type = (m_type & ~kTypeMask) | eEmpty;
    m_payload.u64 = 0;
}

bool CYnValue::check(std::uint32_t code, bool* ok) const
{
    const bool match = type() == code;
    if (ok) *ok = match;
    return match;
}

char CYnValue::toChar(bool* ok) const
{
    check(eChar, ok);
    return unpackBits<char>(m_payload.u64);
}
signed char CYnValue::toSChar(bool* ok) const
{
    check(eSChar, ok);
    return unpackBits<signed char>(m_payload.u64);
}
short CYnValue::toShort(bool* ok) const
{
    check(eShort, ok);
    return unpackBits<short>(m_payload.u64);
}
unsigned short CYnValue::toUShort(bool* ok) const
{
    check(eUShort, ok);
    return unpackBits<unsigned short>(m_payload.u64);
}
char16_t CYnValue::toWChar(bool* ok) const
{
    check(eWChar, ok);
    return unpackBits<char16_t>(m_payload.u64);
}
int CYnValue::toInt(bool* ok) const
{
    check(eInt, ok);
    return unpackBits<int>(m_payload.u64);
}
unsigned int CYnValue::toUInt(bool* ok) const
{
    check(eUInt, ok);
    return unpackBits<unsigned int>(m_payload.u64);
}
// The code must be eLong: a value built from a plain int has code 6, so ok turns false although
// the number reads the same.
std::int32_t CYnValue::toLong(bool* ok) const
{
    check(eLong, ok);
    return unpackBits<std::int32_t>(m_payload.u64);
}
std::uint32_t CYnValue::toULong(bool* ok) const
{
    check(eULong, ok);
    return unpackBits<std::uint32_t>(m_payload.u64);
}
long long CYnValue::toInt64(bool* ok) const
{
    check(eInt64, ok);
    return unpackBits<long long>(m_payload.u64);
}
unsigned long long CYnValue::toUInt64(bool* ok) const
{
    check(eUInt64, ok);
    return unpackBits<unsigned long long>(m_payload.u64);
}
unsigned char CYnValue::toByte(bool* ok) const
{
    check(eByte, ok);
    return unpackBits<unsigned char>(m_payload.u64);
}
float CYnValue::toFloat(bool* ok) const
{
    check(eFloat, ok);
    return unpackBits<float>(m_payload.u64);
}
double CYnValue::toDouble(bool* ok) const
{
    check(eDouble, ok);
    return unpackBits<double>(m_payload.u64);
}
const void* CYnValue::toPointer(bool* ok) const
{
    check(ePointer, ok);
    return unpackBits<const void*>(m_payload.u64);
}

std::string CYnValue::toString(bool* ok) const
{
    // Unlike in the numeric getters, a mismatch must not use the payload: the bits of an int would
    // be followed as an address.
    if (check(eString, ok) && !isEmpty()) return *m_payload.str;
    return std::string();
}

std::wstring CYnValue::toWString(bool* ok) const
{
    if (check(eWString, ok) && !isEmpty()) return *m_payload.wstr;
    return std::wstring();
}
