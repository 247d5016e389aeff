#pragma once
// The entries of the weekly contribution ranking: the top card with three
// wing slots (ranks 1 to 3), one line per further rank (also the pinned
// own-rank row), the closing tip row, and their common base that rebuilds
// texts only when the shown record changed.
#include <QLabel>
#include <QPixmap>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "YnPeerRecords.h"
#include "YnWidgetBase.h"

class QAbstractItemView;
class QPushButton;
class QStandardItem;
class CYnLabel;
class CYnControlLabelIdentCircleAvatar;

// The colour of the signed-in user's own entries.
constexpr quint32 kVipOwnRed = 0xffe54839;

void setVipItemData(QStandardItem* item, const SharedYnUserLivePtr& user);
QPixmap vipRankBadge(int rank);

class QLabelCircle : public QLabel
{
    Q_OBJECT
public:
    explicit QLabelCircle(QWidget* parent = nullptr);
    void setColor(const QColor& color) { m_discColor = color; }
    QColor color() const { return m_discColor; }

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    QColor m_discColor{"#f1f9ff"};
};

class CYnLiveVipMemberBase : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnLiveVipMemberBase(QAbstractItemView* view);

    bool needsUpdate(int position, const SharedYnUserLivePtr& user) const;
    void remember(int position, const SharedYnUserLivePtr& user);
    SharedYnUserLivePtr cachedMember(int position) const;
    // How often the texts were rebuilt (for the tests of the cache).
    int rebuildCount() const { return m_rebuilds; }

protected:
    int m_rebuilds = 0;

private:
    std::map<int, std::pair<int, SharedYnUserLivePtr>> m_shownMembers;
};

class CYnLiveVipBigMember : public CYnLiveVipMemberBase
{
    Q_OBJECT
public:
    class CYnWingName : public QWidget
    {
    public:
        explicit CYnWingName(QWidget* parent = nullptr);
        void setMember(const SharedYnUserLivePtr& user);

        QWidget* mainWidget = nullptr;
        CYnControlLabelIdentCircleAvatar* avatar = nullptr;
        QLabel* badgeLabel = nullptr;
        QLabel* wingLabel = nullptr;
        CYnLabel* nameLabel = nullptr;
        QLabel* scoreLabel = nullptr;

    private:
        void placeBadge();
    };

    explicit CYnLiveVipBigMember(QAbstractItemView* view);
    bool setMember(int position, const SharedYnUserLivePtr& user);
    CYnWingName* wingSlot(int position) const;

private:
    std::map<int, CYnWingName*> m_wingSlots;
};

class CYnLiveVipNormalMember : public CYnLiveVipMemberBase
{
    Q_OBJECT
public:
    explicit CYnLiveVipNormalMember(QAbstractItemView* view);
    bool setMember(const SharedYnUserLivePtr& user, bool pinned);

    QLabelCircle* rankLabel() const { return m_rankLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* scoreLabel() const { return m_scoreLabel; }
    bool isPinned() const { return m_pinned; }

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    QLabelCircle* m_rankLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_scoreLabel = nullptr;
    bool m_pinned = false;
};

class CYnLiveVipMemberTip : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnLiveVipMemberTip(QWidget* parent = nullptr);

    QLabel* labelTip = nullptr;
    QPushButton* tipButton = nullptr;
};

// Opens the fixed explanation page (the main presenter's openUrl(0)); tests
// replace it.
void setVipExplanationOpener(std::function<void()> opener);
void openVipExplanation();
