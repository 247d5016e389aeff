#pragma once
// The base of the six parts the live window is built from (title bar, stage,
// user panel, player slot, barrage overlay, control bar): the window drives
// them all alike through these four operations, in a fixed order.
#include <memory>

#include "YnWidgetBase.h"

struct _YnBase;
class CYnLiveForm;

// The window's role mode as the title bar last set it (0 before the first
// call); one value for the whole process, written only by the base setItemMode.
extern int liveItemMode;

class CYnLiveFormUiItem : public CYnWidgetBase
{
    Q_OBJECT
public:
    CYnLiveFormUiItem(CYnLiveForm* liveForm, QWidget* parent = nullptr);

    CYnLiveForm* liveForm() const { return m_liveForm; }

    virtual void initItem();
    virtual void setItemMode(int mode);
    virtual void setItemRoomKind(int kind);
    virtual void onItemEvent(const std::shared_ptr<_YnBase>& record);

private:
    CYnLiveForm* const m_liveForm;
};
