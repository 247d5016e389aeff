// Stand-in client for the launcher tests: writes its path, its argument
// count and its working folder into the file named by LC_STUB_MARKER.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* marker = std::getenv("LC_STUB_MARKER");
    if (!marker) return 1;
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof(cwd))) cwd[0] = 0;
    FILE* f = std::fopen(marker, "w");
    if (!f) return 1;
    std::fprintf(f, "%s\n%d\n%s\n", argv[0], argc, cwd);
    return std::fclose(f) == 0 ? 0 : 1;
}
