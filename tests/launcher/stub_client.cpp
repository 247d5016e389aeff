// Stand-in client for the launcher tests: writes its path, its argument
// count and its working folder into the file named by LC_STUB_MARKER. The
// file appears whole (written aside, then renamed), so a test that sees it
// reads all of it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* marker = std::getenv("LC_STUB_MARKER");
    if (!marker) return 1;
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof(cwd))) cwd[0] = 0;
    const std::string part = std::string(marker) + ".part";
    FILE* f = std::fopen(part.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "%s\n%d\n%s\n", argv[0], argc, cwd);
    if (std::fclose(f) != 0) return 1;
    return std::rename(part.c_str(), marker) == 0 ? 0 : 1;
}
