#pragma once
// The troop card (form id 7, no handle of its own): a troop of the messaging
// troop cache with its logo, name, VIP mark, creation time, course and the
// strip of its owner and managers; owners and managers edit the name, the
// logo and the temporary-session setting. Changes go to the cached record at
// once and to the service through the chat handle; a refusal rolls back.
// UI thread only.
#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

#include "YnDbPeers.h"
#include "YnDragWidget.h"
#include "YnForms.h"

class CYnControlLabelIdentAvatar;
class CYnDataFormTroopUi;
class QSpacerItem;
class QTemporaryFile;

class CYnDataFormTroop : public CYNDragWidget, public IYnDataFormTroop
{
    Q_OBJECT
public:
    // -9999: a troop flag the card did not change.
    static constexpr int kTroopValueUnchanged = -9999;

    CYnDataFormTroop();
    ~CYnDataFormTroop() override;

    static void showTroopData(const SharedIMTroopPtr& troop);
    // Nothing when the troop is not in the cache. Returns 0.
    static int showTroopDataById(int troopId);

    // CYnWindowForm
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    // IYnDataFormTroop
    void openTroop(int troopId) override;
    void refreshTroop() override;
    void onTroopsLoaded(const std::vector<SharedIMTroopPtr>& troops) override;
    void onTroopChanged(const SharedIMTroopPtr& troop) override;
    void onTroopRequestResult(const SharedIMIOTroopHandlePtr& ack) override;
    void setPendingRequestId(int requestId) override;
    void setCourseLabel() override;

    CYnDataFormTroopUi* ui() const { return m_ui; }
    SharedIMTroopPtr troop() const { return m_troop; }
    const std::vector<CYnControlLabelIdentAvatar*>& avatarLabels() const { return m_avatarLabels; }
    CYnControlLabelIdentAvatar* moreLabel() const { return m_moreLabel; }
    CYnControlLabelIdentAvatar* lineLabel() const { return m_lineLabel; }
    QString newLogoPath() const { return m_newLogoPath; }
    // Takes a picked picture as the new logo, as the file dialog's choice
    // does: false (and a balloon) when it is no picture.
    bool pickLogo(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setTroop(const SharedIMTroopPtr& troop);
    void buildAvatarStrip();
    void connectButtons();
    void fillCard();
    void resetCard();
    void fillEditPage();
    void submitEdits();
    void onUpdateFailed(int status);
    void onLogoFailed(int status);
    void setChecked(QWidget* button, bool on);
    void fillSlot(CYnControlLabelIdentAvatar* slot, const SharedIMTroopMemberPtr& member);
    void showLogoPreview(const QPixmap& picture);
    void showBalloonAboveFinish(const QString& text);
    void openMember(const SharedIMTroopMemberPtr& member);

    CYnDataFormTroopUi* m_ui;
    SharedIMTroopPtr m_troop;
    SharedIMTroopMemberPtr m_owner;
    std::vector<SharedIMTroopMemberPtr> m_managers;
    std::vector<CYnControlLabelIdentAvatar*> m_avatarLabels;
    CYnControlLabelIdentAvatar* m_lineLabel = nullptr;
    std::vector<CYnControlLabelIdentAvatar*> m_gapLabels;
    CYnControlLabelIdentAvatar* m_moreLabel = nullptr;
    QSpacerItem* m_stripSpacer = nullptr;
    QIcon m_checkedIcon;
    QIcon m_uncheckedIcon;
    QString m_newLogoPath;
    // The picked picture re-encoded (owner-only file); kept while its upload
    // may still read it.
    std::unique_ptr<QTemporaryFile> m_pickedFile;
    std::unique_ptr<QTemporaryFile> m_uploadingFile;
    int m_updateRequestId = -1;
    int m_uploadRequestId = -1;
    std::wstring m_oldName;
    std::wstring m_sentName;
    int m_oldAutoJoin = kTroopValueUnchanged;
    int m_oldTempChat = kTroopValueUnchanged;
};
