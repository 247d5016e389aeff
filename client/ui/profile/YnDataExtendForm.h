#pragma once
// The extended profile window (form id 6): the card's pages under a "data"
// tab and, under "extend", the user's inviter, QQ number, phone, e-mail and
// registration date. The view an inviter gets of the users they invited.
#include "YnDataForm.h"

class CYnDataExtendFormUi;

class CYnDataExtendForm : public CYnDataFormCard
{
    Q_OBJECT
public:
    explicit CYnDataExtendForm(QWidget* parent = nullptr);
    ~CYnDataExtendForm() override;

    void setUserExtend(const std::shared_ptr<_YnUserExtend>& record, bool flag) override;
    void setUserLogin(const SharedYnUserLoginPtr& record, bool setAvatar) override;

    CYnDataExtendFormUi* ui() const { return m_ui; }

protected:
    void clearForm() override;
    void clearUserLabels() override;
    void showFriendFlag(bool friendFlag) override;

private:
    CYnDataExtendFormUi* m_ui;
};
