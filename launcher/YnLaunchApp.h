#pragma once
// The launcher: reads Launcher.xml beside itself, prunes the old version
// folders and starts the client of the current one. Everything it has to
// say goes to its log file, under the source tag YnLaunchApp.
#include <string>

// Points the log files at "<Documents>/LiveClass File/All Users/log/". Runs
// from a static initialiser, before main.
void initLauncherLog();

// Reads Launcher.xml from the launcher's folder into the stored version,
// folder and program file. False (with a log line) when anything is missing,
// when the folder or program file is not a plain name, or when the file is
// over 64 KB or nests elements more than 32 deep.
bool loadLauncherConfig();

// Deletes the direct sub-folders of the launcher's folder whose whole name is
// four dot-separated numbers, except the current one. Links are never
// followed.
void removeOldVersionDirs();

// The whole work of the program: true only when the client was started.
bool runCurrentVersion();

// The stored configuration (empty until loadLauncherConfig succeeded).
const std::wstring& launcherVersion();
const std::wstring& launcherPath();
const std::wstring& launcherFile();

// A name that stays inside the folder it is joined to: not empty, no
// separator, no "..".
bool isPlainName(const std::wstring& name);

// After every link is resolved, path lies inside folder (at any depth).
bool staysInside(const std::string& folder, const std::string& path);

// How deep elements nest in an XML text (a scan that needs no parser).
int xmlNestingDepth(const std::string& text);

// The whole name is four dot-separated numbers.
bool isVersionFolderName(const std::string& name);
