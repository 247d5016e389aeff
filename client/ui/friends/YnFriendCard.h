#pragma once
// The title frame and the user card the small friend windows share: a
// 30-pixel title bar over "widgetMain", and avatar, name with id, identity
// badge, gender icon and signature of one user; and the window class of the
// two windows built around that card.
#include <QObject>
#include <QSize>
#include <memory>

#include "YnBoxFrame.h"
#include "YnDragWidget.h"
#include "YnForms.h"

class QEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct _YnUserContact;

// The small boxes' frame (YnBoxFrame.h), its main widget with a styled
// background. A window part derives from it and builds it first, the
// window's size fixed when `fixedSize` is valid; returned is the column
// under the title bar, which the part fills.
using YnFriendFrame = YnBoxFrame;
QVBoxLayout* ynBuildFriendFrame(YnFriendFrame& part, QWidget* window, QSize fixedSize = QSize());

// The card's details beside the avatar, under the card's usual names: the
// name, identity badge and gender icon on one line over the signature. A
// window part derives from it and builds it into its card row. A `wideName`
// takes the free room of its line (up to 200 pixels, 20 high) with 10
// pixels before the badge; else the name is as wide as its text and the
// room is left at the line's end.
struct YnFriendCardDetails
{
    QLabel* labelName = nullptr;
    QLabel* labelIdent = nullptr;
    QLabel* labelGender = nullptr;
    QLabel* labelSignature = nullptr;
};
QVBoxLayout* ynBuildFriendCardDetails(YnFriendCardDetails& part, QWidget* parent, int spacing, bool wideName);

struct YnFriendCardLabels
{
    QLabel* avatar = nullptr;  // a CYnControlLabelIdentAvatar or a plain label
    QLabel* name = nullptr;
    QLabel* ident = nullptr;
    QLabel* gender = nullptr;
    QLabel* signature = nullptr;
};
// The card of a window part whose labels carry the card's usual names.
template <class Ui>
YnFriendCardLabels ynFriendCardOf(const Ui& ui)
{
    YnFriendCardLabels card;
    card.avatar = ui.labelAvatar;
    card.name = ui.labelName;
    card.ident = ui.labelIdent;
    card.gender = ui.labelGender;
    card.signature = ui.labelSignature;
    return card;
}
// Fills the card: the avatar through setIdentAvatar (identity -1) when
// `identAvatar`, else through setAvatarLabel at the label's size.
void ynFillFriendCard(const YnFriendCardLabels& card, const std::shared_ptr<_YnUserContact>& user,
                      bool identAvatar);

// A small friend window around one user's card (the friend-request and the
// remove-friend window): it fills the card from its user, and a click on the
// card's avatar or name opens that user's profile. Opened, it shows and
// activates itself.
class CYnFriendCardForm : public CYNDragWidget, public CYnWindowForm
{
    Q_OBJECT
public:
    void showForm() override;

protected:
    CYnFriendCardForm();
    // The card's labels, watched for clicks; `identAvatar` as for
    // ynFillFriendCard.
    void setCard(const YnFriendCardLabels& card, bool identAvatar);
    // Takes the user and fills the card.
    void setCardUser(const std::shared_ptr<_YnUserContact>& user);
    const std::shared_ptr<_YnUserContact>& cardUser() const { return m_cardUser; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    YnFriendCardLabels m_card;
    bool m_identAvatar = false;
    std::shared_ptr<_YnUserContact> m_cardUser;
};
