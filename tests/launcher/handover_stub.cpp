// A program of a test installation, copied under the names the installation
// uses (launcher, liveclass); its arguments say what it does:
//   spawn-and-exit <program> <args...>  starts the program (returning once it
//                                        runs, as the client's starts do) and ends
//   exec-after <ms> <program> <args...> waits, then becomes the program
//   mark-and-wait <marker> <release>     creates the marker, then runs until the
//                                        release file exists (60 s at most)
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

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
    if (std::strcmp(mode, "mark-and-wait") == 0 && argc >= 4) {
        if (std::FILE* f = std::fopen(argv[2], "w")) std::fclose(f);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::access(argv[3], F_OK) != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    return 2;
}
