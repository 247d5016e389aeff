/*
 * Records the calls a live window makes to its parts and supplies the room state it asks for, so a
 * test can compare what happened as plain text. Once the recorder is installed in the window's
 * seams, a part call becomes a line in one shared list, in the order the calls arrive, whichever
 * part it was meant for. Queries are answered from fields the test sets, or with null or empty
 * values, and leave no line. The handle half works the same way: room flags and users are plain
 * members. The recorder has to outlive the window it is installed in, so tests delete the form
 * first.
 */
#pragma once
// The live window's test kit: one recording object that stands in for every
// part the window's event entry talks to (title, stage, teacher card, stage
// control, desks, user panel, lists, control bar, gift bar, players, chat,
// input, editors, medals, treasure) and writes each call into a journal, and
// a live handle whose room flags and users the test sets.
#include <QAction>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "YnDbPeers.h"
#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveForm.h"
#include "YnLiveHandle.h"

namespace liveform {

// Gives UTF-8, so a Chinese name in an entry compares equal to the same text in a UTF-8 literal.
inline std::string s(const QString& text)
{
    return text.toStdString();
}
// Flags appear in entries as 1 or 0, which is what expected strings such as
// "gifts.setFireworkVisible(1,0)" rely on.
inline std::string b(bool v)
{
    return v ? "1" : "0";
}
// Joins the ids with single spaces in list order. A null entry is written as 0 instead of being
// dereferenced, so users 10001, null, 10003 give "10001 0 10003", and an empty list gives an empty
// string.
inline std::string ids(const YnLiveUsers& users)
{
    std::string out;
    for (const auto& u : users) out += (out.empty() ? "" : " ") + std::to_string(u ? u->id : 0);
    return out;
}

// One override serves each base that declares the same signature, so a call through any of those
// interfaces produces the same entry. The prefix of an entry is therefore fixed text in the
// override and does not prove which seam was used. A new pure virtual method in any base has to be
// overridden here before the class can be instantiated again.
class RecordingParts : public IYnLiveFormTitle,
                       public IYnLiveFormStage,
                       public IYnLiveFormStageTeacher,
                       public IYnLiveFormStageControl,
                       public IYnLiveDesktopView,
                       public IYnLiveFormUserList,
                       public IYnLiveMemberView,
                       public IYnLiveSearchView,
                       public IYnLiveFormVipList,
                       public IYnLiveFormContrl,
                       public IYnLiveFormAds,
                       public IYnLiveFormRewards,
                       public IYnLiveFormPlayer,
                       public IYnLiveFormBuiltinPlayer,
                       public IYnPlayerManager,
                       public IYnLiveFormChat,
                       public IYnLiveFormInput,
                       public IYnLiveFormNotice,
                       public IYnCustomReplyView,
                       public IYnFansMedalListView,
                       public IYnFansMedalButton,
                       public IYnTreasurePop
{
public:
    // Grows until the test clears it; tests clear it between steps so that a comparison covers one
    // step alone.
    std::vector<std::string> calls;
    // The answer isRewardVisible gives; it is not changed by setRewardVisible, which just writes
    // an entry.
    bool rewardVisible = true;
    bool editorVisible = false;
    // Real actions without a parent, owned by this object. The window changes them directly, so
    // their visibility leaves no entry and tests read it from the action, as with
    // parts.reward.isVisible().
    QAction vote{nullptr}, reward{nullptr}, flower{nullptr}, goldMic{nullptr};
    // Frame counts per stream, used at index 1 and 2 so that the index matches the stream number;
    // index 0 stays zero.
    int frames[3] = {0, 0, 0};

    // Entry texts are a contract with the tests, which compare them whole or by prefix, such as
    // "lists.addUsers(". Rewording an entry breaks those expectations without any compile error.
    void add(const std::string& c) { calls.push_back(c); }
    // Ends every entry with a newline, the last one included, so an expected text must end in "\n"
    // too. With no calls the result is empty.
    std::string text() const
    {
        std::string out;
        for (const auto& c : calls) out += c + "\n";
        return out;
    }

    // Has to be repeated for each new form, since the seams belong to that form's ui. The player
    // manager is not among the seams set here: a test that wants frames passes this object to
    // CYnLiveForm::setPlayerManager and resets it to null afterwards.
    void install(CYnLiveFormUi* ui)
    {
        YnLiveFormSeams& z = ui->seams;
        z.title = this;
        z.stage = this;
        z.teacher = this;
        z.stageControl = this;
        z.desks = this;
        z.userList = this;
        z.members = this;
        z.search = this;
        z.vipList = this;
        z.controlBar = this;
        z.ads = this;
        z.rewards = this;
        z.player = this;
        z.builtinPlayer = this;
        z.chat = this;
        z.input = this;
        z.notice = this;
        z.replyView = this;
        z.medalList = this;
        z.medalButton = this;
        z.treasurePop = this;
    }

    // Title
    void setTitleText(const QString& t) override { add("title.setTitleText(" + s(t) + ")"); }
    void setLiveControl(bool on, bool own) override
    {
        add("title.setLiveControl(" + b(on) + "," + b(own) + ")");
    }
    // The state and the flag are dropped; the entry shows that the call came, not what it carried.
    void onWindowState(Qt::WindowStates, bool) override { add("title.onWindowState"); }
    void updateReplyMenu(const SharedYnBasePtr&) override { add("title.updateReplyMenu"); }
    QAction* actionVote() override { return &vote; }
    QAction* actionBackReward() override { return &reward; }
    QAction* actionBackFlower() override { return &flower; }
    QAction* actionGoldMic() override { return &goldMic; }
    // Stage
    void setLiveState(bool on, bool own) override { add("stage.setLiveState(" + b(on) + "," + b(own) + ")"); }
    // The picture is added only when it is not empty: teacher 10002 gives
    // "stage.openRating(10002)", with a picture "stage.openRating(10002,a.png)". The teacher
    // pointer is dereferenced and must not be null.
    void openRating(const SharedYnUserLivePtr& t, const QString& picture) override
    {
        add("stage.openRating(" + std::to_string(t->id) + (picture.isEmpty() ? "" : "," + s(picture)) + ")");
    }
    void showMarkResult(bool ok, bool open) override
    {
        add("stage.showMarkResult(" + b(ok) + "," + b(open) + ")");
    }
    void addFlowers(int n) override { add("teacher.addFlowers(" + std::to_string(n) + ")"); }
    void addGoldMic(int n) override { add("teacher.addGoldMic(" + std::to_string(n) + ")"); }
    void setFlowerCount(int n) override { add("teacher.setFlowerCount(" + std::to_string(n) + ")"); }
    void setGoldMicCount(int n) override { add("teacher.setGoldMicCount(" + std::to_string(n) + ")"); }
    // std::to_string writes a double with six decimals, so 12.5 is recorded as 12.500000. Expected
    // texts need that form here, unlike onRewardPaid.
    void setRewardTotal(double a) override { add("teacher.setRewardTotal(" + std::to_string(a) + ")"); }
    void setTeacherName(const QString& n) override { add("teacher.setTeacherName(" + s(n) + ")"); }
    void setIdent(int i) override { add("teacher.setIdent(" + std::to_string(i) + ")"); }
    void setAvatar(const QString& p) override { add("teacher.setAvatar(" + s(p) + ")"); }
    // Getters such as this one return an empty value and are not tied to the setters: a name
    // passed to setTeacherName is found in the journal, not here.
    QString teacherName() const override { return QString(); }
    QString avatarPath() const override { return QString(); }
    void showStudentButtons(bool v) override { add("stageControl.showStudentButtons(" + b(v) + ")"); }
    void setHandsUpState(bool v) override { add("stageControl.setHandsUpState(" + b(v) + ")"); }
    void setSpeakingState(bool v) override { add("stageControl.setSpeakingState(" + b(v) + ")"); }
    void setForbidState(bool v) override { add("stageControl.setForbidState(" + b(v) + ")"); }
    void addOrUpdateUser(const SharedYnUserLivePtr& u) override
    {
        add("desks.addOrUpdateUser(" + std::to_string(u->id) + ")");
    }
    void removeUser(int id) override { add("desks.removeUser(" + std::to_string(id) + ")"); }
    // Shared by the desks, the member, search and VIP lists: told apart by
    // the interface the call came through (see the thunks below).
    void clearUsers() override { add("lists.clearUsers"); }
    void repaint() override { add("lists.repaint"); }
    // User panel
    void setVerified(bool v) override { add("userList.setVerified(" + b(v) + ")"); }
    void setMicTipVisible(bool v) override { add("userList.setMicTipVisible(" + b(v) + ")"); }
    void setNoticeEmpty(bool v) override { add("userList.setNoticeEmpty(" + b(v) + ")"); }
    void setRoleFlags(int f) override { add("userList.setRoleFlags(" + std::to_string(f) + ")"); }
    void addUsers(const YnLiveUsers& u) override { add("lists.addUsers(" + ids(u) + ")"); }
    void updateUsers(const YnLiveUsers& u) override { add("lists.updateUsers(" + ids(u) + ")"); }
    // Uses the same spacing as ids(), so removing 5 and 7 reads "lists.removeUsers(5 7)".
    void removeUsers(const std::vector<int>& v) override
    {
        std::string out;
        for (int id : v) out += (out.empty() ? "" : " ") + std::to_string(id);
        add("lists.removeUsers(" + out + ")");
    }
    void setRankingUsers(const YnLiveUsers& u, bool last) override
    {
        add("vip.setRankingUsers(" + ids(u) + "," + b(last) + ")");
    }
    void clearRanking(bool last) override { add("vip.clearRanking(" + b(last) + ")"); }
    void setRankingFailed(bool last) override { add("vip.setRankingFailed(" + b(last) + ")"); }
    // Control bar
    void setButtonState(int st, bool on) override
    {
        add("bar.setButtonState(" + std::to_string(st) + "," + b(on) + ")");
    }
    void setRoomInfo(const SharedYnLiveItemPtr& i) override
    {
        add("bar.setRoomInfo(" + std::to_string(i->liveId) + ")");
    }
    void setControlButtonsVisible(bool on, bool self) override
    {
        add("bar.setControlButtonsVisible(" + b(on) + "," + b(self) + ")");
    }
    // Null here, as in the other widget getters of this class, so code that uses the result must
    // cope with having no such object.
    QObject* voteListPopup() override { return nullptr; }
    QObject* voteButton() override { return nullptr; }
    void setAds(const SharedYnBasePtr&) override { add("ads.setAds"); }
    void resetAds() override { add("ads.resetAds"); }
    // Gift bar
    QWidget* widget() override { return nullptr; }
    void resetForms() override { add("gifts.resetForms"); }
    void setRewardVisible(bool v) override { add("gifts.setRewardVisible(" + b(v) + ")"); }
    void setGoldMicVisible(bool v) override { add("gifts.setGoldMicVisible(" + b(v) + ")"); }
    void setFireworkVisible(bool a, bool c) override
    {
        add("gifts.setFireworkVisible(" + b(a) + "," + b(c) + ")");
    }
    void setFlowerVisible(bool v) override { add("gifts.setFlowerVisible(" + b(v) + ")"); }
    // Answers without an entry, so a test that compares the whole journal does not depend on how
    // often the window asks.
    bool isRewardVisible() override { return rewardVisible; }
    // The parentheses are part of this entry although most calls without recorded arguments are
    // written without them; an exact comparison must include them.
    void showRewardForm() override { add("rewards.showRewardForm()"); }
    void onGiftSendResult(const SharedYnBasePtr&) override { add("gifts.onGiftSendResult"); }
    void initScore(int a, int r) override
    {
        add("gifts.initScore(" + std::to_string(a) + "," + std::to_string(r) + ")");
    }
    void updateAvailableScore(int a) override
    {
        add("gifts.updateAvailableScore(" + std::to_string(a) + ")");
    }
    void hideFlowerForm() override { add("gifts.hideFlowerForm"); }
    // QString::number drops trailing zeros, so course 3021 with 12.5 reads
    // "gifts.onRewardPaid(3021,12.5)".
    void onRewardPaid(int courseId, double amount) override
    {
        add("gifts.onRewardPaid(" + std::to_string(courseId) + "," + s(QString::number(amount)) + ")");
    }
    // The unnamed double is not recorded, so a test cannot check it through the journal.
    void setRewardQRCode(int k, double, const QString& img, const QString& order) override
    {
        add("gifts.setRewardQRCode(" + std::to_string(k) + "," + s(img) + "," + s(order) + ")");
    }
    void setRewardTeacherName(const QString& n) override { add("gifts.setRewardTeacherName(" + s(n) + ")"); }
    void setButtonsDisabled(bool v) override { add("gifts.setButtonsDisabled(" + b(v) + ")"); }
    QWidget* flowerButton() override { return nullptr; }
    // The three move calls do nothing and leave no entry, which keeps repositioning on a resize or
    // move out of exact comparisons.
    void moveRewardForm() override {}
    void moveGoldMicForm() override {}
    void moveFlowerAndFireworkForms() override {}
    // Players
    void setCameraMain(bool on) override { add("player.setCameraMain(" + b(on) + ")"); }
    void setPlayState(bool on, bool self) override
    {
        add("builtin.setPlayState(" + b(on) + "," + b(self) + ")");
    }
    void onShareSizeList(const SharedYnBasePtr&) override { add("builtin.onShareSizeList"); }
    void showFireworks(const SharedYnBasePtr&) override { add("builtin.showFireworks"); }
    void onSharePushFailed() override { add("builtin.onSharePushFailed"); }
    // Counts instead of adding an entry. Stream 1 goes to index 1 and any other value to index 2,
    // so a wrong stream number would be counted as the second stream. The frame pointer is not
    // read, which lets tests send null frames.
    void onFrame(int stream, const SdkVideoFrame*) override { ++frames[stream == 1 ? 1 : 2]; }
    void setScreenStatus(int st) override { add("players.setScreenStatus(" + std::to_string(st) + ")"); }
    void setCameraStatus(int st) override { add("players.setCameraStatus(" + std::to_string(st) + ")"); }
    // Chat
    void addChatMessage(const _YnLiveChatMessage& m) override
    {
        add("chat.addChatMessage(" + std::to_string(m.userId) + "," + s(QString::fromStdWString(m.message)) +
            ")");
    }
    void addFlower(const YnLiveChatBaseMessage& m, const QString& n, int c) override
    {
        add("chat.addFlower(" + std::to_string(m.userId) + "," + s(n) + "," + std::to_string(c) + ")");
    }
    void addGoldMic(const YnLiveChatBaseMessage& m, const QString& n, int c) override
    {
        add("chat.addGoldMic(" + std::to_string(m.userId) + "," + s(n) + "," + std::to_string(c) + ")");
    }
    // Unlike addFlower and addGoldMic, the sender's id is not recorded here, nor in addRedPacket;
    // the name is what identifies the sender.
    void addFirework(const YnLiveChatBaseMessage&, const QString& n, bool big) override
    {
        add("chat.addFirework(" + s(n) + "," + b(big) + ")");
    }
    // The amount is cut to a whole number toward zero, so 8.88 is recorded as 8 and a difference
    // in the fraction goes unnoticed.
    void addRedPacket(const YnLiveChatBaseMessage&, const QString& n, const QString& r, double a) override
    {
        add("chat.addRedPacket(" + s(n) + "," + s(r) + "," + std::to_string(static_cast<int>(a)) + ")");
    }
    void addLoadingImage(const _YnLiveChatLoadingImageMessage& m) override
    {
        add("chat.addLoadingImage(" + s(QString::fromStdWString(m.rndId)) + ")");
    }
    void setImageError(const QString& id) override { add("chat.setImageError(" + s(id) + ")"); }
    void setImagePath(const QString& id, const QString& p) override
    {
        add("chat.setImagePath(" + s(id) + "," + s(p) + ")");
    }
    void addEntrance(const QString& n, bool sp) override
    {
        add("chat.addEntrance(" + s(n) + "," + b(sp) + ")");
    }
    void addSpeechAppliedTip() override { add("chat.addSpeechAppliedTip"); }
    void addHandUpModeTip() override { add("chat.addHandUpModeTip"); }
    void addTreasureResult(int score) override
    {
        add("chat.addTreasureResult(" + std::to_string(score) + ")");
    }
    void onFansMedalWorn(int id, int level, const QString& n) override
    {
        add("chat.onFansMedalWorn(" + std::to_string(id) + "," + std::to_string(level) + "," + s(n) + ")");
    }
    void setNoticeText(const QString& t) override { add("chat.setNoticeText(" + s(t) + ")"); }
    void setInputDisabled(bool v) override { add("input.setInputDisabled(" + b(v) + ")"); }
    void pictureNotSent(const QString& k, const QString& t) override
    {
        add("input.pictureNotSent(" + s(k) + "," + s(t) + ")");
    }
    // Set through editorVisible, false at first, and asked without leaving an entry.
    bool isEditorVisible() override { return editorVisible; }
    void setSaveResult(bool ok) override { add("notice.setSaveResult(" + b(ok) + ")"); }
    void applyReplyOpt(const SharedYnBasePtr&) override { add("replies.applyReplyOpt"); }
    // Medals (list and button share setMedals: "medals.setMedals" twice).
    void setMedals(const SharedYnBasePtr&) override { add("medals.setMedals"); }
    void clearMedals() override { add("medals.clearMedals"); }
    QWidget* buttonWidget() override { return nullptr; }
    // Records the type alone; the record is dereferenced, so it must not be null.
    void onTreasureEvent(const SharedYnBasePtr& r) override
    {
        add("treasure.onTreasureEvent(" + std::to_string(r->type) + ")");
    }
};

// The live handle with the room's flags and users set by the test.
class TestLiveHandle : public CYnLiveHandle
{
public:
    // In the window's close rules, second means someone is live, which makes a system close ask
    // first, and first means that someone is the user herself, which changes the question. The
    // flag forbidden is what getChatValue returns.
    bool first = false, second = false, third = false, forbidden = false;
    int liveId = 3021;
    // How often the window asked to leave the room. An animated close counts 2, because the reset
    // runs between two leaves; a confirmed system close counts 1.
    int closes = 0;
    std::map<int, SharedYnUserLivePtr> users;

    bool getChatValue() override { return forbidden; }
    bool getLiveMgrFlagFirst() override { return first; }
    bool getLiveMgrFlagSecond() override { return second; }
    bool getLiveMgrFlagThird() override { return third; }
    // Looks up with find, so an unknown id gives a null pointer and adds nothing to the map, as
    // operator[] would.
    SharedYnUserLivePtr findUser(int id) override
    {
        auto it = users.find(id);
        return it == users.end() ? nullptr : it->second;
    }
    int getLiveId() override { return liveId; }
    // Does not call the base class: the request is counted and no room is actually left.
    void closeLiveCourse() override { ++closes; }
};

// The entrance value is stored in iid and the hidden value in leng, so liveUser(10003, L"carol",
// 1) has iid 1 and leng 0. The user is not added to a handle; a test puts it into users itself if
// findUser is to return it.
inline SharedYnUserLivePtr liveUser(int id, const std::wstring& name, int entrance = 0, int hidden = 0)
{
    auto u = std::make_shared<_YnUserLive>();
    u->id = id;
    u->name = name;
    u->iid = entrance;
    u->leng = hidden;
    return u;
}

}  // namespace liveform
