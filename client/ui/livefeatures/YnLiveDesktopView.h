#pragma once
// The stage's microphone desks: one row of 50 x 50 cells, the speakers
// first, then the raised hands in the order they were raised. A speaker's
// cell plays the talking animation, a raised hand's shows the dimmed avatar
// with its place in the queue. In host mode a hovered cell offers the
// microphone icon and a click puts the user on or takes him off the mic.
//
// The view holds the users (by id) in a QStandardItemModel seen through a
// sorting proxy; the delegate hands each cell a CYnLiveDesktopViewItem on
// its first paint (the desk painter, YnLiveDeskPaint.h).
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <map>

#include "IYnLiveFormStage.h"
#include "YnControls.h"
#include "YnPeerRecords.h"

class CYnLiveFormStageAvatarLabel;
class QStandardItem;
class QStandardItemModel;
class QTimer;

// Rows by descending desk key (2 speaking, 1 hand raised, 0 neither); equal
// keys keep the order of insertion (the source rows).
class CYnLiveDesktopSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnLiveDesktopSortFilterProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnLiveDesktopDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnLiveDesktopDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The desk widgets are placed by the painter (38 x 38, 6 px in).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

// One desk: the user's avatar (dimmed while the hand is up, with the place
// in the queue over it) or the talking animation while he speaks.
class CYnLiveDesktopViewItem : public QPushButton
{
    Q_OBJECT
public:
    explicit CYnLiveDesktopViewItem(QWidget* parent = nullptr);

    // A null user keeps the stored one; without a stored user nothing more
    // happens.
    void setUser(int seat, const SharedYnUserLivePtr& user);
    void setHostMode(bool on);

    int seat() const { return m_seat; }
    bool isHovered() const { return m_hovered; }
    bool hostMode() const { return m_hostMode; }
    bool isTalking() const { return m_talking; }
    CYnLiveFormStageAvatarLabel* avatarLabel() const { return m_avatar; }
    SharedYnUserLivePtr user() const { return m_user; }
    QTimer* hoverTimer() const { return m_hoverTimer; }
    // One poll of the cursor (the hover timer's tick).
    void checkHover();

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    void toggleMicrophone();
    bool speaking() const;

    int m_seat = 0;
    bool m_hovered = false;
    bool m_hostMode = false;
    QTimer* m_hoverTimer = nullptr;
    SharedYnUserLivePtr m_user;
    // The talking animation (its inner avatar hidden: the item paints the
    // avatar itself, dimmed or not).
    CYnLiveFormStageAvatarLabel* m_avatar = nullptr;
    bool m_talking = false;
};

class CYnLiveDesktopView : public CYnControlListView, public IYnLiveDeskList
{
    Q_OBJECT
public:
    explicit CYnLiveDesktopView(QWidget* parent = nullptr);

    // IYnLiveDesktopView
    void addOrUpdateUser(const SharedYnUserLivePtr& user) override;
    void removeUser(int userId) override;
    void clearUsers() override;
    void repaint() override { viewport()->update(); }
    // IYnLiveDeskList
    QWidget* widget() override { return this; }
    void scrollDesks(bool forward) override;
    void setHostMode(bool on) override { m_hostMode = on; }

    bool hostMode() const { return m_hostMode; }
    int speakerCount() const { return m_speakerCount; }
    int deskCount() const { return static_cast<int>(m_desks.size()); }
    QStandardItemModel* sourceModel() const { return m_model; }
    QSize deskContentsSize() const { return contentsSize(); }
    // The cell widget of a user (null before its first paint).
    CYnLiveDesktopViewItem* deskItem(int userId) const;

signals:
    void signalDesktopInfo(int mic, int handup);

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    void updateDesk(QStandardItem* item, const SharedYnUserLivePtr& user);
    void countDesks();
    void fitContents();

    QStandardItemModel* m_model = nullptr;
    std::map<int, QStandardItem*> m_desks;
    bool m_hostMode = false;
    int m_speakerCount = 0;
    CYnLiveDesktopSortFilterProxyModel* m_proxy = nullptr;
};

// A new desk list for the desk strip (the live window's maker).
IYnLiveDeskList* ynCreateLiveDeskList(QWidget* parent);
