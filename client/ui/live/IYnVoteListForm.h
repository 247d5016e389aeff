#pragma once
// What the control bar needs of the popup list of the room's votes.
#include <functional>
#include <memory>

class QWidget;
struct _YnBase;

class IYnVoteListForm
{
public:
    virtual ~IYnVoteListForm() = default;
    // The popup window (created with the control bar as parent).
    virtual QWidget* widget() = 0;
    virtual void showWindow() = 0;
    // eLiveEventVote and eLiveEventVoteList records.
    virtual void handleVoteEvent(const std::shared_ptr<_YnBase>& record) = 0;
    virtual void clearList() = 0;
    // Hides the popup once the pointer is neither on it nor, as `keepOpen`
    // says, on what opened it.
    virtual void startHideCheck() = 0;
    virtual void setKeepOpen(std::function<bool()> keepOpen) = 0;
};
