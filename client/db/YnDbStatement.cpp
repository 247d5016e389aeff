#include "YnDbStatement.h"

#include <YnDbW.h>
#include <mycpp/myString.h>

CYnDbParam::CYnDbParam(const std::wstring& v) : m_kind(eText), m_text(mycpp::myString::WideToUTF8(v)) {}

CYnDbParam::CYnDbParam(const wchar_t* v)
    : m_kind(v ? eText : eNull), m_text(v ? mycpp::myString::WideToUTF8(v) : std::string())
{
}

namespace {

bool bindAll(IDbRecord* record, const CYnDbStatement& statement)
{
    int index = 1;
    for (const CYnDbParam& p : statement.params) {
        bool ok = true;
        switch (p.kind()) {
            case CYnDbParam::eInt:
                ok = record->bind<long long>(index, static_cast<long long>(p.toInt()));
                break;
            case CYnDbParam::eText:
                ok = record->bind<const char*>(index, p.utf8().c_str());
                break;
            case CYnDbParam::eNull:
                break;  // an unbound parameter is NULL
        }
        if (!ok) {
            return false;
        }
        ++index;
    }
    return true;
}

std::wstring errorOf(IDbLibrary* conn)
{
    const wchar_t* text = conn->getError();
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

IDbRecord* ynDbQuery(IDbLibrary* conn, const CYnDbStatement& statement, std::wstring* error)
{
    if (!conn || statement.text().empty()) {
        if (error) *error = L"no connection or empty statement";
        return nullptr;
    }
    IDbRecord* record = statement.params.empty() ? conn->query(statement.text().c_str())
                                                 : conn->prepare(statement.text().c_str());
    if (!record) {
        if (error) *error = errorOf(conn);
        return nullptr;
    }
    if (!bindAll(record, statement)) {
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
    if (statement.params.empty()) {
        const int result = conn->execute(statement.text().c_str());
        if (result < 0 && error) *error = errorOf(conn);
        return result;
    }
    IDbRecord* record = conn->prepare(statement.text().c_str());
    if (!record) {
        if (error) *error = errorOf(conn);
        return -1;
    }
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
    if (!statement.params.empty()) {
        text += L" (" + std::to_wstring(statement.params.size()) + L" values)";
    }
    return text;
}

int CYnDbStatementCache::execute(const CYnDbStatement& statement, std::wstring* error)
{
    if (!m_conn || statement.text().empty()) {
        if (error) *error = L"no connection or empty statement";
        return -1;
    }
    // A batch repeats a handful of texts; the most recent ones are looked at
    // first.
    IDbRecord* record = nullptr;
    size_t slot = m_records.size();
    for (size_t i = m_records.size(); i-- > 0;) {
        const YnDbSqlText& cached = m_records[i].first;
        if (cached == statement.sharedText() || *cached == statement.text()) {
            record = m_records[i].second;
            slot = i;
            break;
        }
    }
    if (!record) {
        record = m_conn->prepare(statement.text().c_str());
        if (!record) {
            if (error) *error = errorOf(m_conn);
            return -1;
        }
        m_records.emplace_back(statement.sharedText(), record);
        slot = m_records.size() - 1;
    }
    int result = -1;
    if (bindAll(record, statement)) {
        result = m_conn->execute(record);
    }
    if (result < 0) {
        if (error) *error = errorOf(m_conn);
        // Prepared again next time rather than reused after a failure.
        m_conn->release(&m_records[slot].second);
        m_records.erase(m_records.begin() + static_cast<long>(slot));
    }
    return result;
}

void CYnDbStatementCache::clear()
{
    for (auto& entry : m_records) {
        m_conn->release(&entry.second);
    }
    m_records.clear();
}
