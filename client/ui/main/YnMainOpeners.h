#pragma once
// What the login side needs of the rest of the program, each through one
// injected function: the main window to create after a sign-in, the
// remembered account of a name and the cached avatar picture of a URL. The
// program installs them at start-up; a missing one writes one log line.
#include <functional>
#include <memory>
#include <string>

struct _YnImg;
struct _YnUserConfig;

struct YnLoginOpeners
{
    // Creates and shows a new main window (it registers itself).
    std::function<void()> createMainForm;
    // The remembered account row of a user name (password deciphered), or
    // empty when the name is not remembered.
    std::function<std::shared_ptr<_YnUserConfig>(const std::wstring& name)> findUser;
    // The cached picture of a URL, or empty; when empty the picture is being
    // downloaded and its path reaches the login window later (key 3).
    std::function<std::shared_ptr<_YnImg>(const std::wstring& url)> loadImage;
};

// Replaces the functions set in `openers`; the others stay.
void ynSetLoginOpeners(const YnLoginOpeners& openers);
void ynClearLoginOpeners();

void ynCreateMainForm();
std::shared_ptr<_YnUserConfig> ynFindUser(const std::wstring& name);
std::shared_ptr<_YnImg> ynLoadImage(const std::wstring& url);
