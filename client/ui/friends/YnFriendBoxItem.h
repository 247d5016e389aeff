#pragma once
// One received friend request in the friend-request box: the date, the
// requester's card, the verification message and either the answer controls
// ("同意"/"拒绝" and "忽略") or the answer already given.
#include <QObject>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class CYnControlLabelIdentAvatar;
struct _YnUserContact;

class CYnFriendBoxItemControlComboxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class CYnFriendBoxItemUi : public QObject
{
    Q_OBJECT
public:
    explicit CYnFriendBoxItemUi(QWidget* row);
    QWidget* widgetItem = nullptr;
    QLabel* labelTime = nullptr;
    CYnControlLabelIdentAvatar* labelAvatar = nullptr;
    QLabel* labelName = nullptr;
    QLabel* labelIdent = nullptr;
    QLabel* labelGender = nullptr;
    QPushButton* buttonIgnor = nullptr;
    QComboBox* comboBox = nullptr;
    QLabel* labelActionTip = nullptr;
    QLabel* labelSignature = nullptr;
};

class CYnFriendBoxItem : public QWidget
{
    Q_OBJECT
public:
    explicit CYnFriendBoxItem(QWidget* parent);
    ~CYnFriendBoxItem() override;

    void setAction(int action, int receiveTime);
    void setRequestUser(const std::shared_ptr<_YnUserContact>& user, const QString& remark);
    // result 0 agree, 1 reject, 2 ignore; with `send` the answer is carried out.
    void applyResult(int result, bool send);

    CYnFriendBoxItemUi* ui() const { return m_ui; }
    std::shared_ptr<_YnUserContact> requestUser() const { return m_requestUser; }
    bool isPending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void init();
    void connectSignals();
    void showResult(int result);
    void showPending();
    void updateControls();

    std::shared_ptr<_YnUserContact> m_requestUser;
    CYnFriendBoxItemUi* m_ui;
    // An agree waits for the service's answer before it is shown as done.
    bool m_waiting = false;
};
