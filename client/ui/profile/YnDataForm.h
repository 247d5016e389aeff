#pragma once
// The two profile windows' common ground: the window base CYnDataForm with
// its opener showDataForm, the view state CYnDataFormState, and
// CYnDataFormCard, the behaviour the user profile card (id 5) and the
// extended profile window (id 6) share on their like-named widgets.
//
// UI thread only. Each window is made by the first request for it, registers
// itself under its id (which binds it to the data handle of that id) and
// lives until the program ends; closing hides and clears it.
#include <QString>
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnUser.h"

class QLabel;
struct YnDataFormWidgets;
class IYnDataHandle;
class IYnChatHandle;

// What a profile window shows. viewMode: 0 nothing, 1 a user record
// (loginRecord), 2 a contact (contactRecord).
struct CYnDataFormState
{
    int viewMode = 0;
    bool readOnly = false;
    SharedYnUserLoginPtr loginRecord;
    SharedYnUserLoginPtr loginRecord2;
    SharedYnUserContactPtr contactRecord;
    SharedYnUserContactPtr contactRecord2;
    std::shared_ptr<_YnUserExtend> extendRecord;
    // The copy of the shown record sent by the last save; the shown record
    // takes its fields only when the service accepted it (doAction(1)).
    SharedYnUserLoginPtr pendingSave;
};

class CYnDataForm : public CYNDragWidget, public IYnDataForm
{
    Q_OBJECT
public:
    ~CYnDataForm() override;

    // Modes: 0 card read-only, 1 card, 2 extended read-only, 3 extended;
    // any other mode opens nothing. User 0 is the signed-in user.
    static void showDataForm(int mode, int userId);

    virtual void setUserData(bool readOnly, int userId) = 0;

    // CYnWindowForm
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;

    int userId() const { return m_userId; }

protected:
    CYnDataForm(int formId, QWidget* parent);

    int m_userId = 0;
    const int m_formId;
};

class CYnDataFormCard : public CYnDataForm
{
    Q_OBJECT
public:
    ~CYnDataFormCard() override;

    void setUserData(bool readOnly, int userId) override;

    // CYnObject
    void setValue(int key, const CYnValue& value) override;
    void doAction(int action) override;
    // IYnDataForm
    void setUser(const SharedYnUserContactPtr& contact, bool setAvatar) override;
    void setUserExtend(const std::shared_ptr<_YnUserExtend>& record, bool flag) override;
    void setUserLogin(const SharedYnUserLoginPtr& record, bool setAvatar) override;
    void setRemark(int userId, const std::wstring& remark) override;
    void setSignature(int userId, const std::wstring& signature) override;
    void onSignatureFailed(int userId, const std::wstring& signature) override;
    void refreshFriend() override;

    const CYnDataFormState& state() const { return *m_state; }
    YnDataFormWidgets* widgets() const { return m_w; }

protected:
    CYnDataFormCard(int formId, QWidget* parent);
    // Called by the window once its designer part is built.
    void initCard(YnDataFormWidgets* widgets);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    virtual void clearForm();
    // Empties what belongs to the shown user while another user's data is
    // on its way.
    virtual void clearUserLabels();
    void commonFill(const std::shared_ptr<_YnUserContact>& record, bool setAvatar, bool withExtend);
    // The header and the remark row as the friend flag now says, when it
    // changed since the card showed it (the remark row of a user who became a
    // friend shows the remark the messaging service holds for him).
    virtual void showFriendFlag(bool friendFlag);
    void setRemarkRowVisible(bool visible);
    void setRemarkText(const QString& text);
    void startRemarkEdit();
    void commitRemark();
    void saveEdit();
    void cancelEdit();
    void openEditPage();
    void addFriend();
    void onSignatureEdited(const QString& text);
    void showWarning(QWidget* below, const QString& text);
    bool showsSignedInUser() const;
    static bool isFriend(const _YnUserContact& record);
    bool isStale(const _YnUserContact& record) const;
    // A copy of a shared login record's fields taken under the contact lock
    // (the network thread merges replies into shared records).
    static SharedYnUserLoginPtr loginFields(const SharedYnUserLoginPtr& shared);
    void fillReadLabels(const std::shared_ptr<_YnUserContact>& record);
    void setTitleFor(const std::wstring& name);

    IYnDataHandle* dataHandle() const;
    static IYnChatHandle* chatHandle();

    YnDataFormWidgets* m_w = nullptr;
    std::unique_ptr<CYnDataFormState> m_state;
    int m_shownUserId = -1;        // the resolved user of the last setUserData
    bool m_shownAsFriend = false;  // the friend flag the header and remark row show
    bool m_committingRemark = false;
};
