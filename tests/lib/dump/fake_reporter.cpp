// Stand-in for the report tool: records its arguments, one per line, in a
// file of its own under reporter-runs/ beside itself.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return 1;
    std::string folder(self, static_cast<size_t>(n));
    folder = folder.substr(0, folder.rfind('/')) + "/reporter-runs";
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + std::to_string(getpid());
    const std::string partial = path + ".part";
    FILE* f = std::fopen(partial.c_str(), "w");
    if (!f) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(partial.c_str(), (path + ".txt").c_str()) == 0 ? 0 : 1;
}
