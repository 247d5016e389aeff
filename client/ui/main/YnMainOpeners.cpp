/*
 * Forwards the login side's three calls to functions held in one table private to this code.
 * Installing has to come before the first call that needs a result.
 */
#include "YnMainOpeners.h"

#include "YnDbPeers.h"
#include "YnOpenerTable.h"
#include "YnUser.h"

namespace {

CYnOpenerTable<YnLoginOpeners>& openers()
{
    // Built on first use, so installing works even from another file's static initialiser.
    static CYnOpenerTable<YnLoginOpeners> table("ui\\YnMainOpeners");
    return table;
}

}  // namespace

void ynSetLoginOpeners(const YnLoginOpeners& o)
{
    openers().install(o, &YnLoginOpeners::createMainForm, &YnLoginOpeners::findUser,
                      &YnLoginOpeners::loadImage);
}

void ynClearLoginOpeners()
{
    openers().clear();
}

void ynCreateMainForm()
{
    openers().call(&YnLoginOpeners::createMainForm, "createMainForm");
}

std::shared_ptr<_YnUserConfig> ynFindUser(const std::wstring& name)
{
    return openers().call(&YnLoginOpeners::findUser, "findUser", name);
}

std::shared_ptr<_YnImg> ynLoadImage(const std::wstring& url)
{
    return openers().call(&YnLoginOpeners::loadImage, "loadImage", url);
}
