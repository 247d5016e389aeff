#pragma once
// The words of the forced-offline notice: another sign-in of the account
// pushed this one off. The sign-in answers with them too when that happens
// before it finished.
inline constexpr wchar_t kYnSignedInElsewhere[] = L"您的账号已经在另外一个地方登录，您已经被迫下线。";
