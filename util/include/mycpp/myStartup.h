#pragma once

namespace mycpp {

// Start at sign-in: an XDG autostart entry ($XDG_CONFIG_HOME or
// ~/.config, then autostart/<program name>.desktop).
class myStartup
{
public:
    // on: writes the entry that starts the program (an absolute path);
    // off: removes it (true also when there was none). False on any failure.
    static bool setAutoStartup(const wchar_t* program, bool on);
};

}  // namespace mycpp
