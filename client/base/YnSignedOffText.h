#pragma once
// The words of the forced-offline notice: another sign-in of the account
// pushed this one off. The sign-in answers with them too when that happens
// before it finished.
inline constexpr wchar_t kYnSignedInElsewhere[] = L"您的账号已经在另外一个地方登录，您已经被迫下线。";

// A sign-in ends with these words, followed by the folder, when the data
// folder cannot be written (a read-only home, no right, a full disk): nothing
// of the account could be kept.
inline constexpr wchar_t kYnDataFolderNotWritable[] = L"无法写入数据文件夹，请检查其权限和磁盘空间：";
