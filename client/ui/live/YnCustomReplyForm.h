#pragma once
// The quick-reply window ("自定义回复管理"): an input with its add button and
// the list of replies. Changes go to the service through the live handle;
// the list changes only when its answer comes back.
#include "YnDragWidget.h"

class CYnButtonEdit;
class CYnCustomReplyView;
class CYnLabel;
class CYnPushButton;

class CYnCustomReplyForm : public CYNDragWidget
{
    Q_OBJECT
public:
    // Two read-only rows and ten of the user's own.
    static constexpr int kMaxRows = 12;

    explicit CYnCustomReplyForm(QWidget* parent = nullptr);

    void clearReplies();
    void addReply();

    CYnCustomReplyView* view() const { return m_view; }
    CYnButtonEdit* input() const { return m_input; }
    CYnPushButton* closeButton() const { return m_close; }

signals:
    void signalItemClicked(int nId);

private:
    CYnCustomReplyView* m_view = nullptr;
    CYnButtonEdit* m_input = nullptr;
    CYnPushButton* m_close = nullptr;
};
