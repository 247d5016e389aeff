// The control bar against the real live handle, media controller and AV
// stand-in: a click or a slider goes to the handle, the handle to the device,
// the device's event back to the bar through the real live manager (which
// makes the stream states of it), and only then the button changes: checked,
// enabled, tool-tip.
// Refused requests leave the button as it was. Also the presence and
// permission states 6 to 12, the volume levels, and the bar's start state,
// role mode, room kind and course buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTranslator>
#include <algorithm>

#include "../../live/LiveSdkTestKit.h"
#include "IYnVoteButton.h"
#include "IYnVoteListForm.h"
#include "LiveHandleAvKit.h"
#include "YnControlBarParts.h"
#include "YnControls.h"
#include "YnFakeForms.h"
#include "YnFakeServices.h"
#include "YnFormRegistry.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnLiveHandle.h"
#include "YnLiveMgr.h"
#include "YnResourceLoader.h"
#include "YnSdkService.h"
#include "YnServices.h"
#include "YnUiUtils.h"

using namespace livekit;

namespace {

// The live service as far as the handle reaches the open room: the real
// media controller; the room chat's emits are recorded (the hand-up mode and
// the camera notice go to the service, whose echo the chat tests cover).
class RoomLive : public IYnLiveService
{
public:
    RoomLive(CYnLiveSdkImpl* media, lctest::Journal& journal)
        : m_media(media), m_chat(std::make_unique<lctest::FakeChat>(journal))
    {
    }
    IYnLiveMedia* media() override { return m_media; }
    IYnLiveChat* chat() override { return m_chat.get(); }
    bool openMic() override
    {
        mycpp::myAutoLock guard(lock());
        return m_media && m_media->openMic();
    }
    int getDeviceState(int code) override
    {
        mycpp::myAutoLock guard(lock());
        return m_media ? m_media->getVolume(code) : 0;
    }

private:
    CYnLiveSdkImpl* m_media;
    std::unique_ptr<lctest::FakeChat> m_chat;
};

// The live window as far as the bar: what the live manager hands the window
// goes to the bar's table, and is kept in order.
class BarWindow : public lctest::FakeLiveForm
{
public:
    explicit BarWindow(lctest::Journal& journal) : FakeLiveForm(journal) {}
    void onLiveEvent(const SharedYnBasePtr& record) override
    {
        reached.push_back(record);
        if (bar) bar->onDeviceEvent(record);
    }

    CYnLiveFormContrl* bar = nullptr;
    std::vector<SharedYnBasePtr> reached;  // the UI thread's
};

class LiveControl : public LiveHandleAvTest
{
protected:
    void TearDown() override
    {
        window.reset();
        liveMgr.reset();
        bar.reset();
        LiveHandleAvTest::TearDown();
    }

    // On stage in the room, a host-mode bar that has taken every record so far.
    void enterWithBar()
    {
        enterRoom();
        goOnStage();
        ynInstallLiveService(std::make_shared<RoomLive>(controller, journal));
        bar = std::make_unique<CYnLiveFormContrl>(nullptr, nullptr);
        bar->setItemMode(2);
        bar->setControlButtonsVisible(true, true);
        bar->show();
        liveMgr = std::make_unique<CYnLiveMgr>(cfg.get());
        liveMgr->setEnabled(true);
        window = std::make_unique<BarWindow>(windowJournal);
        window->bar = bar.get();
        deliver();
        ASSERT_TRUE(drained());
        // The entry's "no camera rights yet" (state 11 off) told the room the
        // camera is off; the tests look at what comes after.
        journal.clear();
    }

    // The live manager's part: every record of the media not yet handed
    // over goes to the manager, as its receiver; the manager hands it (and
    // the stream states it makes of it) on to the window, and so to the bar,
    // once the event loop turns.
    void deliver()
    {
        const auto all = receiver.records();
        for (; delivered < all.size(); ++delivered) liveMgr->onLiveRecord(all[delivered]);
    }
    // Pumps, handing records over, until `done`; then until all handed over
    // so far has reached the bar.
    bool until(const std::function<bool()>& done, int ms = 20000)
    {
        return lctest::pumpUntil(
                   [&] {
                       deliver();
                       return done();
                   },
                   ms) &&
               drained();
    }
    // A mark of the test's own takes the manager's road behind the records.
    bool drained()
    {
        const SharedYnBasePtr mark = makeLiveRecord(kDrainMark, 0);
        liveMgr->onLiveRecord(mark);
        return lctest::pumpUntil([&] {
            return std::find(window->reached.begin(), window->reached.end(), mark) != window->reached.end();
        });
    }
    static constexpr int kDrainMark = -7;
    // Going on stage reports the microphone usable (1032 with 0) without
    // opening it; a test that starts from a closed one opens it once and
    // closes it, so that the button and the device agree.
    void closeMicrophone()
    {
        ASSERT_TRUE(controller->openMic());
        ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().micOpen; }));
        controller->closeMic();
        ASSERT_TRUE(until([&] { return bar->buttonMicrophone()->isChecked(); }));
        settle();
    }
    // Pumps a while, handing records over, so that nothing more comes.
    void settle()
    {
        until([] { return false; }, 300);
    }

    lctest::Journal journal;
    lctest::Journal windowJournal;
    std::unique_ptr<CYnLiveFormContrl> bar;
    std::unique_ptr<CYnLiveMgr> liveMgr;
    std::unique_ptr<BarWindow> window;
    size_t delivered = 0;
};

struct ButtonLook
{
    bool checked, enabled;
    QString tip;
};

ButtonLook look(QPushButton* b)
{
    return {b->isChecked(), b->isEnabled(), b->toolTip()};
}

std::string text(const ButtonLook& l)
{
    return std::string(l.checked ? "checked" : "unchecked") + (l.enabled ? " enabled " : " disabled ") +
           l.tip.toStdString();
}

}  // namespace

TEST_F(LiveControl, ClicksGoThroughTheDeviceAndTheButtonFollowsItsEvent)
{
    enterWithBar();
    ASSERT_TRUE(bar->microphoneDetected());
    ASSERT_TRUE(bar->cameraDetected());
    EXPECT_TRUE(bar->buttonMicrophone()->isEnabled());
    EXPECT_TRUE(bar->buttonCamera()->isEnabled());
    EXPECT_FALSE(bar->buttonPlayer()->isChecked()) << "the speaker opened with the room";
    // The table starts from a closed microphone.
    closeMicrophone();

    struct Case
    {
        const char* name;
        QPushButton* (CYnLiveFormContrl::*button)() const;
        std::function<bool()> device;  // the device's state once the request went through
        std::string after;             // the button once its event came back
    };
    const std::vector<Case> cases = {
        {"speaker off", &CYnLiveFormContrl::buttonPlayer, [&] { return !controller->flags().playerOpen; },
         "checked enabled Open Player Volume"},
        {"speaker on", &CYnLiveFormContrl::buttonPlayer, [&] { return controller->flags().playerOpen; },
         "unchecked enabled Close Player Volume"},
        {"microphone on", &CYnLiveFormContrl::buttonMicrophone, [&] { return controller->flags().micOpen; },
         "unchecked enabled Close Micphone"},
        {"microphone off", &CYnLiveFormContrl::buttonMicrophone, [&] { return !controller->flags().micOpen; },
         "checked enabled Open Micphone"},
        {"camera on", &CYnLiveFormContrl::buttonCamera, [&] { return controller->flags().cameraOpen; },
         "checked enabled Close Camera"},
        {"camera off", &CYnLiveFormContrl::buttonCamera, [&] { return !controller->flags().cameraOpen; },
         "unchecked enabled Open Camera"},
        {"accompaniment on", &CYnLiveFormContrl::buttonAccompany,
         [&] { return controller->flags().accompanyOn; }, "checked enabled Close Accompany"},
        {"accompaniment off", &CYnLiveFormContrl::buttonAccompany,
         [&] { return !controller->flags().accompanyOn; }, "unchecked enabled Open Accompany"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* b = (bar.get()->*c.button)();
        const std::string before = text(look(b));
        b->click();
        // The click alone changes nothing on the bar.
        EXPECT_EQ(before, text(look(b)));
        ASSERT_TRUE(lctest::pumpUntil(c.device)) << LogTap::get().since().toStdString();
        EXPECT_EQ(before, text(look(b))) << "not before the device's event is handed over";
        ASSERT_TRUE(until([&] { return text(look(b)) == c.after; })) << text(look(b));
    }
    EXPECT_EQ((std::vector<std::string>{"chat.sendControlCamera(1)", "chat.sendControlCamera(0)"}),
              journal.starting("chat.sendControlCamera"));

    // The hand-up mode goes to the room; the button waits for the room's echo.
    bar->buttonHandup()->click();
    EXPECT_EQ((std::vector<std::string>{"chat.sendControlHandsUp(1)"}),
              journal.starting("chat.sendControlHandsUp"));
    EXPECT_FALSE(bar->buttonHandup()->isChecked());
    bar->setButtonState(3, true);
    EXPECT_EQ("checked enabled Close HandUp", text(look(bar->buttonHandup())));
}

// The own camera is told three ways: the device's answer, the first frame
// of its stream, and the room's member event (the own member has a camera
// now), which a room service may tell after the other two. Whichever comes
// last, the button ends as the camera is: the member event's record carries
// its state in its on flag (its value is always 0). A camera of another
// member, coming or going, never moves the own button: neither its member
// record nor the stream state the live manager makes of it (that member's
// video) nor the first frame of that video.
TEST_F(LiveControl, TheCameraButtonEndsAsTheCameraIsWhicheverRecordComesLast)
{
    using namespace tencent::av;
    enterWithBar();
    QPushButton* camera = bar->buttonCamera();
    const int own = kUserId;
    // How many records of each of the camera's three kinds came so far.
    struct Told
    {
        size_t device, frame, member;
    };
    const auto told = [&](bool on, int member) {
        size_t n = 0;
        for (const auto& r : receiver.of<_YnLiveSdkOneControl>(eLiveEventCameraOpened))
            if (r->memberId == member && r->on == on) ++n;
        return Told{receiver.count(eLiveEventCameraClosed, on ? 0 : 1),
                    receiver.count(eLiveEventStreamStatus4, eLiveEventCameraOpened), n};
    };
    // until() returns once every record handed over has reached the bar,
    // so a record it waited for has, with all that came before it.

    // The room's event held (for longer than any run) until the device's
    // answer and the first frame have been handed over.
    Told before = told(true, own);
    control().SetDelay("Event", 600000);
    camera->click();
    ASSERT_TRUE(until([&] {
        const Told now = told(true, own);
        return now.device > before.device && now.frame > before.frame;
    })) << LogTap::get().since().toStdString();
    EXPECT_EQ("checked enabled Close Camera", text(look(camera)));
    control().SetDelay("Event", 2);
    control().SendMemberEvent(MEMBER_EVENT_HAS_CAMERA, {std::to_string(own)});
    ASSERT_TRUE(until([&] { return told(true, own).member > before.member; }));
    // Left unchecked, a click would ask to open the open camera: nothing
    // answers, and the camera could not be closed from the bar.
    ASSERT_EQ("checked enabled Close Camera", text(look(camera))) << "the room's event came last";

    // Closed, and opened again with the records in the stand-in's own
    // order.
    before = told(false, own);
    camera->click();
    ASSERT_TRUE(until([&] {
        const Told now = told(false, own);
        return now.device > before.device && now.member > before.member;
    }));
    EXPECT_FALSE(controller->flags().cameraOpen);
    EXPECT_EQ("unchecked enabled Open Camera", text(look(camera)));
    before = told(true, own);
    camera->click();
    ASSERT_TRUE(until([&] {
        const Told now = told(true, own);
        return now.device > before.device && now.frame > before.frame && now.member > before.member;
    }));
    EXPECT_EQ("checked enabled Close Camera", text(look(camera)));

    // Another member's camera comes and goes while the own one runs, then
    // comes while the own one is closed. The button is watched throughout:
    // a state set and set back by a later record counts as well.
    std::vector<bool> moves;
    QObject::connect(camera, &QAbstractButton::toggled, [&](bool on) { moves.push_back(on); });
    control().SetMembers({{"100", false, false, false}});
    control().SetMemberMedia("100", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(until([&] { return told(true, 100).member > 0; }));
    EXPECT_EQ("checked enabled Close Camera", text(look(camera))) << "another member's camera came";
    control().SetMemberMedia("100", VIDEO_SRC_CAMERA, false);
    ASSERT_TRUE(until([&] { return told(false, 100).member > 0; }));
    EXPECT_EQ("checked enabled Close Camera", text(look(camera))) << "another member's camera went";
    EXPECT_EQ(std::vector<bool>{}, moves) << "the own button moved";

    before = told(false, own);
    camera->click();
    ASSERT_TRUE(until([&] {
        const Told now = told(false, own);
        return now.device > before.device && now.member > before.member;
    }));
    ASSERT_EQ("unchecked enabled Open Camera", text(look(camera)));
    moves.clear();
    // Its state, its member record, and the first frame of its video (the
    // own camera's stream is gone).
    const size_t framesBefore = told(true, own).frame;
    control().SetMemberMedia("100", VIDEO_SRC_CAMERA, true);
    ASSERT_TRUE(until([&] { return told(true, 100).member > 1 && told(true, own).frame > framesBefore; }))
        << LogTap::get().since().toStdString();
    EXPECT_EQ("unchecked enabled Open Camera", text(look(camera))) << "another member's camera came";
    EXPECT_EQ(std::vector<bool>{}, moves) << "the own button moved";
    EXPECT_FALSE(controller->flags().cameraOpen);
}

TEST_F(LiveControl, RefusedRequestsLeaveTheButtons)
{
    enterWithBar();
    closeMicrophone();
    // The device refuses to open: no event, the button stays.
    control().SetResult("EnableDevice", tencent::av::AV_ERR_FAILED, 2);
    const std::string camera = text(look(bar->buttonCamera()));
    const std::string mic = text(look(bar->buttonMicrophone()));
    bar->buttonCamera()->click();
    bar->buttonMicrophone()->click();
    settle();
    EXPECT_FALSE(controller->flags().cameraOpen);
    EXPECT_EQ(camera, text(look(bar->buttonCamera())));
    EXPECT_EQ(mic, text(look(bar->buttonMicrophone())));

    // Without a live handle nothing is asked and nothing changes.
    unregisterHandle(eIdLive);
    const std::string player = text(look(bar->buttonPlayer()));
    bar->buttonPlayer()->click();
    settle();
    EXPECT_TRUE(controller->flags().playerOpen);
    EXPECT_EQ(player, text(look(bar->buttonPlayer())));
    registerHandle(eIdLive, &handle);

    // Out of the room the handle refuses everything.
    ynInstallLiveService(nullptr);
    bar->buttonPlayer()->click();
    settle();
    EXPECT_TRUE(controller->flags().playerOpen);
    EXPECT_EQ(player, text(look(bar->buttonPlayer())));
}

TEST_F(LiveControl, SlidersSetTheDeviceVolumeAndRaiseAQuietDeviceTo50)
{
    enterWithBar();
    closeMicrophone();
    // The microphone at 30: switching it on shows it at 50 and sets 50.
    handle.setDeviceVolume(2, 30);
    ASSERT_EQ(30, controller->getVolume(eLiveEventMicOpened));
    bar->buttonMicrophone()->click();
    ASSERT_TRUE(until([&] { return !bar->buttonMicrophone()->isChecked(); }));
    EXPECT_EQ(50, controller->getVolume(eLiveEventMicOpened));
    ASSERT_NE(nullptr, bar->existingSlider(4));
    EXPECT_EQ(50, bar->existingSlider(4)->slider()->value());
    // At 70 it stays at 70.
    handle.setDeviceVolume(2, 70);
    bar->setButtonState(4, false);
    EXPECT_EQ(70, controller->getVolume(eLiveEventMicOpened));
    EXPECT_EQ(70, bar->existingSlider(4)->slider()->value());

    // The speaker's slider: a value goes to the device and picks the
    // button's look; 0 closes the speaker.
    CYnControlSlider* speaker = bar->volumeSlider(1);
    struct Case
    {
        int value;
        int level;
    };
    for (const Case& c : {Case{32, 1}, Case{33, 2}, Case{99, 2}, Case{100, 3}}) {
        SCOPED_TRACE(c.value);
        speaker->slider()->setValue(c.value);
        EXPECT_EQ(c.value, controller->getVolume(eLiveEventPlayerOpened));
        EXPECT_EQ(stateText(c.level), bar->buttonPlayer()->styleSheet());
    }
    speaker->slider()->setValue(0);
    EXPECT_FALSE(controller->flags().playerOpen);
    EXPECT_EQ(stateText(0), bar->buttonPlayer()->styleSheet());
    ASSERT_TRUE(until([&] { return bar->buttonPlayer()->isChecked(); }));
    EXPECT_FALSE(speaker->isVisible()) << "a closed speaker's slider goes at once";
    // The accompaniment's slider.
    bar->buttonAccompany()->click();
    ASSERT_TRUE(until([&] { return bar->buttonAccompany()->isChecked(); }));
    bar->volumeSlider(5)->slider()->setValue(80);
    EXPECT_EQ(80, controller->getVolume(eLiveEventAccompanyClosed));
    bar->volumeSlider(5)->slider()->setValue(0);
    EXPECT_FALSE(controller->flags().accompanyOn);
}

TEST_F(LiveControl, PresenceAndPermissionStates)
{
    enterWithBar();
    settle();
    struct Case
    {
        const char* name;
        int mode;  // the bar's role mode
        std::vector<std::pair<int, bool>> states;
        bool openFirst;  // camera and microphone opened before
        bool cameraEnabled, micEnabled;
        bool cameraOpen, micOpen;  // afterwards
        const char* cameraTip;
        const char* micTip;
        const char* playerTip;
    };
    const std::vector<Case> cases = {
        {"all present",
         2,
         {{6, true}, {7, true}, {8, true}, {11, true}, {12, true}},
         true,
         true,
         true,
         true,
         true,
         "camera",
         "microphone",
         "volume"},
        {"no camera",
         2,
         {{6, false}, {8, true}, {11, true}, {12, true}},
         true,
         false,
         true,
         false,
         true,
         "no camera detected",
         "microphone",
         "volume"},
        {"camera list empty",
         2,
         {{6, true}, {8, true}, {11, false}, {12, true}},
         true,
         false,
         true,
         false,
         true,
         "camera",
         "microphone",
         "volume"},
        {"viewer mode",
         1,
         {{6, true}, {8, true}, {11, true}, {12, true}},
         true,
         false,
         true,
         false,
         true,
         "camera",
         "microphone",
         "volume"},
        {"no microphone",
         2,
         {{6, true}, {8, false}, {11, true}, {12, true}},
         true,
         true,
         false,
         true,
         false,
         "camera",
         "no microphone detected",
         "volume"},
        {"microphone list empty",
         2,
         {{6, true}, {8, true}, {11, true}, {12, false}},
         true,
         true,
         false,
         true,
         false,
         "camera",
         "microphone",
         "volume"},
        {"no speaker; 9 and 10 change nothing",
         2,
         {{6, true}, {8, true}, {7, false}, {9, false}, {10, false}},
         true,
         true,
         true,
         true,
         true,
         "camera",
         "microphone",
         "no volume detected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setItemMode(c.mode);
        bar->setButtonState(7, true);
        bar->setButtonState(6, true);
        bar->setButtonState(8, true);
        bar->setButtonState(11, true);
        bar->setButtonState(12, true);
        if (c.openFirst) {
            if (!controller->flags().cameraOpen) {
                ASSERT_TRUE(handle.setCamera(true, true));
            }
            if (!controller->flags().micOpen) {
                ASSERT_TRUE(handle.setDevice(2, true));
            }
            ASSERT_TRUE(lctest::pumpUntil([&] { return controller->flags().micOpen; }));
        }
        settle();
        const bool cameraChecked = bar->buttonCamera()->isChecked();
        for (const auto& s : c.states) bar->setButtonState(s.first, s.second);
        EXPECT_EQ(c.cameraEnabled, bar->buttonCamera()->isEnabled());
        EXPECT_EQ(c.micEnabled, bar->buttonMicrophone()->isEnabled());
        EXPECT_TRUE(lctest::pumpUntil([&] {
            const auto f = controller->flags();
            return f.cameraOpen == c.cameraOpen && f.micOpen == c.micOpen;
        })) << "camera "
            << controller->flags().cameraOpen << " microphone " << controller->flags().micOpen;
        EXPECT_EQ(c.cameraTip, bar->buttonCamera()->toolTip().toStdString());
        EXPECT_EQ(c.micTip, bar->buttonMicrophone()->toolTip().toStdString());
        EXPECT_EQ(c.playerTip, bar->buttonPlayer()->toolTip().toStdString());
        // Presence alone never changes the checked state.
        if (c.cameraOpen) {
            EXPECT_EQ(cameraChecked, bar->buttonCamera()->isChecked());
        }
    }
    // The device events turn into the same states.
    const auto record = [](int type, int value) {
        auto r = std::make_shared<_YnBase>();
        r->type = type;
        r->value = value;
        return r;
    };
    bar->setItemMode(2);
    EXPECT_TRUE(bar->onDeviceEvent(record(eLiveEventNoCameraDevice, 1)));
    EXPECT_FALSE(bar->cameraDetected());
    EXPECT_TRUE(bar->onDeviceEvent(record(eLiveEventNoCameraDevice, 0)));
    EXPECT_TRUE(bar->cameraDetected());
    EXPECT_TRUE(bar->onDeviceEvent(record(eLiveEventCameraListEmpty, 0)));
    EXPECT_TRUE(bar->buttonCamera()->isEnabled());
    const bool checked = bar->buttonCamera()->isChecked();
    EXPECT_FALSE(bar->onDeviceEvent(record(8, 1035))) << "the screen stream is not the camera's";
    EXPECT_EQ(checked, bar->buttonCamera()->isChecked());
    EXPECT_TRUE(bar->onDeviceEvent(record(10, 1034)));
    EXPECT_TRUE(bar->buttonCamera()->isChecked());
    EXPECT_TRUE(bar->onDeviceEvent(record(8, 1034)));
    EXPECT_FALSE(bar->buttonCamera()->isChecked());
    // Another member's video tells nothing of the own camera.
    EXPECT_FALSE(bar->onDeviceEvent(makeStreamStatus(10, 1034, true)));
    EXPECT_FALSE(bar->buttonCamera()->isChecked());
    EXPECT_TRUE(bar->onDeviceEvent(makeStreamStatus(10, 1034, false)));
    EXPECT_TRUE(bar->buttonCamera()->isChecked());
    EXPECT_FALSE(bar->onDeviceEvent(makeStreamStatus(6, 1034, true)));
    EXPECT_TRUE(bar->buttonCamera()->isChecked());
    EXPECT_FALSE(bar->onDeviceEvent(record(eLiveEventRoomEntered, 0)));
}

// ---------------------------------------------------------------------------
// The bar on its own (no room).

TEST(LiveControlLevels, VolumeLevel)
{
    struct Case
    {
        int value, level;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{99, 2}, Case{100, 3}})
        EXPECT_EQ(c.level, CYnLiveFormContrl::volumeLevel(c.value)) << c.value;
}

namespace {

// Vote parts as the vote feature will give them, recording what the bar asks.
struct VoteParts
{
    std::vector<std::string> calls;
    struct Button : IYnVoteButton
    {
        Button(QWidget* parent, std::vector<std::string>& calls) : b(new QPushButton(parent)), calls(calls) {}
        QAbstractButton* button() override { return b; }
        void setVote(const std::shared_ptr<_YnBase>& r) override
        {
            calls.push_back("button " + std::to_string(r->type));
        }
        void stopCountdown(bool) override { calls.push_back("stopCountdown"); }
        QPushButton* b;
        std::vector<std::string>& calls;
    };
    struct List : IYnVoteListForm
    {
        List(QWidget* parent, std::vector<std::string>& calls)
            : w(new QWidget(parent, Qt::Tool)), calls(calls)
        {
        }
        QWidget* widget() override { return w; }
        void showWindow() override { w->show(); }
        void handleVoteEvent(const std::shared_ptr<_YnBase>& r) override
        {
            calls.push_back("list " + std::to_string(r->type));
        }
        void clearList() override { calls.push_back("clearList"); }
        void startHideCheck() override { calls.push_back("startHideCheck"); }
        void setKeepOpen(std::function<bool()> k) override { keepOpen = std::move(k); }
        QWidget* w;
        std::vector<std::string>& calls;
        std::function<bool()> keepOpen;
    };
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<std::unique_ptr<List>> lists;

    VoteParts()
    {
        ynControlBarParts().voteButton = [this](QWidget* parent) {
            buttons.push_back(std::make_unique<Button>(parent, calls));
            return buttons.back().get();
        };
        ynControlBarParts().voteListPopup = [this](QWidget* parent) {
            lists.push_back(std::make_unique<List>(parent, calls));
            return lists.back().get();
        };
    }
    ~VoteParts() { ynControlBarParts() = YnControlBarParts(); }
};

}  // namespace

TEST(LiveControlBar, StartStateModesRoomKindsAndCourses)
{
    VoteParts parts;
    CYnLiveFormContrl bar(nullptr, nullptr);
    bar.resize(900, 58);
    bar.show();
    EXPECT_EQ(58, bar.height());
    EXPECT_EQ("CYnVoteButton", bar.voteButton()->button()->objectName().toStdString());
    EXPECT_FALSE(bar.voteButton()->button()->isVisible());
    EXPECT_EQ(nullptr, bar.giftBar()) << "not installed: left out";
    // Start state.
    EXPECT_TRUE(bar.buttonPlayer()->isVisible());
    EXPECT_TRUE(bar.buttonMicrophone()->isVisible());
    EXPECT_FALSE(bar.buttonMicrophone()->isEnabled());
    EXPECT_FALSE(bar.buttonCamera()->isVisible());
    EXPECT_FALSE(bar.buttonHandup()->isVisible());
    EXPECT_FALSE(bar.buttonAccompany()->isVisible());
    EXPECT_TRUE(bar.buttonDownload()->isVisible());
    EXPECT_FALSE(bar.buttonJoin()->isVisible());
    EXPECT_FALSE(bar.buttonVipcourse()->isVisible());
    EXPECT_EQ("Volume", bar.buttonPlayer()->toolTip().toStdString());
    EXPECT_TRUE(bar.volumeDetected());
    EXPECT_FALSE(bar.cameraDetected());
    EXPECT_EQ(stateText(1), bar.buttonPlayer()->styleSheet());
    EXPECT_EQ((std::vector<std::string>{"stopCountdown", "clearList"}), parts.calls);

    // Modes: only the host mode swaps the course buttons.
    bar.setItemMode(1);
    bar.setItemMode(3);
    EXPECT_FALSE(bar.buttonVipcourse()->isVisible());
    bar.setItemMode(2);
    EXPECT_TRUE(bar.buttonVipcourse()->isVisible());
    EXPECT_FALSE(bar.buttonJoin()->isVisible());

    // Room kinds.
    bar.setItemRoomKind(1);
    EXPECT_FALSE(bar.courseButtons()->isVisible());
    EXPECT_TRUE(bar.voteButton()->button()->isVisible()) << "before any vote";
    bar.setItemRoomKind(5);
    EXPECT_TRUE(bar.voteButton()->button()->isVisible());
    bar.setItemRoomKind(0);
    EXPECT_TRUE(bar.courseButtons()->isVisible());
    EXPECT_FALSE(bar.voteButton()->button()->isVisible());

    // Course kinds.
    struct Case
    {
        int type;
        char courseType;
        bool join, vip;
    };
    for (const Case& c : {Case{4, 0, false, false}, Case{3, 0, true, false}, Case{1, 'Q', false, true},
                          Case{2, 0, false, true}}) {
        SCOPED_TRACE(c.type);
        bar.buttonJoin()->setVisible(!c.join);
        bar.buttonVipcourse()->setVisible(!c.vip);
        auto item = std::make_shared<_YnLiveItem>();
        item->type = c.type;
        item->courseType = c.courseType;
        bar.setRoomInfo(item);
        EXPECT_EQ(c.join, bar.buttonJoin()->isVisible());
        EXPECT_EQ(c.vip, bar.buttonVipcourse()->isVisible());
    }

    // Votes reach the button before the list; other records nothing.
    parts.calls.clear();
    auto vote = std::make_shared<_YnBase>();
    vote->type = eLiveEventVote;
    bar.onItemEvent(vote);
    auto list = std::make_shared<_YnBase>();
    list->type = eLiveEventVoteList;
    bar.onItemEvent(list);
    auto other = std::make_shared<_YnBase>();
    other->type = eLiveEventFlower;
    bar.onItemEvent(other);
    EXPECT_EQ((std::vector<std::string>{"button 42", "list 42", "list 40"}), parts.calls);

    // The control buttons show only for the own live.
    bar.setControlButtonsVisible(true, false);
    EXPECT_FALSE(bar.buttonCamera()->isVisible());
    bar.setControlButtonsVisible(true, true);
    EXPECT_TRUE(bar.buttonCamera()->isVisible());
    EXPECT_TRUE(bar.buttonHandup()->isVisible());
    bar.setControlButtonsVisible(false, true);
    EXPECT_FALSE(bar.buttonAccompany()->isVisible());

    // Hovering a device button pops its slider up only while the device is
    // on and the button enabled (speaker and microphone unchecked, the
    // accompaniment checked).
    const auto hover = [](QPushButton* b) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(b, &enter);
    };
    struct Hover
    {
        QPushButton* (CYnLiveFormContrl::*button)() const;
        int kind;
        bool checked, enabled, shown;
    };
    for (const Hover& h : {Hover{&CYnLiveFormContrl::buttonMicrophone, 4, true, true, false},
                           Hover{&CYnLiveFormContrl::buttonMicrophone, 4, false, false, false},
                           Hover{&CYnLiveFormContrl::buttonMicrophone, 4, false, true, true},
                           Hover{&CYnLiveFormContrl::buttonAccompany, 5, false, true, false},
                           Hover{&CYnLiveFormContrl::buttonAccompany, 5, true, true, true},
                           Hover{&CYnLiveFormContrl::buttonPlayer, 1, true, true, false},
                           Hover{&CYnLiveFormContrl::buttonPlayer, 1, false, true, true}}) {
        SCOPED_TRACE(h.kind * 100 + h.checked * 10 + h.enabled);
        QPushButton* b = (bar.*h.button)();
        if (bar.existingSlider(h.kind)) bar.existingSlider(h.kind)->hide();
        b->setChecked(h.checked);
        b->setEnabled(h.enabled);
        hover(b);
        EXPECT_EQ(h.shown, bar.existingSlider(h.kind) && bar.existingSlider(h.kind)->isVisible());
    }

    // The reset brings the start state back (and the viewer mode).
    bar.setButtonState(6, true);
    bar.initItem();
    EXPECT_FALSE(bar.cameraDetected());
    EXPECT_FALSE(bar.voteButton()->button()->isVisible());
    EXPECT_EQ("Camera", bar.buttonCamera()->toolTip().toStdString());
}

// The course buttons take the width their text needs (the untranslated
// "Download Course" is wider than the pictures' 88 pixels) and the device
// buttons show their pictures, not the empty marks of a missing sheet.
TEST(LiveControlBar, CourseButtonsShowTheirWholeTextAndDeviceButtonsTheirPictures)
{
    ASSERT_TRUE(QFile::exists(":/resources/images/live/control/handup_on.png"));
    CYnLiveFormContrl bar(nullptr, nullptr);
    bar.resize(920, 58);
    bar.setControlButtonsVisible(true, true);
    bar.buttonJoin()->show();
    bar.buttonVipcourse()->show();
    bar.show();
    QApplication::processEvents();
    for (QPushButton* b : {bar.buttonDownload(), bar.buttonVipcourse(), bar.buttonJoin()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->width(), text + 26 + 8);
        EXPECT_GE(b->width(), 88);
        EXPECT_EQ(b->height(), 28);
    }
    const QImage shot = bar.grab().toImage();
    if (qEnvironmentVariableIsSet("LC_CONTROL_SHOT")) shot.save(qEnvironmentVariable("LC_CONTROL_SHOT"));
    // A device button's picture: green pixels of the hand-up mode when on.
    bar.buttonHandup()->setChecked(true);
    const QImage mic = bar.buttonHandup()->grab().toImage();
    int green = 0;
    for (int y = 0; y < mic.height(); ++y)
        for (int x = 0; x < mic.width(); ++x) {
            const QColor c = mic.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 160 && c.blue() < 80) ++green;
        }
    EXPECT_GT(green, 10);
}

namespace {
// Asked only when every catalogue installed after it had no answer: what it
// hears is what the program shows untranslated.
class MissRecorder : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        misses << QStringLiteral("%1 | %2").arg(QString::fromUtf8(context), QString::fromUtf8(source));
        return QString();
    }
    bool isEmpty() const override { return false; }
    mutable QStringList misses;
};
}  // namespace

TEST(LiveControlBar, TheBarAndTheOverlaySpeakChinese)
{
    MissRecorder recorder;
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(ynres::translationPath()));
    QCoreApplication::installTranslator(&recorder);
    QCoreApplication::installTranslator(&catalogue);
    {
        CYnLiveFormContrl bar(nullptr, nullptr);
        CYnLiveFormPlayerControlEx overlay(nullptr, nullptr);
        EXPECT_EQ(QStringLiteral("下载课件"), bar.findChild<QPushButton*>("buttonDownload")->text());
        EXPECT_EQ(QStringLiteral("VIP课程"), bar.findChild<QPushButton*>("buttonVipcourse")->text());
        // Every text and tip the two show is Chinese (or a number, a name).
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
        static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
        for (QWidget* root : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(&overlay)}) {
            for (QWidget* w : root->findChildren<QWidget*>()) {
                QStringList shown{w->toolTip()};
                if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << b->text();
                for (const QString& t : shown)
                    EXPECT_FALSE(english.match(t).hasMatch() && !han.match(t).hasMatch())
                        << w->objectName().toStdString() << ": " << t.toStdString();
            }
        }
    }
    QCoreApplication::removeTranslator(&catalogue);
    QCoreApplication::removeTranslator(&recorder);
    static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    QStringList english;
    for (const QString& m : recorder.misses) {
        // Qt asks its own contexts too (the layout direction): not ours.
        const QString context = m.section(" | ", 0, 0);
        if (context.startsWith('Q') && context != QLatin1String("QObject")) continue;
        if (!chinese.match(m).hasMatch() && m.section(" | ", 1).contains(QRegularExpression("[A-Za-z]{2,}")))
            english << m;
    }
    english.removeDuplicates();
    EXPECT_TRUE(english.isEmpty()) << english.join('\n').toStdString();
}
