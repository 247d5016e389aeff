#include <fcntl.h>
#include <unistd.h>
#include <stdio.h>

#include "logModeLevel.h"

bool logModeLevelConsole::hasStandardOutput()
{
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

logModeLevelConsole::logModeLevelConsole(bool hasOutput)
    : logModeLevel(0x6E, 12), m_output(hasOutput), m_handle(hasOutput), m_existed(hasOutput)
{
}

logModeLevelConsole::~logModeLevelConsole() = default;

void logModeLevelConsole::setOutput(bool on)
{
    if (on) {
        // There is no console to allocate here: the lines go to the standard
        // output stream, wherever the process has pointed it (a terminal, a
        // pipe, or a file it reopened stdout on).
        m_output = true;
        m_handle = true;
        return;
    }
    if (!m_existed && m_output) m_handle = false;
    m_output = false;
}

void logModeLevelConsole::write(const _logData& record)
{
    if (!output() || !passes(filter(), record.level)) return;
    std::FILE* out = m_stream ? m_stream : stdout;
    std::size_t size = 0;
    const char* line = compose(record, &size);
    if (!color()) {
        std::fwrite(line, 1, size, out);
        std::fflush(out);
        return;
    }
    if (!m_handle) return;
    const char* colour = nullptr;
    switch (record.level) {
        case 0x04:
            colour = "\033[36m";  // cyan: blue and green
            break;
        case 0x08:
            colour = "\033[33m";  // yellow: green and red
            break;
        case 0x20:
            colour = "\033[31m";  // red
            break;
        case 0x40:
            colour = "\033[35m";  // magenta: blue and red
            break;
        default:
            break;  // debug and info keep the terminal's own colour
    }
    if (colour) {
        // The colour ends before the line end so a following prompt stays plain.
        // The stream stays locked across the three writes so that another
        // thread's output cannot land inside the line.
        flockfile(out);
        std::fputs(colour, out);
        std::fwrite(line, 1, size - 2, out);
        std::fputs("\033[0m\r\n", out);
        funlockfile(out);
    } else {
        std::fwrite(line, 1, size, out);
    }
    std::fflush(out);
}
