#pragma once
// The start panel of a screen share in the video area: start with the area
// chosen in the selector, start full screen, one start button per saved
// custom size, and a link to the dialog that adds a size (at most three from
// here). The sizes live in the room's media controller; the panel only shows
// what it reports and asks the live handle to add or remove one.
#include "YnLabel.h"
#include "YnWidgetBase.h"

class CYnAddScreenForm;
class CYnStartItem;

class CYnScreenStartWidget : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnScreenStartWidget(QWidget* parent = nullptr);
    ~CYnScreenStartWidget() override;

    void addItem(int id, int width, int height);
    void removeItem(int id);
    void clearItems();

    QWidget* listWidget() const { return m_listWidget; }
    CYnPushButton* startButton() const { return m_startButton; }
    CYnPushButton* fullShareButton() const { return m_fullShareButton; }
    CYnLabel* addLink() const { return m_addLink; }
    CYnAddScreenForm* addForm() const { return m_addForm; }
    QList<CYnStartItem*> items() const;

signals:
    void signalStart(bool isFullScreen, int width, int height);
    void signalItemCount(int count);

private:
    void dropItem(CYnStartItem* item);
    int childCount() const;

    QWidget* m_listWidget;
    CYnPushButton* m_startButton;
    CYnPushButton* m_fullShareButton;
    CYnLabel* m_addLink;
    CYnAddScreenForm* m_addForm;
};
