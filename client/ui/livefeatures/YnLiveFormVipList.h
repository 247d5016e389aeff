#pragma once
// The VIP page of the user panel: last week's ranking (the VIP seats) and,
// sliding in over it, this week's running ranking with the signed-in user's
// own-rank strip below it.
#include <QWidget>
#include <memory>
#include <vector>

#include "YnPeerRecords.h"

struct _YnBase;
class QPropertyAnimation;
class QPushButton;
class CYnLiveVipMemberView;
class CYnLiveVipNormalMember;

class CYnLiveFormVipList : public QWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormVipList(QWidget* parent = nullptr);

    void setRankingUsers(const std::vector<SharedYnUserLivePtr>& users, bool lastWeek);
    void updateUsers(const std::vector<SharedYnUserLivePtr>& users);
    void clearRanking(bool lastWeek);
    // The ranking could not be loaded: an empty list says so, with a link
    // that asks for both rankings again; a list that shows users keeps them.
    // The next clear (an answer) ends it.
    void setRankingFailed(bool lastWeek);
    // The live window's rows for the ranking events: 66 clears (with a
    // code: the ranking failed), 64 fills, 65 with value 0 updates the
    // own-rank row (value 1, last week, changes nothing); other records are
    // ignored.
    void onVipEvent(const std::shared_ptr<_YnBase>& record);

    CYnLiveVipMemberView* lastWeekView() const { return m_lastWeekView; }
    CYnLiveVipMemberView* thisWeekView() const { return m_thisWeekView; }
    QWidget* secondTab() const { return m_secondTab; }
    QWidget* backTips() const { return m_backTips; }
    CYnLiveVipNormalMember* ownRankRow() const { return m_ownRankRow; }
    QPushButton* buttonThisWeek() const { return m_buttonThisWeek; }
    QPushButton* buttonBackToVip() const { return m_buttonBackToVip; }
    QPropertyAnimation* slideAnimation() const { return m_slideAnimation; }
    bool isThisWeekShown() const { return m_thisWeekShown; }

    void slideInThisWeek();
    void slideOutThisWeek();

protected:
    void resizeEvent(QResizeEvent* ev) override;

private:
    void placeChildren();
    void onMySelfVisible(bool isVisible, bool isExist);
    void requestRankings();

    QWidget* m_lastWeekPage = nullptr;
    QPushButton* m_buttonThisWeek = nullptr;
    CYnLiveVipMemberView* m_lastWeekView = nullptr;
    QWidget* m_secondTab = nullptr;
    QPushButton* m_buttonBackToVip = nullptr;
    CYnLiveVipMemberView* m_thisWeekView = nullptr;
    QWidget* m_backTips = nullptr;
    CYnLiveVipNormalMember* m_ownRankRow = nullptr;
    QPropertyAnimation* m_slideAnimation = nullptr;
    // Where the page belongs: a resize keeps it there.
    bool m_thisWeekShown = false;
};
