/*
 * A row widget that is reused for as long as its index lives: setRecord refreshes it, and
 * signalEditClicked reports edits back to the view, which owns the editing id.
 */
#pragma once
// One row of the quick-reply list: the reply with edit and delete buttons,
// or in place an editor whose button "修改" sends the change.
#include <memory>

#include "YnWidgetBase.h"

class QStackedLayout;
class CYnLabel;
struct YnLiveCustomReplyItem;

class CYnCustomReplyViewItem : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnCustomReplyViewItem(QWidget* parent = nullptr);

    void setRecord(const std::shared_ptr<YnLiveCustomReplyItem>& record, int editingId);
    void reset();

    int id() const { return m_id; }
    int page() const;
    CYnLabel* label() const { return m_label; }
    CYnPushButton* editButton() const { return m_edit; }
    CYnPushButton* deleteButton() const { return m_delete; }
    CYnButtonEdit* editor() const { return m_editor; }
    QWidget* displayPage() const { return m_display; }

    void startEdit();
    void commitEdit();

signals:
    // True when editing starts, false when the editor loses focus; a sent change does not emit it.
    void signalEditClicked(bool clickedOk);

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    int m_id = -1;
    // The view's editing id as of the last setRecord.
    int m_editingId = -1;
    // Shared with the model's item; null until the first setRecord, and then the buttons do
    // nothing.
    std::shared_ptr<YnLiveCustomReplyItem> m_record;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_display = nullptr;
    CYnLabel* m_label = nullptr;
    CYnPushButton* m_edit = nullptr;
    CYnPushButton* m_delete = nullptr;
    CYnButtonEdit* m_editor = nullptr;
};
