#include "YnLiveWindowParts.h"

#include "YnControlBarParts.h"

void ynInstallLiveWindowParts()
{
    // The control bar asks for its download popup and ads label through
    // ynControlBarParts(); their creators are set here.
}
