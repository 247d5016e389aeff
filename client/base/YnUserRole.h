#pragma once
// The role and gender tables: the service's one-letter codes to ids and
// display texts. Searches run over the rows in order; the first match wins.
#include <cstdint>
#include <string>

struct YnUserRoleRow
{
    std::int32_t roleId;
    char upper;
    char lower;
    const wchar_t* name;
};

struct YnGenderRow
{
    std::int32_t genderId;
    char upper;
    char lower;
    const wchar_t* code;
    const wchar_t* name;
};

constexpr int kYnUserRoleCount = 13;
constexpr int kYnGenderCount = 3;
extern const YnUserRoleRow g_ynUserRoles[kYnUserRoleCount];
extern const YnGenderRow g_ynGenders[kYnGenderCount];

std::wstring getUserRoleName(int roleId);
int getUserRoleByLetter(char c);
int getUserRoleByCode(const std::string& code);
int getUserRoleByName(const wchar_t* name);

std::wstring getGenderName(int genderId);
std::wstring getGenderCode(int genderId);
int getGenderByCode(const std::string& code);
