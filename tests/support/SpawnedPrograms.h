#pragma once
// Programs a test starts beside itself (an X server, a window manager, a tray
// host, xdotool), their output dropped. Stopped in the reverse order of their
// start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace lctest {

class SpawnedPrograms
{
public:
    ~SpawnedPrograms() { stopAll(); }

    // Looked up on PATH; 0 when it could not be started.
    pid_t start(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return 0;
        m_children.push_back(pid);
        return pid;
    }

    // Starts a short-lived program and waits for its end.
    void run(const std::vector<std::string>& args)
    {
        const pid_t pid = start(args);
        if (!pid) return;
        int status = 0;
        ::waitpid(pid, &status, 0);
        m_children.erase(std::remove(m_children.begin(), m_children.end(), pid), m_children.end());
    }

    void stopAll()
    {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            int status = 0;
            ::waitpid(*it, &status, 0);
        }
        m_children.clear();
    }

private:
    std::vector<pid_t> m_children;
};

}  // namespace lctest
