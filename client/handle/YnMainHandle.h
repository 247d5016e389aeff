#pragma once
// The main window's presenter (id 3): the signed-in user's switches and
// roles, the course lists, entering a course, and the service's pages opened
// with the sign-in carried over. Holds no state.
#include "YnHandles.h"

class CYnMainHandle : public IYnMainHandle
{
public:
    void doAction(int action) override;
    bool isAutoHide() override;
    bool isHideTray() override;
    void reserved(int x, int y, int width, int height) override;
    bool enterLive(int liveId) override;
    bool openLiveCourse(int groupId, int liveId) override;
    bool hasRoleFlag9() override;
    std::wstring getVoteUrl(int kind) override;
    void openUrl(int which) override;
    void openFile(int kind, const std::wstring& path) override;
    void checkVerification(int openPage) override;
    bool getUserFlag() override;
};
