/*
 * Keeps name and value pairs in the shared database and matches them on both parts, so removing
 * one value of a name leaves its others. save looks for the pair before queuing an insert, and
 * values filters what is stored against the user table.
 */
#include "YnDbCookieImpl.h"

#include <YnDbW.h>

#include "YnDbSchema.h"

void CYnDbCookieImpl::create() const
{
    ensureTable(*this, L"ynCookie", [this] { put(CYnDbStatement(YnDbSchema::kCookie)); });
}

bool CYnDbCookieImpl::exists(const std::wstring& name, const std::wstring& value) const
{
    bool found = false;
    query(CYnDbStatement(L"select * from ynCookie where [name]=? and [value]=? limit 1", {name, value}),
          false, [&](IDbRecord* record) { found = ynDbFirstIntIsSet(record); });
    return found;
}

bool CYnDbCookieImpl::save(const std::wstring& name, const std::wstring& value) const
{
    if (!exists(name, value)) {
        put(CYnDbStatement(L"INSERT OR REPLACE INTO ynCookie(name,value)VALUES(?,?);", {name, value}));
    }
    return true;
}

bool CYnDbCookieImpl::remove(const std::wstring& name, const std::wstring& value) const
{
    put(CYnDbStatement(L"DELETE FROM ynCookie WHERE [name]=? and [value]=?", {name, value}));
    return true;
}

std::vector<std::wstring> CYnDbCookieImpl::values(const std::wstring& name) const
{
    std::vector<std::wstring> list;
    // The join with ynUser drops stored values that are not the username of a known user: with "a"
    // and "b" stored and only "b" in ynUser, the result is "b".
    query(CYnDbStatement(
              L"select distinct a.value from ynCookie as a, ynUser as b where a.value=b.username and "
              L"a.name=? order by b.loginDt desc;",
              {name}),
          false, [&](IDbRecord* record) {
              while (record->next()) {
                  const wchar_t* value = record->get<const wchar_t*>(L"value", nullptr);
                  // A std::wstring must not be built from a null pointer.
                  if (value) {
                      list.emplace_back(value);
                  }
              }
          });
    return list;
}
