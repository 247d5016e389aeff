// A program of a test installation, copied under the names the installation
// uses (launcher, liveclass); its arguments say what it does:
//   spawn-and-exit <program> <args...>  starts the program (returning once it
//                                        runs, as the client's starts do) and ends
//   exec-after <ms> <program> <args...> waits, then becomes the program
//   mark-and-wait <marker> <release>     creates the marker, then runs until the
//                                        release file exists (60 s at most)
//   hop <n> <ms> <marker> <release>      after <ms>, starts itself with n - 1 and
//                                        ends; at 0 it marks and waits as above
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

int markAndWait(const char* marker, const char* release)
{
    if (std::FILE* f = std::fopen(marker, "w")) std::fclose(f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::access(release, F_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "spawn-and-exit") == 0 && argc >= 3) {
        pid_t pid = 0;
        return posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) == 0 ? 0 : 1;
    }
    if (std::strcmp(mode, "exec-after") == 0 && argc >= 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        ::execv(argv[3], argv + 3);
        return 1;
    }
    if (std::strcmp(mode, "hop") == 0 && argc >= 6 && std::atoi(argv[2]) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        const std::string left = std::to_string(std::atoi(argv[2]) - 1);
        char* next[] = {argv[0], argv[1], const_cast<char*>(left.c_str()), argv[3], argv[4],
                        argv[5], nullptr};
        pid_t pid = 0;
        return posix_spawn(&pid, argv[0], nullptr, nullptr, next, environ) == 0 ? 0 : 1;
    }
    if (std::strcmp(mode, "hop") == 0 && argc >= 6) return markAndWait(argv[4], argv[5]);
    if (std::strcmp(mode, "mark-and-wait") == 0 && argc >= 4) return markAndWait(argv[2], argv[3]);
    return 2;
}
