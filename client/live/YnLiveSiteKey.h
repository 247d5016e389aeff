#pragma once
// The site key ("sh") that identifies this client to the statistics service:
// one for the production service and one for the test service. Deployment
// settings in service.ini beside the program:
//
//   [stat]
//   site_key=<32 hexadecimal digits>
//   test_site_key=<32 hexadecimal digits>
//
// A missing or malformed value keeps the built-in default (malformed ones
// are logged, never their text). The key is never written to a log.
#include <string>

std::wstring ynLiveSiteKey(bool test);
// Reads the two keys from an INI file over the current ones (tests).
void ynLoadLiveSiteKeys(const std::wstring& path);
