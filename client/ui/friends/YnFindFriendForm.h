#pragma once
// The find-friend window (form id 11): look a user up by UID and, when found,
// start a friend request. Pages: 0 input, 1 searching, 2 result, 3 error.
#include <QObject>
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnFriendCard.h"

class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QStackedWidget;
class CYnControlLabelIdentAvatar;

class CYnFindFriendFormUi : public QObject, public YnFriendFrame
{
    Q_OBJECT
public:
    explicit CYnFindFriendFormUi(QWidget* window);
    void retranslateUi(QWidget* window);

    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageInput = nullptr;
    QWidget* pageSearching = nullptr;
    QWidget* pageResult = nullptr;
    QWidget* pageError = nullptr;
    QLabel* labelInputTip = nullptr;
    QLineEdit* editInput = nullptr;
    QLabel* labelLoading = nullptr;
    QMovie* movieLoading = nullptr;
    QLabel* labelLoadingTip = nullptr;
    CYnControlLabelIdentAvatar* labelAvatar = nullptr;
    QLabel* labelName = nullptr;
    QLabel* labelGender = nullptr;
    QPushButton* buttonAddfriend = nullptr;
    QLabel* labelSignature = nullptr;
    QLabel* labelErrorId = nullptr;
    QLabel* labelErrorMsg = nullptr;
    QPushButton* buttonFind = nullptr;  // "find" on page 0, "back" elsewhere
};

class CYnFindFriendForm : public CYNDragWidget, public CYnWindowForm
{
    Q_OBJECT
public:
    CYnFindFriendForm();
    ~CYnFindFriendForm() override;

    static void showFindFriend();

    void showForm() override;

    CYnFindFriendFormUi* ui() const { return m_ui; }
    std::shared_ptr<_YnUserContact> foundUser() const { return m_foundUser; }
    void startSearch();
    void reset(bool clearInput);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void connectSignals();
    void showSearchResult();
    void setUserInfo(int gender, int identity, const QString& name, const QString& avatarPath,
                     const QString& signature);
    void updateFindButton();
    void updateTitle();

    // Every search gets a number; only the answer of the current one shows.
    quint64 m_searchSeq = 0;
    bool m_searchCancelled = false;
    std::shared_ptr<_YnUserContact> m_foundUser;
    CYnFindFriendFormUi* m_ui;
};
