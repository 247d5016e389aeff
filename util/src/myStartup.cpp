/*
 * Turns a program's start at login on or off by writing or removing a .desktop file in the XDG
 * autostart folder. The checked UTF-8 path gives both the entry's file name and its Exec value, so
 * turning off must name a program with the same stem as turning on. A new entry is written beside
 * its final name and then renamed over it, so a reader never meets a half-written one. Failures,
 * exceptions included, come back as false.
 */
#include <mycpp/myStartup.h>
#include <mycpp/myString.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace mycpp {

namespace {

std::string autostartFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored and HOME is tried instead; without an absolute HOME the empty
    // result makes setAutoStartup fail.
    if (config && config[0] == '/') return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    return std::string(home) + "/.config/autostart";
}

// The entry's file name comes from the program's name, mapped to a safe name.
std::string entryName(const std::string& program)
{
    std::string stem = fs::path(program).stem().string();
    std::string safe;
    // The test is per byte: /opt/My App.bin gives My_App.desktop, and a two-byte UTF-8 letter
    // becomes two underscores.
    for (char c : stem) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        safe += ok ? c : '_';
    }
    if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "program";
    return safe + ".desktop";
}

// Exec= quoting of the desktop entry format: the path in double quotes with
// '"', '`', '$' and '\' escaped, then every '\' doubled again for the string
// value, and '%' doubled for the field codes.
std::string execValue(const std::string& program)
{
    // For the path /opt/a$5% quoted becomes "/opt/a\$5%" and value becomes "/opt/a\\$5%%".
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

}  // namespace

bool myStartup::setAutoStartup(const wchar_t* program, bool on)
{
    try {
        if (!program || !program[0]) return false;
        const std::string path = myString::WideToUTF8(program);
        // Control characters would break the entry's lines.
        for (unsigned char c : path) {
            if (c < 0x20 || c == 0x7F) return false;
        }
        if (path[0] != '/') return false;
        const std::string folder = autostartFolder();
        if (folder.empty()) return false;
        const std::string file = folder + "/" + entryName(path);
        boost::system::error_code ec;
        if (!on) {
            // Removing an entry that does not exist sets no error, so turning off twice succeeds.
            fs::remove(fs::path(file), ec);
            return !ec;
        }
        fs::create_directories(fs::path(folder), ec);
        if (ec) return false;
        const std::string tmp = file + ".tmp" + std::to_string(::getpid());
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out) return false;
            out << "[Desktop Entry]\n"
                << "Type=Application\n"
                << "Name=" << fs::path(path).stem().string() << "\n"
                << "Exec=" << execValue(path) << "\n"
                << "Terminal=false\n"
                << "X-GNOME-Autostart-enabled=true\n";
            // Pushes buffered bytes out now, so that a full disk shows in the stream state before
            // the rename.
            out.flush();
            if (!out) {
                out.close();
                std::remove(tmp.c_str());
                return false;
            }
        }
        if (std::rename(tmp.c_str(), file.c_str()) != 0) {
            std::remove(tmp.c_str());
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mycpp
