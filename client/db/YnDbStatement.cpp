/*
 * Packs the values of an SQL statement into one byte buffer and runs the statement on a
 * connection. The add methods append tagged values to CYnDbValues, which takes its memory from a
 * stock of fixed blocks or, for larger sizes, from the heap. bindAll later walks those values and
 * binds them to a prepared record. ynDbQuery and ynDbExecute prepare a record for a single use,
 * while CYnDbStatementCache keeps records for texts that recur. Failures come back as a null
 * record or a negative result, with the connection's message in error if the caller passed one.
 */
#include "YnDbStatement.h"

#include <YnDbW.h>

#include <algorithm>
#include <cwchar>

#include "YnDbStock.h"
#include "mycpp/myString.h"

namespace {

constexpr std::size_t kValueBlock = CYnDbValueStock::kBlock;

}  // namespace

std::size_t ynDbUtf8Size(const wchar_t* text, std::size_t size)
{
    return mycpp::myString::utf8Size(text, size);
}

void ynDbWriteUtf8(char* out, const wchar_t* text, std::size_t size)
{
    mycpp::myString::writeUtf8(out, text, size);
}

// Measures first and then writes into a string of exactly that size, so both helpers must agree on
// the byte count.
std::string ynDbToUtf8(const wchar_t* text, std::size_t size)
{
    std::string out(ynDbUtf8Size(text, size), '\0');
    ynDbWriteUtf8(&out[0], text, size);
    return out;
}

CYnDbParam::CYnDbParam(const std::wstring& v) : m_kind(eText), m_text(ynDbToUtf8(v.data(), v.size())) {}

// A null pointer becomes SQL NULL, while an empty string stays an empty text.
CYnDbParam::CYnDbParam(const wchar_t* v)
    : m_kind(v ? eText : eNull), m_text(v ? ynDbToUtf8(v, std::wcslen(v)) : std::string())
{
}

// ---------------------------------------------------------------------------
// CYnDbValues

CYnDbValues::CYnDbValues(const CYnDbValues& other)
{
    if (other.m_size > 0) {
        std::memcpy(append(other.m_size), other.m_data, other.m_size);
    }
}

// Makes room for size bytes in total and keeps the contents. Above the block size the capacity at
// least doubles, so repeated appends copy little: from 1000 bytes, a request for 1100 gives 2000
// and one for 5000 gives 5000.
void CYnDbValues::reserve(std::size_t size)
{
    if (size <= m_capacity) {
        return;
    }
    std::size_t capacity = kValueBlock;
    char* data = nullptr;
    if (size <= kValueBlock) {
        data = static_cast<char*>(CYnDbValueStock::take());
    } else {
        capacity = std::max<std::size_t>(size, 2 * static_cast<std::size_t>(m_capacity));
        data = new char[capacity];
    }
    if (m_size > 0) {
        std::memcpy(data, m_data, m_size);
    }
    // Only after the copy, since this frees the old buffer. release leaves m_size alone, so it
    // still counts the copied bytes.
    release();
    m_data = data;
    m_capacity = static_cast<std::uint32_t>(capacity);
}

void CYnDbValues::release()
{
    // The capacity tells where the buffer came from. reserve uses the heap only for sizes above
    // kValueBlock, so an equal capacity means a stock block; a heap buffer of exactly that size
    // would be handed to the wrong owner.
    if (m_capacity == kValueBlock) {
        CYnDbValueStock::give(m_data);
    } else {
        delete[] m_data;
    }
    m_data = nullptr;
    m_capacity = 0;
}

// ---------------------------------------------------------------------------
// CYnDbStatement

void CYnDbStatement::addInt(std::int64_t value)
{
    char* out = m_values.append(1 + sizeof value);
    out[0] = eTagInt;
    // Copied bytewise because the position after the tag need not be aligned for a 64-bit integer.
    std::memcpy(out + 1, &value, sizeof value);
    ++m_count;
}

const YnDbSqlText& CYnDbStatement::emptyText()
{
    // Never destroyed: statements are still made while the process ends.
    static const YnDbSqlText& empty = *new YnDbSqlText(ynDbLastingSqlText(L""));
    return empty;
}

void CYnDbStatement::addText(const wchar_t* text, std::size_t size)
{
    // Nearly every text is ASCII up to its end (or its first NUL, where the
    // stored text ends): a byte per character, copied in one pass. Any
    // other character takes the full conversion.
    std::size_t ascii = 0;
    // One comparison for both ends: NUL wraps round to the largest value.
    while (ascii < size && static_cast<std::uint32_t>(text[ascii]) - 1u < 0x7Fu) ++ascii;
    const bool plain = ascii == size || text[ascii] == L'\0';
    const std::uint32_t bytes = static_cast<std::uint32_t>(plain ? ascii : ynDbUtf8Size(text, size));
    // Layout: tag, four-byte length, UTF-8 bytes, closing NUL. "abc" takes 1 + 4 + 3 + 1 = 9
    // bytes. The NUL is there because bindAll passes text on as a plain char pointer without a
    // length.
    char* out = m_values.append(1 + sizeof bytes + bytes + 1);
    *out++ = eTagText;
    std::memcpy(out, &bytes, sizeof bytes);
    out += sizeof bytes;
    if (plain) {
        for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    } else {
        ynDbWriteUtf8(out, text, size);
    }
    out[bytes] = '\0';
    ++m_count;
}

void CYnDbStatement::add(const wchar_t* value)
{
    if (value) {
        addText(value, std::wcslen(value));
    } else {
        addNull();
    }
}

void CYnDbStatement::addNull()
{
    *m_values.append(1) = eTagNull;
    ++m_count;
}

void CYnDbStatement::add(const CYnDbParam& value)
{
    switch (value.kind()) {
        case CYnDbParam::eInt:
            addInt(value.toInt());
            break;
        case CYnDbParam::eText: {
            const std::uint32_t bytes = static_cast<std::uint32_t>(value.utf8().size());
            char* out = m_values.append(1 + sizeof bytes + bytes + 1);
            *out++ = eTagText;
            std::memcpy(out, &bytes, sizeof bytes);
            // The text is UTF-8 already; the extra byte copies the NUL that c_str() guarantees,
            // giving the same layout as addText.
            std::memcpy(out + sizeof bytes, value.utf8().c_str(), bytes + 1);
            ++m_count;
            break;
        }
        case CYnDbParam::eNull:
            addNull();
            break;
    }
}

void CYnDbStatement::add(const std::vector<CYnDbParam>& values)
{
    for (const CYnDbParam& value : values) add(value);
}

// The match is case-sensitive, so a statement has to spell these words in capitals to be
// recognised.
bool ynDbIsUpsert(const std::wstring& sql)
{
    return sql.find(L"INSERT OR REPLACE") != std::wstring::npos;
}

namespace {

bool bindAll(IDbRecord* record, const CYnDbStatement& statement)
{
    return statement.forEachValue(
        [record](int index, CYnDbParam::Kind kind, std::int64_t value, const char* text) {
            switch (kind) {
                case CYnDbParam::eInt:
                    return record->bind<long long>(index, static_cast<long long>(value));
                case CYnDbParam::eText:
                    return record->bind<const char*>(index, text);
                case CYnDbParam::eNull:
                    // Bound all the same: a prepared statement used again keeps
                    // the previous row's values.
                    return record->bind<const char*>(index, nullptr);
            }
            return true;
        });
}

std::wstring errorOf(IDbLibrary* conn)
{
    const wchar_t* text = conn->getError();
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

// On success the caller owns the record and must give it back through release on the same
// connection. Statements without values skip prepare and go through query; bindAll then has
// nothing to bind.
IDbRecord* ynDbQuery(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error)
{
    if (!conn || statement.text().empty()) {
        if (error) *error = L"no connection or empty statement";
        return nullptr;
    }
    IDbRecord* record = statement.valueCount() == 0 ? conn->query(statement.text().c_str())
                                                    : conn->prepare(statement.text().c_str());
    if (!record) {
        if (error) *error = errorOf(conn);
        return nullptr;
    }
    if (!bindAll(record, statement)) {
        // The message is fetched before the release, as a further call on the connection might
        // change it.
        if (error) *error = errorOf(conn);
        conn->release(&record);
        return nullptr;
    }
    return record;
}

int ynDbExecute(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error)
{
    if (!conn || statement.text().empty()) {
        if (error) *error = L"no connection or empty statement";
        return -1;
    }
    if (statement.valueCount() == 0) {
        const int result = conn->execute(statement.text().c_str());
        if (result < 0 && error) *error = errorOf(conn);
        return result;
    }
    IDbRecord* record = conn->prepare(statement.text().c_str());
    if (!record) {
        if (error) *error = errorOf(conn);
        return -1;
    }
    // Stays negative if binding fails, so that case takes the same error path as a failed execute.
    int result = -1;
    if (bindAll(record, statement)) {
        result = conn->execute(record);
    }
    if (result < 0 && error) *error = errorOf(conn);
    conn->release(&record);
    return result;
}

std::wstring ynDbDescribe(const CYnDbStatement& statement)
{
    // Values stay out of log lines: they hold messages, names and the
    // enciphered password.
    std::wstring text = statement.text();
    // True when there is at least one value: for 3 values, !3 is false and equals 0, so " (3
    // values)" is added.
    if (!statement.valueCount() == 0) {
        text += L" (" + std::to_wstring(statement.valueCount()) + L" values)";
    }
    return text;
}

// Runs the statement on a kept record, preparing one on first use. A non-empty text replaces the
// statement's own, and the values must fit its placeholders. upsert is filled in on failure too.
int CYnDbStatementCache::execute(const CYnDbStatement& statement, std::wstring* error, bool* upsert,
                                 const YnDbSqlText* text)
{
    const YnDbSqlText& shared = text && *text ? *text : statement.sharedText();
    if (!m_conn || shared->empty()) {
        if (error) *error = L"no connection or empty statement";
        if (upsert) *upsert = ynDbIsUpsert(*shared);
        return -1;
    }
    // A batch repeats a handful of texts; the most recent ones are looked at
    // first.
    size_t slot = m_records.size();
    for (size_t i = m_records.size(); i-- > 0;) {
        const YnDbSqlText& cached = m_records[i].text;
        // The cheap pointer comparison comes first; equal texts held in different objects still
        // match by content.
        if (cached == shared || *cached == *shared) {
            slot = i;
            break;
        }
    }
    if (slot == m_records.size()) {
        IDbRecord* record = m_conn->prepare(shared->c_str());
        if (!record) {
            if (error) *error = errorOf(m_conn);
            if (upsert) *upsert = ynDbIsUpsert(*shared);
            return -1;
        }
        // The entry shares ownership of the text, so it stays valid for later comparisons, and the
        // upsert search is done once per prepared text.
        m_records.push_back(Entry{shared, record, ynDbIsUpsert(*shared)});
    }
    Entry& entry = m_records[slot];
    if (upsert) *upsert = entry.upsert;
    int result = -1;
    if (bindAll(entry.record, statement)) {
        result = m_conn->execute(entry.record);
    }
    if (result < 0) {
        if (error) *error = errorOf(m_conn);
        // Prepared again next time rather than reused after a failure.
        m_conn->release(&entry.record);
        // entry refers into this vector and must not be used after the erase.
        m_records.erase(m_records.begin() + static_cast<long>(slot));
    }
    return result;
}

// Has to run while the connection is still open, because the records are released through it.
void CYnDbStatementCache::clear()
{
    for (Entry& entry : m_records) {
        m_conn->release(&entry.record);
    }
    m_records.clear();
}
