#pragma once
// Builder of the standard frame of a frameless window: outer layout (with
// the shadow margin), main widget, title bar with its buttons, and a content
// widget that a subclass fills. Style sheets address the parts by name.
#include <QObject>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItem;

class CYnFormObject : public QObject
{
    Q_OBJECT
public:
    explicit CYnFormObject(QObject* parent = nullptr);

    void setTitle(const QString& title);
    void setTitleHeight(int height);
    void setCloseButtonVisible(bool visible);
    void setMinimizeButtonVisible(bool visible);
    void setMaximizeButtonVisible(bool visible);

    QWidget* m_mainWidget = nullptr;
    QWidget* m_titleWidget = nullptr;
    QWidget* m_contentWidget = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_minimizeButton = nullptr;
    QPushButton* m_maximizeButton = nullptr;
    QPushButton* m_restoreButton = nullptr;

    bool m_showTitleLabel = true;
    bool m_hasCloseButton = true;
    bool m_hasMinimizeButton = true;
    bool m_hasMaximizeButton = false;

public slots:
    virtual void setupUi(QWidget* window, bool shadow);
    virtual void customizeUi();
    virtual void spareHook();
    virtual void retranslateUi();
    virtual void setupTitleUi(QWidget* title);
    virtual void setupContentUi(QWidget* content);
};

// Reports the mouse entering and leaving it.
class CYnMouseEventWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CYnMouseEventWidget(QWidget* parent = nullptr);

signals:
    void signalMouseEnter();
    void signalMouseLeave();

protected:
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
};

struct _YnBase;
// Stores a shared record on a list item (role Qt::UserRole + 6, with the
// record's address as an int in Qt::UserRole + 1). Readers take it back with
// itemSharedData.
void setItemSharedData(QStandardItem* item, const std::shared_ptr<_YnBase>& record);
std::shared_ptr<_YnBase> itemSharedData(const QStandardItem* item);
