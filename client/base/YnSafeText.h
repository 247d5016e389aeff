#pragma once
// Two guards for outside text: secrets never reach a log in the clear, and
// outside names never choose where a file lands.
#include <string>

// Returns the text with the values of secret keys replaced by "***":
// passwords, session tokens and cookies, `sign`, `qcloudSign` and the like,
// whether they stand as JSON members ("sign":"..."), as query or form fields
// (password=...&), as cookie pairs (__ynk__=...;) or as Cookie, Set-Cookie
// and Authorization header lines. Everything else is left as it is.
// Used by the request/reply dump and by the socket.io client's own log.
std::string ynRedactSecrets(const std::string& text);
std::wstring ynRedactSecrets(const std::wstring& text);

// Maps an outside name (an account name, a URL) to a name that is safe as one
// file-name component inside a folder: path separators, control characters
// and ".." are replaced, "." and ".." alone or an empty name become "_", and
// the result is at most 120 UTF-8 bytes long. Different inputs may map alike.
std::wstring ynSafeFileName(const std::wstring& name);
