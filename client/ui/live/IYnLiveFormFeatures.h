#pragma once
// What the live window asks of the room's feature windows: the fan-medal
// list and button of the chat input, the treasure popup, and the two kinds
// of window the event entry and the vote actions create (the treasure
// detail window and the vote pages), made through injected functions.
#include <QString>
#include <functional>

#include "YnBase.h"

class QWidget;
class CYnLiveForm;
class CYnLiveFormUiItem;
class IYnLiveDeskList;
struct YnLiveFormSeams;

class IYnFansMedalListView
{
public:
    virtual ~IYnFansMedalListView() = default;

    // YnFansMedalDataArray.
    virtual void setMedals(const SharedYnBasePtr& record) = 0;
    virtual void clearMedals() = 0;
};

class IYnFansMedalButton
{
public:
    virtual ~IYnFansMedalButton() = default;

    virtual void setMedals(const SharedYnBasePtr& record) = 0;
    // The anchor of the medal balloon (may be null).
    virtual QWidget* buttonWidget() = 0;
};

class IYnTreasurePop
{
public:
    virtual ~IYnTreasurePop() = default;

    // Codes 68 (dug) and 70 (a draw in this room).
    virtual void onTreasureEvent(const SharedYnBasePtr& record) = 0;
};

// A vote page: a web form that loads a page of the service with the login
// cookie. Its widget also carries the signals signalOpenNewWebForm(QString)
// and signalRefreshNewList().
class IYnVoteForm
{
public:
    virtual ~IYnVoteForm() = default;

    virtual void loadUrl(const QString& url, bool withCookie) = 0;
    virtual void reload() = 0;
    virtual void reloadList() = 0;
};

// Makers of the windows the live window opens; each returns a widget with
// the given parent (a vote page's widget also implements IYnVoteForm).
struct YnLiveFormMakers
{
    std::function<QWidget*(QWidget* parent)> voteForm;
    // The treasure detail window, filled with the record (YNUserDigInfo).
    std::function<QWidget*(QWidget* parent, const SharedYnBasePtr& record)> treasureInfoForm;
    // The profile card of a room user.
    std::function<void(int userId)> showDataForm;
    // The barrage overlay over the player and the fireworks overlay over a
    // player (the in-window one or the detached window).
    std::function<CYnLiveFormUiItem*(QWidget* parent, CYnLiveForm* form)> barrage;
    std::function<CYnLiveFormUiItem*(QWidget* parent, CYnLiveForm* form)> fireworks;
    // The stage's microphone desk list.
    std::function<IYnLiveDeskList*(QWidget* parent)> deskList;
    // The teacher's form that buries a treasure (opened from the title bar).
    std::function<QWidget*(QWidget* parent)> treasurePublishForm;
    // The treasure chest of the right-hand column (the tree's own column
    // until the user panel, which makes its chest itself).
    std::function<IYnTreasurePop*(QWidget* column)> treasurePop;
    // The user panel: the right-hand column. It fills the seams of the
    // parts it holds (chat, input, lists, medals, treasure popup).
    std::function<CYnLiveFormUiItem*(QWidget* parent, CYnLiveForm* form, YnLiveFormSeams& seams)> userPanel;
};
