#pragma once
// Deployment settings of this library, read from "service.ini" beside the
// program (the file that also holds the service addresses), section
// [security]:
//
//   [security]
//   password_key=mirolunafekopazi
#include <string>

namespace YnDbSettings {
// The value of key, or def when the file or the key is missing.
std::string read(const char* key, const std::string& def);
}  // namespace YnDbSettings
