/*
 * Looks up roles and genders in two fixed tables by walking the rows from the top. Role searches
 * that find nothing give 0 or an empty text, while gender searches fall back to the first row, so
 * a gender answer is always taken from a real row.
 */
#include "YnUserRole.h"

#include <QString>

// Id 0 has two rows; getUserRoleName(0) gives the first, so their order matters.
const YnUserRoleRow g_ynUserRoles[kYnUserRoleCount] = {
    {0, ' ', ' ', L"试学学员"}, {0, ' ', ' ', L"游客"},  {3, 'A', 'a', L"管理员"},  {4, 'C', 'c', L"班主任"},
    {5, 'D', 'd', L"院长"},     {13, 'R', 'r', L"班长"}, {7, 'S', 's', L"VIP学员"}, {8, 'T', 't', L"老师"},
    {9, 'U', 'u', L"推广员"},   {10, 'M', 'm', L"版主"}, {12, 'V', 'v', L"SVIP"},   {15, 'W', 'w', L"助教"},
    {6, 'G', 'g', L"组长"},
};

const YnGenderRow g_ynGenders[kYnGenderCount] = {
    {0, 'O', 'o', L"O", L"保密"},
    {1, 'W', 'w', L"W", L"男"},
    {2, 'F', 'f', L"F", L"女"},
};

std::wstring getUserRoleName(int roleId)
{
    for (const auto& row : g_ynUserRoles) {
        if (row.roleId == roleId) return row.name;
    }
    return std::wstring();
}

int getUserRoleByLetter(char c)
{
    for (const auto& row : g_ynUserRoles) {
        if (row.upper == c || row.lower == c) return row.roleId;
    }
    // 0 is also the id of the first two rows, so callers cannot tell an unknown letter from those
    // roles.
    return 0;
}

int getUserRoleByCode(const std::string& code)
{
    // Only the first character counts: "Sx" gives 7, just like "s".
    return code.empty() ? 0 : getUserRoleByLetter(code[0]);
}

int getUserRoleByName(const wchar_t* name)
{
    if (!name) return 0;
    const QString wanted = QString::fromWCharArray(name);
    for (const auto& row : g_ynUserRoles) {
        if (wanted.compare(QString::fromWCharArray(row.name), Qt::CaseInsensitive) == 0) return row.roleId;
    }
    return 0;
}

static const YnGenderRow& genderRow(int genderId)
{
    for (const auto& row : g_ynGenders) {
        if (row.genderId == genderId) return row;
    }
    return g_ynGenders[0];
}

std::wstring getGenderName(int genderId)
{
    return genderRow(genderId).name;
}
std::wstring getGenderCode(int genderId)
{
    return genderRow(genderId).code;
}

int getGenderByCode(const std::string& code)
{
    if (code.empty()) return g_ynGenders[0].genderId;
    for (const auto& row : g_ynGenders) {
        if (row.upper == code[0] || row.lower == code[0]) return row.genderId;
    }
    return g_ynGenders[0].genderId;
}
