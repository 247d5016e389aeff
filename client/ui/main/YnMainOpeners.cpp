#include "YnMainOpeners.h"

#include <mutex>
#include <string>

#include "YnDbPeers.h"
#include "YnMissing.h"
#include "YnUser.h"

namespace {

const char* const kLogFile = "ui\\YnMainOpeners";

std::mutex g_lock;
YnLoginOpeners g_openers;

YnLoginOpeners current()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_openers;
}

void reportMissing(const char* name)
{
    ynLogMissingOnce(kLogFile, name);
}

}  // namespace

void ynSetLoginOpeners(const YnLoginOpeners& openers)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (openers.createMainForm) g_openers.createMainForm = openers.createMainForm;
    if (openers.findUser) g_openers.findUser = openers.findUser;
    if (openers.loadImage) g_openers.loadImage = openers.loadImage;
}

void ynClearLoginOpeners()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_openers = YnLoginOpeners();
}

void ynCreateMainForm()
{
    const auto f = current().createMainForm;
    f ? f() : reportMissing("createMainForm");
}

std::shared_ptr<_YnUserConfig> ynFindUser(const std::wstring& name)
{
    const auto f = current().findUser;
    if (f) return f(name);
    reportMissing("findUser");
    return nullptr;
}

std::shared_ptr<_YnImg> ynLoadImage(const std::wstring& url)
{
    const auto f = current().loadImage;
    if (f) return f(url);
    reportMissing("loadImage");
    return nullptr;
}
