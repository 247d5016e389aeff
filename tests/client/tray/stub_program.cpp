// Stand-in for the client and the launcher in the tests of program starts:
// writes its arguments and the descriptors it found open into
// "<its own path>.record" and exits.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string record = std::string(argv[0]) + ".record";
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            if (std::atoi(e->d_name) == own) continue;
            fds += std::string(fds.empty() ? "" : ",") + e->d_name;
        }
        closedir(dir);
    }
    FILE* out = std::fopen((record + ".tmp").c_str(), "w");
    if (!out) return 1;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fprintf(out, "fds:%s\n", fds.c_str());
    std::fclose(out);
    // Appears whole or not at all.
    std::rename((record + ".tmp").c_str(), record.c_str());
    return 0;
}
