#pragma once
// The profile cards' presenter: one instance per card (ids 5 and 6), each
// talking only to the card bound under its own id. Shows a user in two
// stages (what the client holds, then the service's answer), loads the
// extended profile and saves the signed-in user's edits.
#include "YnHandles.h"

class CYnDataHandle : public IYnDataHandle
{
public:
    explicit CYnDataHandle(int formId) : m_formId(formId) {}

    void openUserPage() override;
    void showUser(int userId) override;
    void saveProfile(const SharedYnUserLoginPtr& record) override;

    void requestUserExtend(int userId);
    int formId() const { return m_formId; }

private:
    const int m_formId;
    // The user the card was last asked to show (the signed-in user's id for
    // her own): an extended-data reply for anybody else is late and dropped.
    int m_shownUserId = 0;
};
