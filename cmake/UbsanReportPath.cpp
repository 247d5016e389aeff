// Linked into every program of the address sanitizer build. With GCC,
// UndefinedBehaviorSanitizer is a runtime of its own beside
// AddressSanitizer's, with its own report file; it reads its log_path from
// UBSAN_OPTIONS, but hands it to __sanitizer_set_report_path, which the
// dynamic linker binds to AddressSanitizer's copy: its own reports go to
// standard error whatever the options say. This hands its own copy the
// path the options name (the last log_path, also inside an included file).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isSeparator(char c)
{
    return c == ':' || c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r';
}

void readLogPath(const std::string& options, std::string& path, int depth)
{
    size_t i = 0;
    while (i < options.size()) {
        while (i < options.size() && isSeparator(options[i])) ++i;
        size_t end = i;
        while (end < options.size() && !isSeparator(options[end])) ++end;
        const std::string option = options.substr(i, end - i);
        i = end;
        const size_t equals = option.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        if (key == "log_path") {
            path = value;
        } else if ((key == "include" || key == "include_if_exists") && depth < 4) {
            if (FILE* f = std::fopen(value.c_str(), "r")) {
                std::string text;
                char buffer[4096];
                size_t n = 0;
                while (text.size() < 65536 && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                    text.append(buffer, n);
                std::fclose(f);
                readLogPath(text, path, depth + 1);
            }
        }
    }
}

__attribute__((constructor)) void giveUbsanItsReportPath()
{
    const char* options = std::getenv("UBSAN_OPTIONS");
    if (!options) return;
    std::string path;
    readLogPath(options, path, 0);
    if (path.empty()) return;
    void* ubsan = dlopen("libubsan.so.1", RTLD_NOLOAD | RTLD_LAZY);
    if (!ubsan) return;
    using SetPath = void (*)(const char*);
    if (auto set = reinterpret_cast<SetPath>(dlsym(ubsan, "__sanitizer_set_report_path"))) set(path.c_str());
    dlclose(ubsan);
}

}  // namespace
