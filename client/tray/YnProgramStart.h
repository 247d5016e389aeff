#pragma once
// Starting the client's own programs: the client again ("slient") after a
// forced sign-out, and the launcher from the tray's switch-account item.
// A program is started only by its absolute path with an argument array, no
// shell in between, in a session of its own and with no descriptor of ours
// open in it beyond the standard streams; it is not waited for.
#include <QString>
#include <QStringList>
#include <functional>

// The folder of the running program (no trailing '/'). By default the
// folder of /proc/self/exe; tests put a temporary layout in its place.
typedef std::function<QString()> YnProgramFolderFunction;
void ynSetProgramFolderFunction(const YnProgramFolderFunction& function);
QString ynProgramFolder();

// "<program folder>/liveclass" and "<parent of the program folder>/launcher".
QString ynClientProgramPath();
QString ynLauncherProgramPath();

// True for an absolute path of an executable regular file.
bool ynIsStartableProgram(const QString& path);

// Starts the program detached; false (with the reason in *error) when the
// path is not startable or the start failed.
bool ynStartProgram(const QString& path, const QStringList& arguments, QString* error = nullptr);
