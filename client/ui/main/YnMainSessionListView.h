#pragma once
// The main window's recent conversations: one row per contact or troop the
// user has talked with recently, newest last message on top, and at most one
// verification row that collects the friend requests ("验证消息").
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnControls.h"
#include "YnMainItems.h"
#include "YnRowView.h"

class CYnMainSessionListView : public CYnRowView<CYnControlListView>
{
    Q_OBJECT
public:
    explicit CYnMainSessionListView(QWidget* parent = nullptr);

    void clearAll();
    void addSession(const SharedIYnDialogPtr& dialog);
    void updateSession(const SharedIYnDialogPtr& dialog);
    void removeSession(const SharedIYnDialogPtr& dialog);
    void addCheckMessage(const SharedYnImUserCheckMsgPtr& message);
    void updateCheckMessage(const SharedYnImUserCheckMsgPtr& message);
    // The conversation of the bottom row as shown (the oldest last message);
    // the verification row never answers. Empty when there is none.
    SharedIYnDialogPtr lastSessionDialog() const;

    QStandardItem* findSession(const SharedIYnDialogPtr& dialog) const;
    QStandardItem* checkRow() const { return m_checkRow; }

    static QString checkRowText() { return QStringLiteral("验证消息"); }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    std::map<SharedIYnDialogPtr, QStandardItem*> m_sessionRows;
    QStandardItem* m_checkRow = nullptr;
};
