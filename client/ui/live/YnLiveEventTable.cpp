/*
 * Maps the type number of each live event to the code that shows it in the live window. buildTable
 * makes one row per code: the number, the name of the record it needs, and a function that checks
 * the record's type and passes its values to the parts of the window. dispatchLiveEvent is the
 * entry: it finds the row through a hash index and runs it. Numbers without a row are either on
 * the quiet list and ignored, or logged as dropped. Table, quiet list and index are built once, on
 * first use, and stay unchanged afterwards.
 */
#include "YnLiveEventTable.h"

#include <YnLog.h>

#include <QString>
#include <mutex>
#include <unordered_map>

#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatMessages.h"
#include "YnLiveChatRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveForm.h"
#include "YnLiveFormContrl.h"
#include "YnLiveSdkRecords.h"

namespace {

const char* const kLogFile = "ui\\YnLiveEventTable";

// Returned by reference, so setLiveEventDropObserver can assign it and logDrop can call it. It is
// empty until someone sets it.
std::function<void(const std::string&)>& dropObserver()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

// Every dropped event passes through here: the line goes to the log first, then to the observer if
// one is set.
void logDrop(const std::string& line)
{
    YNLOG_WARN(kLogFile) << line;
    if (dropObserver()) dropObserver()(line);
}

QString q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The window's parts as plain pointers. A part may be absent, so handlers test a pointer from here
// before they use it.
YnLiveFormSeams& seams(CYnLiveForm& w)
{
    return w.ui()->seams;
}

// A plain function pointer, so a handler given to row or plain cannot capture anything; all it
// needs must come from the window and the record. Rows that need captured values, like those of
// button, build their YnLiveEventRow directly.
template <class T>
using Handler = void (*)(CYnLiveForm&, const std::shared_ptr<T>&);

// Wraps a typed handler so that rows with different record types fit into one table. The cast
// checks the record at run time; false tells dispatchLiveEvent that the event came with the wrong
// record, and the name given here then appears in the log line. True means only that the type
// fitted, even if the handler chose to do nothing.
template <class T>
YnLiveEventRow row(int code, const char* record, Handler<T> handler)
{
    return {code, record, [handler](CYnLiveForm& w, const SharedYnBasePtr& r) {
                auto typed = std::dynamic_pointer_cast<T>(r);
                if (!typed) return false;
                handler(w, typed);
                return true;
            }};
}

// For events that need no more than the base fields such as value, text and code. The cast to the
// base succeeds for any record, so these rows do not report a wrong type.
YnLiveEventRow plain(int code, Handler<_YnBase> handler)
{
    return row<_YnBase>(code, "_YnBase", handler);
}

// A control-bar button whose state follows the record's value.
YnLiveEventRow button(int code, int buttonNumber, bool onWhenNonZero)
{
    return {code, "_YnBase", [buttonNumber, onWhenNonZero](CYnLiveForm& w, const SharedYnBasePtr& r) {
                // The flag picks which value counts as on. With true, value 1 switches the button
                // on and 0 switches it off; with false it is the other way round.
                const bool on = onWhenNonZero ? r->value != 0 : r->value == 0;
                if (auto* bar = seams(w).controlBar) bar->setButtonState(buttonNumber, on);
                // Only the camera-closed row has this second effect. It passes false as the last
                // argument, where the row for eLiveEventCameraState passes true.
                if (r->type == eLiveEventCameraClosed) w.setCameraStatus(r->value != 0 ? 3 : 4, false);
                return true;
            }};
}

// One handler serves the whole run of stream codes. The distance from the first code tells
// onStreamStatus which of them came: the record for eLiveEventStreamStatus0 gives 0, the next
// number gives 1. The switch state that ownCameraOf writes to its second argument is not used
// here, only its return value.
YnLiveEventRow streamStatus(int code)
{
    return plain(code, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        bool on = false;
        w.onStreamStatus(r->value, r->type - eLiveEventStreamStatus0, CYnLiveFormContrl::ownCameraOf(r, &on));
    });
}

// The order of the rows has no effect on dispatch, which looks codes up by number. Each code
// should appear once, because the index keeps only the last row for a number.
std::vector<YnLiveEventRow> buildTable()
{
    typedef _YnLiveOneControlMessage Control;
    typedef _YnLiveChatOnlineMessage Online;
    std::vector<YnLiveEventRow> t;
    for (int code = eLiveEventStreamStatus0; code <= eLiveEventStreamStatus4; ++code)
        t.push_back(streamStatus(code));

    // People lists.
    t.push_back(plain(eLiveEventUserListReset, [](CYnLiveForm& w, const SharedYnBasePtr&) {
        // A reset empties the member list, the search list and the desks together; each is tested
        // alone, so a missing one does not keep the others from being cleared.
        YnLiveFormSeams& s = seams(w);
        if (s.members) s.members->clearUsers();
        if (s.search) s.search->clearUsers();
        if (s.desks) s.desks->clearUsers();
    }));
    // Arrivals go to the member list and the search list. The desks are not touched by this row.
    t.push_back(row<Online>(eLiveEventUsersOnline, "_YnLiveChatOnlineMessage",
                            [](CYnLiveForm& w, const std::shared_ptr<Online>& r) {
                                if (auto* v = seams(w).members) v->addUsers(r->users);
                                if (auto* v = seams(w).search) v->addUsers(r->users);
                            }));
    t.push_back(row<Online>(eLiveEventUsersRefresh, "_YnLiveChatOnlineMessage",
                            [](CYnLiveForm& w, const std::shared_ptr<Online>& r) { w.onUsersRefresh(*r); }));
    // This record carries ids only, unlike the online one with its full user entries, and both
    // lists remove by id.
    t.push_back(row<_YnLiveChatOfflineMessage>(
        eLiveEventUsersOffline, "_YnLiveChatOfflineMessage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatOfflineMessage>& r) {
            if (auto* v = seams(w).members) v->removeUsers(r->userIds);
            if (auto* v = seams(w).search) v->removeUsers(r->userIds);
        }));
    // The search list receives changed users through addUsers, the same call as for arrivals,
    // while the member list has a separate update. The desks get no data, only a repaint.
    t.push_back(row<Online>(eLiveEventUsersUpdate, "_YnLiveChatOnlineMessage",
                            [](CYnLiveForm& w, const std::shared_ptr<Online>& r) {
                                if (auto* v = seams(w).members) v->updateUsers(r->users);
                                if (auto* v = seams(w).search) v->addUsers(r->users);
                                if (auto* v = seams(w).desks) v->repaint();
                            }));

    // The floor.
    t.push_back(row<Control>(
        eLiveEventForbidSpeak, "_YnLiveOneControlMessage",
        [](CYnLiveForm& w, const std::shared_ptr<Control>& r) { w.onForbidSpeak(r->userId, r->on); }));
    // Both codes share a handler that does not pass the code on, so r->on alone tells a raised
    // hand from a withdrawn one.
    for (int code : {eLiveEventHandsUp, eLiveEventCancelHandsUp})
        t.push_back(row<Control>(
            code, "_YnLiveOneControlMessage",
            [](CYnLiveForm& w, const std::shared_ptr<Control>& r) { w.onHandsUp(r->userId, r->on); }));
    // As with the raised hands, the record's flag decides, not which of the two codes brought it.
    for (int code : {eLiveEventAllowSpeak, eLiveEventStopSpeak})
        t.push_back(row<Control>(
            code, "_YnLiveOneControlMessage",
            [](CYnLiveForm& w, const std::shared_ptr<Control>& r) { w.onSpeakChanged(r->userId, r->on); }));
    t.push_back(row<Control>(
        eLiveEventControl, "_YnLiveOneControlMessage",
        [](CYnLiveForm& w, const std::shared_ptr<Control>& r) { w.onControl(r->userId, r->on); }));
    t.push_back(row<Control>(
        eLiveEventControlLive, "_YnLiveOneControlMessage",
        [](CYnLiveForm& w, const std::shared_ptr<Control>& r) { w.onControlLive(r->userId, r->on); }));
    t.push_back(row<Control>(eLiveEventReview, "_YnLiveOneControlMessage",
                             [](CYnLiveForm& w, const std::shared_ptr<Control>& r) {
                                 // The rating window is not opened for the user's own id.
                                 if (w.isOwnUser(r->userId)) return;
                                 IYnLiveHandle* handle = w.liveHandle();
                                 // The record holds just an id, and the window needs the full
                                 // user. Without a live handle, or when the handle does not know
                                 // the id, the event ends here without a message.
                                 SharedYnUserLivePtr teacher = handle ? handle->findUser(r->userId) : nullptr;
                                 if (!teacher) return;
                                 if (auto* stage = seams(w).stage) stage->openRating(teacher, q(r->text));
                             }));

    // Chat.
    t.push_back(row<_YnLiveChatMessage>(eLiveEventChatMessage, "_YnLiveChatMessage",
                                        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatMessage>& r) {
                                            // An empty message adds no line to the chat.
                                            if (r->message.empty()) return;
                                            if (auto* chat = seams(w).chat) chat->addChatMessage(*r);
                                        }));
    t.push_back(
        row<_YnLiveChatFlowerMessage>(eLiveEventFlower, "_YnLiveChatFlowerMessage",
                                      [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatFlowerMessage>& r) {
                                          // One record feeds two places: the chat gets a line, and
                                          // the teacher card adds the same score to its flowers. A
                                          // score of 5 is shown in the chat and raises the card by
                                          // 5.
                                          if (auto* chat = seams(w).chat)
                                              chat->addFlower(*r, q(r->name), r->score);
                                          if (auto* teacher = seams(w).teacher) teacher->addFlowers(r->score);
                                      }));
    t.push_back(
        row<_YnLiveChatGiftMessage>(eLiveEventGift, "_YnLiveChatGiftMessage",
                                    [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatGiftMessage>& r) {
                                        YnLiveFormSeams& s = seams(w);
                                        // The gift type decides which parts react. Type 1 adds
                                        // gold mics to the chat and the teacher card, 2 and 3 show
                                        // fireworks in the chat and the player, and 4 counts as
                                        // flowers, like the flower event above. Types 2 and 3
                                        // differ in the chat only by the flag, which is true for
                                        // 3. An unknown type does nothing, and since the record
                                        // itself was right, it is not logged as dropped.
                                        switch (r->giftType) {
                                            case 1:
                                                if (s.chat) s.chat->addGoldMic(*r, q(r->sender), r->number);
                                                if (s.teacher) s.teacher->addGoldMic(r->number);
                                                break;
                                            case 2:
                                            case 3:
                                                if (s.chat)
                                                    s.chat->addFirework(*r, q(r->sender), r->giftType == 3);
                                                if (s.builtinPlayer) s.builtinPlayer->showFireworks(r);
                                                break;
                                            case 4:
                                                if (s.chat) s.chat->addFlower(*r, q(r->sender), r->number);
                                                if (s.teacher) s.teacher->addFlowers(r->number);
                                                break;
                                            default:
                                                break;
                                        }
                                    }));
    t.push_back(
        row<_YnLiveChatImageMessage>(eLiveEventImage, "_YnLiveChatImageMessage",
                                     [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatImageMessage>& r) {
                                         auto* chat = seams(w).chat;
                                         if (!chat) return;
                                         // A result of 0 means the picture has arrived and its
                                         // path can be shown; any other value marks it as failed.
                                         // Both calls find the picture in the chat by its rndId,
                                         // so that must be the id it was announced with.
                                         if (r->downloadResult != 0)
                                             chat->setImageError(q(r->rndId));
                                         else
                                             chat->setImagePath(q(r->rndId), q(r->originPath));
                                     }));
    t.push_back(row<_YnLiveChatImageResultMessage>(
        eLiveEventImageSendFailed, "_YnLiveChatImageResultMessage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatImageResultMessage>& r) {
            // A failed upload is reported to the input, not to the chat, with the picture's id and
            // the reason.
            if (auto* input = seams(w).input) input->pictureNotSent(q(r->rndId), q(r->text));
        }));
    t.push_back(row<_YnLiveChatLoadingImageMessage>(
        eLiveEventImageLoading, "_YnLiveChatLoadingImageMessage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatLoadingImageMessage>& r) {
            if (auto* chat = seams(w).chat) chat->addLoadingImage(*r);
        }));
    t.push_back(
        row<_YnLiveChatRewardMessage>(eLiveEventReward, "_YnLiveChatRewardMessage",
                                      [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatRewardMessage>& r) {
                                          if (auto* chat = seams(w).chat)
                                              chat->addRedPacket(*r, q(r->sender), q(r->receiver), r->amount);
                                      }));
    t.push_back(row<YnFansMedalDataArray>(eLiveEventFansMedalWorn, "YnFansMedalDataArray",
                                          [](CYnLiveForm& w, const std::shared_ptr<YnFansMedalDataArray>& r) {
                                              // Only the first medal of the array is used. An
                                              // empty array or a null first entry is ignored, and
                                              // this check has to come before front() is
                                              // dereferenced below.
                                              if (r->items.empty() || !r->items.front()) return;
                                              const auto& m = *r->items.front();
                                              if (auto* chat = seams(w).chat)
                                                  chat->onFansMedalWorn(m.getMedalId(), m.getLevel(),
                                                                        q(m.getMedalName()));
                                          }));
    t.push_back(plain(eLiveEventRoomNotice, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        w.onRoomNotice(r->value, q(r->text));
    }));
    t.push_back(plain(eLiveEventRoomTitle, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        w.ui()->setWindowTitleText(q(r->text));
    }));

    // Gifts and rewards.
    t.push_back(row<_YnLiveChatFlowerResultMessage>(
        eLiveEventFlowerResult, "_YnLiveChatFlowerResultMessage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatFlowerResultMessage>& r) {
            auto* gifts = seams(w).rewards;
            if (!gifts) return;
            // On failure the flower form stays as it is and a balloon at its button gives the
            // reason, with a fixed text when the record brings none.
            if (r->code != 0) {
                const QString text = r->text.empty() ? QStringLiteral("发送鲜花失败") : q(r->text);
                w.showBalloonAt(gifts->flowerButton(), text);
                return;
            }
            // On success the record's value is the new available score, not the amount spent. It
            // is set before the form is hidden.
            gifts->updateAvailableScore(r->value);
            gifts->hideFlowerForm();
        }));
    t.push_back(
        row<YnLiveChatGiftExchange>(eLiveEventGiftResult, "YnLiveChatGiftExchange",
                                    [](CYnLiveForm& w, const std::shared_ptr<YnLiveChatGiftExchange>& r) {
                                        // The whole record is handed over without a look at its
                                        // result, so the rewards part has to tell success from
                                        // failure itself.
                                        if (auto* gifts = seams(w).rewards) gifts->onGiftSendResult(r);
                                    }));
    t.push_back(row<_YnUserScore>(eLiveEventUserScore, "_YnUserScore",
                                  [](CYnLiveForm& w, const std::shared_ptr<_YnUserScore>& r) {
                                      if (auto* gifts = seams(w).rewards)
                                          gifts->initScore(r->availableScore, r->perGiftScore);
                                  }));
    t.push_back(
        row<_YnLiveChatRewardMessage>(eLiveEventRewardPaid, "_YnLiveChatRewardMessage",
                                      [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatRewardMessage>& r) {
                                          if (auto* gifts = seams(w).rewards)
                                              gifts->onRewardPaid(r->courseId, r->amount);
                                      }));
    t.push_back(row<_YnLiveChatRewardInfoMessage>(
        eLiveEventRewardInfo, "_YnLiveChatRewardInfoMessage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatRewardInfoMessage>& r) {
            if (auto* teacher = seams(w).teacher) teacher->setRewardTotal(r->reward);
        }));
    t.push_back(row<_YnLiveChatRewardImage>(
        eLiveEventRewardQRCode, "_YnLiveChatRewardImage",
        [](CYnLiveForm& w, const std::shared_ptr<_YnLiveChatRewardImage>& r) {
            auto* gifts = seams(w).rewards;
            if (!gifts) return;
            // The number passed on is the reverse of payKind: 0 goes out as 1, and 1 goes out as
            // 0. Any other kind is ignored. The random text travels along with the code in both
            // cases.
            if (r->payKind == 0)
                gifts->setRewardQRCode(1, r->value, QString::fromUtf8(q(r->qrCode).toLocal8Bit()),
                                       q(r->random));
            else if (r->payKind == 1)
                gifts->setRewardQRCode(0, r->value, q(r->qrCode), q(r->random));
        }));
    t.push_back(plain(eLiveEventTeacherGoldMic, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        if (auto* teacher = seams(w).teacher) teacher->setGoldMicCount(r->value);
    }));

    // Votes, quick replies, share sizes, ads.
    for (int code : {eLiveEventVoteList, eLiveEventVote})
        t.push_back({code, code == eLiveEventVote ? "YnLiveVoteMsg" : "YnLiveVoteListMsg",
                     [](CYnLiveForm& w, const SharedYnBasePtr& r) {
                         // Two codes with different records share this function, so the cast is
                         // chosen from the record's type at run time. A vote code with a list
                         // record, or the reverse, returns false and is logged as dropped.
                         const bool typed = r->type == eLiveEventVote
                                                ? std::dynamic_pointer_cast<YnLiveVoteMsg>(r) != nullptr
                                                : std::dynamic_pointer_cast<YnLiveVoteListMsg>(r) != nullptr;
                         if (!typed) return false;
                         // The record goes on untyped; the control bar receives both kinds through
                         // the same call.
                         w.ui()->controlBar->onItemEvent(r);
                         return true;
                     }});
    // The service's answer to adding, changing or removing a quick reply arrives here. The title's
    // menu and the reply list get the same record, so both follow one answer; in the list it
    // enters at applyReplyOpt.
    t.push_back(row<YnLiveCustomReplyOpt>(eLiveEventCustomReply, "YnLiveCustomReplyOpt",
                                          [](CYnLiveForm& w, const std::shared_ptr<YnLiveCustomReplyOpt>& r) {
                                              if (auto* title = seams(w).title) title->updateReplyMenu(r);
                                              if (auto* view = seams(w).replyView) view->applyReplyOpt(r);
                                          }));
    t.push_back(row<YnLiveShareSizeOpt>(eLiveEventShareSizeList, "YnLiveShareSizeOpt",
                                        [](CYnLiveForm& w, const std::shared_ptr<YnLiveShareSizeOpt>& r) {
                                            if (auto* p = seams(w).builtinPlayer) p->onShareSizeList(r);
                                        }));
    t.push_back(row<YnLiveAdsDataWrap>(eLiveEventAds, "YnLiveAdsDataWrap",
                                       [](CYnLiveForm& w, const std::shared_ptr<YnLiveAdsDataWrap>& r) {
                                           // The room kind is set even when there is no part to
                                           // show the ads.
                                           w.ui()->controlBar->setItemRoomKind(1);
                                           if (auto* ads = seams(w).ads) ads->setAds(r);
                                       }));

    // Fan medals.
    t.push_back(row<YnFansMedalDataArray>(eLiveEventFansMedals, "YnFansMedalDataArray",
                                          [](CYnLiveForm& w, const std::shared_ptr<YnFansMedalDataArray>& r) {
                                              // A failed reply keeps the medals shown.
                                              if (r->code != 0) return;
                                              // The list and the button share one record, so both
                                              // show the same medals.
                                              if (auto* v = seams(w).medalList) v->setMedals(r);
                                              if (auto* b = seams(w).medalButton) b->setMedals(r);
                                          }));
    t.push_back(plain(eLiveEventFansMedalsClear, [](CYnLiveForm& w, const SharedYnBasePtr&) {
        if (auto* v = seams(w).medalList) v->clearMedals();
    }));
    t.push_back(plain(eLiveEventFansMedalError, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // Code 0 means there is no error to show. Otherwise the balloon is placed at the medal
        // button, or called with a null widget when that button is absent.
        if (r->code == 0) return;
        auto* b = seams(w).medalButton;
        w.showBalloonAt(b ? b->buttonWidget() : nullptr, q(r->text));
    }));

    // VIP rankings.
    t.push_back(row<Online>(eLiveEventVipRanking, "_YnLiveChatOnlineMessage",
                            [](CYnLiveForm& w, const std::shared_ptr<Online>& r) {
                                // The record's value picks the ranking: 0 for one, anything else
                                // for the other. The clear event below uses its value in the same
                                // way.
                                if (auto* v = seams(w).vipList) v->setRankingUsers(r->users, r->value != 0);
                            }));
    t.push_back(row<Online>(eLiveEventVipUpdate, "_YnLiveChatOnlineMessage",
                            [](CYnLiveForm& w, const std::shared_ptr<Online>& r) {
                                // Updates apply only to the ranking with value 0; for the other
                                // one they are ignored.
                                if (r->value != 0) return;
                                if (auto* v = seams(w).vipList) v->updateUsers(r->users);
                            }));
    t.push_back(plain(eLiveEventVipClear, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        auto* v = seams(w).vipList;
        if (!v) return;
        // With a code, the ranking could not be loaded: what is shown stays.
        if (r->code != 0)
            v->setRankingFailed(r->value != 0);
        else
            v->clearRanking(r->value != 0);
    }));

    // Treasure.
    t.push_back(plain(eLiveEventTreasureSent, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // Success and failure both give a toast. Code 0 shows the fixed text, any other code shows
        // the text of the record.
        w.showToastAtTop(r->code == 0 ? QStringLiteral("发送宝藏成功") : q(r->text));
    }));
    t.push_back(plain(eLiveEventTreasureDug, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // The popup gets the record whatever its code, so that it can show a failure too. The chat
        // line below is added only for code 0.
        if (auto* pop = seams(w).treasurePop) pop->onTreasureEvent(r);
        if (r->code == 0)
            if (auto* chat = seams(w).chat) chat->addTreasureResult(r->value);
    }));
    t.push_back(row<YNUserDigInfo>(
        eLiveEventTreasureInfo, "YNUserDigInfo",
        [](CYnLiveForm& w, const std::shared_ptr<YNUserDigInfo>& r) { w.onTreasureInfo(r); }));
    t.push_back(row<YNTeasureMsg>(eLiveEventTreasure, "YNTeasureMsg",
                                  [](CYnLiveForm& w, const std::shared_ptr<YNTeasureMsg>& r) {
                                      IYnLiveHandle* handle = w.liveHandle();
                                      const int liveId = handle ? handle->getLiveId() : 0;
                                      // A treasure of another course goes to the barrage, one of
                                      // this course to the popup. In live 12, a record for course
                                      // 12 opens the popup and one for course 15 goes to the
                                      // barrage. Without a handle the live id counts as 0, so
                                      // every record with a non-zero course id takes the barrage
                                      // path.
                                      if (r->courseId != liveId) {
                                          w.ui()->barrage->onItemEvent(r);
                                          return;
                                      }
                                      if (auto* pop = seams(w).treasurePop) pop->onTreasureEvent(r);
                                  }));

    // The stage and the teacher card.
    t.push_back(plain(eLiveEventMyRole, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        if (auto* panel = seams(w).userList) panel->setRoleFlags(r->value);
    }));
    t.push_back(plain(eLiveEventMarkResultSilent, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // Value 0 counts as success. The last argument is false here and true in the next row,
        // which is the only difference in the call.
        if (auto* stage = seams(w).stage) stage->showMarkResult(r->value == 0, false);
    }));
    t.push_back(plain(eLiveEventMarkResult, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        auto* gifts = seams(w).rewards;
        // This result is shown only while the reward part is visible; otherwise it is ignored.
        if (!gifts || !gifts->isRewardVisible()) return;
        if (auto* stage = seams(w).stage) stage->showMarkResult(r->value == 0, true);
    }));
    t.push_back(plain(eLiveEventTeacherAvatar, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // A non-zero value means there is no usable picture, and the card then gets an empty path
        // instead of the record's text.
        if (auto* teacher = seams(w).teacher) teacher->setAvatar(r->value != 0 ? QString() : q(r->text));
    }));
    t.push_back(plain(eLiveEventTeacherInfo, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // One record carries two facts: value is the flower count and text the teacher's name. The
        // reward part needs the name as well and gets it even when there is no teacher card.
        if (auto* teacher = seams(w).teacher) {
            teacher->setFlowerCount(r->value);
            teacher->setTeacherName(q(r->text));
        }
        if (auto* gifts = seams(w).rewards) gifts->setRewardTeacherName(q(r->text));
    }));
    t.push_back(plain(eLiveEventPlayerState, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        // Only value 2 makes the camera the main picture; every other value switches back.
        if (auto* p = seams(w).player) p->setCameraMain(r->value == 2);
    }));
    // The own screen push refused (value 1; 0 is a started push, whose
    // stream states move the overlay): nothing is shared any more.
    t.push_back(plain(eLiveEventScreenPush, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        if (r->value == 0) return;
        if (auto* p = seams(w).builtinPlayer) p->onSharePushFailed();
    }));
    t.push_back(plain(eLiveEventTeacherIdent, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        if (auto* teacher = seams(w).teacher) teacher->setIdent(r->value);
    }));
    for (int code : {static_cast<int>(eLiveEventRepaintUsersLow), static_cast<int>(eLiveEventRepaintUsers)})
        t.push_back(plain(code, [](CYnLiveForm& w, const SharedYnBasePtr&) { w.repaintLists(); }));

    // Devices and control-bar states.
    t.push_back(button(eLiveEventMicOpened, 4, true));
    t.push_back(button(eLiveEventPlayerOpened, 1, true));
    // A member's camera record moves the button only when it is the own
    // one (another member's camera comes as that member's video state).
    t.push_back({eLiveEventCameraOpened, "_YnBase", [](CYnLiveForm& w, const SharedYnBasePtr& r) {
                     bool on = false;
                     // ownCameraOf both answers whether the record is about the own camera and
                     // fills in its state, so the button is set only after a true answer. Records
                     // of other members still return true at the end, which keeps them out of the
                     // drop log.
                     if (CYnLiveFormContrl::ownCameraOf(r, &on))
                         if (auto* bar = seams(w).controlBar) bar->setButtonState(2, on);
                     return true;
                 }});
    t.push_back(button(eLiveEventAccompanyClosed, 5, false));
    // Value 1 switches button 2 off and sets camera status 3; value 0 switches it on and sets
    // status 4.
    t.push_back(button(eLiveEventCameraClosed, 2, false));
    t.push_back(plain(eLiveEventCameraState, [](CYnLiveForm& w, const SharedYnBasePtr& r) {
        w.setCameraStatus(r->value != 0 ? 3 : 4, true);
    }));
    // The device rows run on the inverted flag: value 1 for a missing microphone switches button 8
    // off, and 0 switches it on.
    t.push_back(button(eLiveEventNoMicDevice, 8, false));
    t.push_back(button(eLiveEventNoPlayerDevice, 7, false));
    t.push_back(button(eLiveEventNoCameraDevice, 6, false));
    t.push_back(button(eLiveEventDeviceListEmpty12, 12, false));
    t.push_back(button(eLiveEventCameraListEmpty, 11, false));
    t.push_back(
        row<_YnLiveSdkDeviceDetect>(eLiveEventDeviceRemoved, "_YnLiveSdkDeviceDetect",
                                    [](CYnLiveForm& w, const std::shared_ptr<_YnLiveSdkDeviceDetect>& r) {
                                        w.onDeviceRemoved(r->device, r->present, r->inUse);
                                    }));
    return t;
}

// Lists the codes that may arrive without being shown and without a log line. The list is
// consulted only when the table has no row for a code, so adding a row is enough to make a quiet
// code visible.
std::vector<int> buildQuiet()
{
    // Consumed by the live manager, only logged by their producers, or
    // reports nobody shows in this window (the SDK's network figures every
    // five seconds among them).
    std::vector<int> quiet = {eLiveEventCourseList,    eLiveEventRoomOpened,   eLiveEventChatConnected,
                              eLiveEventLogined,       eLiveEventDismiss,      eLiveEventGotControl,
                              eLiveEventPopupLive,     eLiveEventMemberScreen, eLiveEventScreenDevice,
                              eLiveEventScreenState,   eLiveEventVideoPush,    eLiveEventRoomEntered,
                              eLiveEventSdkReport1050, eLiveEventNetworkStat,  eLiveEventPushStream};
    // Codes no producer sends to this window.
    for (int code = 11; code <= 21; ++code)
        if (code != eLiveEventRoomOpened) quiet.push_back(code);
    // Numbers listed here are swallowed silently as long as they have no row; one that gains a
    // producer needs a row in buildTable.
    for (int code : {24, 43, 73, 74, 82, 1045}) quiet.push_back(code);
    for (int code = 1023; code <= 1031; ++code) quiet.push_back(code);
    return quiet;
}

// The row pointers aim into the vector of liveEventTable, which is constant once built, so its
// elements do not move. The quiet map serves as a set: only the presence of a key is asked for,
// not its value.
struct Index
{
    std::unordered_map<int, const YnLiveEventRow*> rows;
    std::unordered_map<int, bool> quiet;
};

// Building the index calls liveEventTable first, so the table is complete before the index and, as
// statics end in reverse order, is destroyed after it. The pointers therefore hold for the whole
// life of the index.
const Index& index()
{
    static const Index built = [] {
        Index i;
        for (const YnLiveEventRow& r : liveEventTable()) i.rows[r.code] = &r;
        for (int code : liveEventQuietCodes()) i.quiet[code] = true;
        return i;
    }();
    return built;
}

}  // namespace

// Must not be called from within buildTable, because the static would then be entered again during
// its own initialisation.
const std::vector<YnLiveEventRow>& liveEventTable()
{
    static const std::vector<YnLiveEventRow> table = buildTable();
    return table;
}

const std::vector<int>& liveEventQuietCodes()
{
    static const std::vector<int> quiet = buildQuiet();
    return quiet;
}

// Replaces the observer set before; there is only one. An empty function switches it off, and the
// log lines go on.
void setLiveEventDropObserver(const std::function<void(const std::string&)>& observer)
{
    dropObserver() = observer;
}

// Refuses a null record first, since the rows read the record without checking it. After that a
// table row takes precedence, then the quiet list, and what remains is logged. A record of type 43
// without a row ends silently, while an unlisted number without one is logged with its type.
void dispatchLiveEvent(CYnLiveForm& form, const SharedYnBasePtr& record)
{
    if (!record) {
        logDrop("live event without a record dropped");
        return;
    }
    const Index& i = index();
    auto it = i.rows.find(record->type);
    if (it == i.rows.end()) {
        if (i.quiet.count(record->type) == 0)
            logDrop("live event " + std::to_string(record->type) + " is not shown here: dropped");
        return;
    }
    // False comes back only when the record does not have the type the row needs; the line then
    // names the record that was expected.
    if (!it->second->handle(form, record))
        logDrop("live event " + std::to_string(record->type) + " came without its " + it->second->record +
                " record: dropped");
}
