// The room's user map: each operation on the signed-in user or another one,
// with and without an audio stream, gives the flags, media commands, chat
// withdrawals and audio muting of the speaking rules.
#include "LiveMgrTestKit.h"

using namespace livemgr;

namespace {

// One bit for each flag index of the control record, so a whole record compares as a single number
// and a row can write its flags as SP | AU.
enum : unsigned {
    LC = 1u << _YnUserControl::eLiveControl,
    HC = 1u << _YnUserControl::eHandsUpControl,
    SP = 1u << _YnUserControl::eSpeaking,
    HU = 1u << _YnUserControl::eHandsUp,
    FB = 1u << _YnUserControl::eForbid,
    AU = 1u << _YnUserControl::eAudio,
    CA = 1u << _YnUserControl::eCamera,
    SC = 1u << _YnUserControl::eScreen,
};

enum Op { Speaking, Forbid, HandsUp, LiveControl, HandsUpControl, Audio, Camera, Screen };

// The own flags: my live control, room live control, my hand-up control,
// room hand-up control.
enum : unsigned { MY_LIVE = 1, ROOM_LIVE = 2, MY_HANDS = 4, ROOM_HANDS = 8 };

// A user other than the signed-in one. The expected calls in the table spell this id out as 10003,
// so the two must change together.
const int kOther = 10003;

// Reads the fields directly instead of asking the map, so a flag stored in the wrong field shows
// up as a wrong bit.
unsigned flagsOf(const SharedYnUserLivePtr& u)
{
    // A user who isn't in the map gives the same 0 as one without flags; a test that cares about
    // the difference has to check findUser itself.
    if (!u || !u->userControl) return 0;
    const _YnUserControl& c = *u->userControl;
    return (c.liveControl ? LC : 0) | (c.handsUpControl ? HC : 0) | (c.speaking ? SP : 0) |
           (c.handsUp ? HU : 0) | (c.forbid ? FB : 0) | (c.audioStream ? AU : 0) | (c.cameraStream ? CA : 0) |
           (c.screenStream ? SC : 0);
}

// Builds a record in a given state without going through a room operation, so none of the speaking
// rules run while a row is being prepared.
SharedYnUserLivePtr withFlags(int id, unsigned flags)
{
    auto u = std::make_shared<_YnUserLive>();
    u->id = id;
    u->userControl = std::make_shared<_YnUserControl>();
    // The loop index is the flag index that the bits above are shifted by. An index above 7 would
    // be skipped here, so a new flag needs a higher bound as well as a new bit.
    for (int i = 0; i < 8; ++i)
        if (flags & (1u << i)) CYnLiveUserMapImpl::setUserFlag(u, i, true);
    return u;
}

}  // namespace

// Applies one operation to a map of two users and compares the flags of both, the room's four
// flags and the ordered list of outgoing calls. The rows pin side effects as much as the flag
// itself: own speech drives the microphone through media commands, while another member's speech
// only mutes or unmutes that member's audio, and only when there is a stream.
TEST_F(LiveMgrTest, SpeakingRulesTable)
{
    // The room has to be open: without one, live control only marks the user and sends nothing,
    // and the rows that expect commands and chat messages would fail.
    openRoom();
    struct Row
    {
        const char* name;
        unsigned own, other, room;  // flags before
        Op op;
        bool onOwn;
        bool on;
        unsigned ownAfter, otherAfter, roomAfter;
        // Compared as a whole, so an extra call, a missing one or a changed order fails the row.
        // An empty list states that the operation stays silent.
        std::vector<std::string> calls;  // media commands, chat emits, muting, in order
    };
    // The widest row is own live control off. Before it, the other user holds HC, HU and SP. The
    // stage and microphone commands go first, then the own hand is withdrawn, then the other's
    // hand-up control, hand and speech are withdrawn in chat. Both users end with no flags, yet
    // ROOM_HANDS stays set. When another user's live control goes off instead, only the own speech
    // and hand end, and ROOM_LIVE stays.
    const Row rows[] = {
        {"own speech opens the microphone, the hand goes down",
         HU,
         0,
         0,
         Speaking,
         true,
         true,
         SP,
         0,
         0,
         {"media.cmd(15)"}},
        {"own speech off closes it", SP | AU, 0, 0, Speaking, true, false, AU, 0, 0, {"media.cmd(16)"}},
        {"another's speech with audio unmutes it",
         0,
         HU | AU,
         0,
         Speaking,
         false,
         true,
         0,
         SP | AU,
         0,
         {"sdk.mute(10003,0)"}},
        {"another's speech off with audio mutes it",
         0,
         SP | AU,
         0,
         Speaking,
         false,
         false,
         0,
         AU,
         0,
         {"sdk.mute(10003,1)"}},
        {"another's speech without audio is only noted", 0, 0, 0, Speaking, false, true, 0, SP, 0, {}},
        {"own ban with audio takes the microphone",
         SP | HU | AU,
         0,
         0,
         Forbid,
         true,
         true,
         FB | AU,
         0,
         0,
         {"media.cmd(16)"}},
        {"own ban without audio sends nothing", SP, 0, 0, Forbid, true, true, FB, 0, 0, {}},
        {"another's ban clears its speech and hand",
         0,
         SP | HU | AU,
         0,
         Forbid,
         false,
         true,
         0,
         FB | AU,
         0,
         {}},
        {"lifting a ban changes only the ban", FB, 0, 0, Forbid, true, false, 0, 0, 0, {}},
        {"a raised hand", 0, 0, 0, HandsUp, false, true, 0, HU, 0, {}},
        {"own live control takes the stage",
         0,
         0,
         0,
         LiveControl,
         true,
         true,
         LC,
         0,
         MY_LIVE | ROOM_LIVE,
         {"media.cmd(17)", "media.cmd(15)"}},
        {"own live control off withdraws everything",
         LC | HU,
         HC | HU | SP,
         MY_LIVE | ROOM_LIVE | ROOM_HANDS,
         LiveControl,
         true,
         false,
         0,
         0,
         ROOM_HANDS,
         {"media.cmd(18)", "media.cmd(16)", "chat.sendCancelHandsUp()", "chat.sendControlHandsUp(0)",
          "chat.sendCancelHandsUp()", "chat.sendSpeak(10003,0)"}},
        {"another's live control off ends own speech and hand",
         SP | HU,
         LC,
         ROOM_LIVE,
         LiveControl,
         false,
         false,
         0,
         0,
         ROOM_LIVE,
         {"chat.sendSpeak(10001,0)", "media.cmd(16)", "chat.sendCancelHandsUp()"}},
        {"another's live control on", 0, 0, 0, LiveControl, false, true, 0, LC, 0, {}},
        {"own hand-up control", 0, 0, 0, HandsUpControl, true, true, HC, 0, MY_HANDS | ROOM_HANDS, {}},
        {"hand-up control off for a listener lowers the own hand",
         HU,
         HC | HU,
         ROOM_HANDS,
         HandsUpControl,
         false,
         false,
         0,
         HU,
         0,
         {"chat.sendCancelHandsUp()"}},
        {"hand-up control off for the teacher lowers every hand silently",
         HU,
         HC | HU,
         MY_LIVE | ROOM_HANDS,
         HandsUpControl,
         false,
         false,
         0,
         0,
         MY_LIVE,
         {}},
        {"audio of the control holder is let through",
         0,
         LC,
         0,
         Audio,
         false,
         true,
         0,
         LC | AU,
         0,
         {"sdk.mute(10003,0)"}},
        {"audio of a speaker is let through",
         0,
         SP,
         0,
         Audio,
         false,
         true,
         0,
         SP | AU,
         0,
         {"sdk.mute(10003,0)"}},
        {"audio of a listener stays as the SDK has it", 0, 0, 0, Audio, false, true, 0, AU, 0, {}},
        {"own audio is never muted here", SP, 0, 0, Audio, true, true, SP | AU, 0, 0, {}},
        {"audio off while speaking is only noted", 0, SP | AU, 0, Audio, false, false, 0, SP, 0, {}},
        {"camera", 0, 0, 0, Camera, false, true, 0, CA, 0, {}},
        {"screen off", 0, SC | CA, 0, Screen, false, false, 0, CA, 0, {}},
    };

    for (const Row& row : rows) {
        // Empties the map and resets the room's flags, so that no row sees what the one before it
        // left.
        mgr->clear();
        mgr->addUsers({withFlags(kMe, row.own), withFlags(kOther, row.other)});
        // The room flags are assigned after addUsers because adding a user with a control flag
        // marks the room. In the row where the control holder's audio comes on, the other user
        // arrives with LC, which would leave ROOM_LIVE set although the row starts and ends with
        // 0.
        mgr->myLiveControl = (row.room & MY_LIVE) != 0;
        mgr->roomLiveControl = (row.room & ROOM_LIVE) != 0;
        mgr->myHandsUpControl = (row.room & MY_HANDS) != 0;
        mgr->roomHandsUpControl = (row.room & ROOM_HANDS) != 0;
        // Cleared last, so that the comparison below sees only the calls of the operation itself.
        journal.clear();

        const int id = row.onOwn ? kMe : kOther;
        switch (row.op) {
            case Speaking:
                mgr->setSpeaking(id, row.on);
                break;
            case Forbid:
                mgr->setForbid(id, row.on);
                break;
            case HandsUp:
                mgr->setHandsUp(id, row.on);
                break;
            case LiveControl:
                mgr->setLiveControl(id, row.on);
                break;
            case HandsUpControl:
                mgr->setHandsUpControl(id, row.on);
                break;
            case Audio:
                mgr->setAudioStream(id, row.on);
                break;
            case Camera:
                mgr->setCameraStream(id, row.on);
                break;
            case Screen:
                mgr->setScreenStream(id, row.on);
                break;
        }
        EXPECT_EQ(flagsOf(mgr->findUser(kMe)), row.ownAfter) << row.name;
        EXPECT_EQ(flagsOf(mgr->findUser(kOther)), row.otherAfter) << row.name;
        // Packs the four flags back into the bits that the row used to set them, so one comparison
        // also catches a flag that should have stayed as it was.
        const unsigned room = (mgr->myLiveControl ? MY_LIVE : 0) | (mgr->roomLiveControl ? ROOM_LIVE : 0) |
                              (mgr->myHandsUpControl ? MY_HANDS : 0) |
                              (mgr->roomHandsUpControl ? ROOM_HANDS : 0);
        EXPECT_EQ(room, row.roomAfter) << row.name;
        EXPECT_EQ(journal.lines(), row.calls) << row.name;
    }
}

// Follows one user through the map: ignored while unknown, created by an audio report, replaced by
// the real record, then updated in place. Removal and clearing come at the end.
TEST_F(LiveMgrTest, UnknownUsersPlaceholdersAndClear)
{
    openRoom();
    mgr->clear();
    journal.clear();
    // An id that is not in the map changes nothing...
    for (auto op :
         {+[](CYnLiveMgr& m) { m.setSpeaking(404, true); }, +[](CYnLiveMgr& m) { m.setForbid(404, true); },
          +[](CYnLiveMgr& m) { m.setLiveControl(404, false); },
          +[](CYnLiveMgr& m) { m.setHandsUpControl(404, true); },
          +[](CYnLiveMgr& m) { m.setCameraStream(404, true); },
          +[](CYnLiveMgr& m) { m.setAudioStream(404, false); }})
        op(*mgr);
    EXPECT_EQ(mgr->size(), 0u);
    // Turning on hand-up control for an unknown user must not mark the room either, or the room
    // would show a control that nobody holds.
    EXPECT_FALSE(mgr->roomHandsUpControl.load());
    EXPECT_TRUE(journal.starting("media.cmd").empty());

    // ...except audio, which adds a placeholder that the online list replaces.
    mgr->setAudioStream(kOther, true);
    // The same kind of call was ignored for 404 above. Here it takes effect because the audio
    // report has already put a record in the map.
    mgr->setCameraStream(kOther, true);
    SharedYnUserLivePtr placeholder = mgr->findUser(kOther);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isPlaceholder);
    auto real = withFlags(kOther, HU);
    real->username = L"carol";
    mgr->addUsers({real});
    // The added object itself takes the placeholder's place, not a copy of it, so the later checks
    // can read through this pointer.
    EXPECT_EQ(mgr->findUser(kOther), real);
    // HU came with the new record, AU and CA were carried over from the placeholder. Without the
    // carry-over, streams reported before the online list arrives would be lost.
    EXPECT_EQ(flagsOf(real), HU | AU | CA);
    // A known user keeps its record.
    auto again = withFlags(kOther, 0);
    mgr->addUsers({again});
    // The second record has no flags and is dropped: the map goes on holding the first object with
    // what it has gathered.
    EXPECT_EQ(mgr->findUser(kOther), real);

    // Users arriving with control flags mark the room.
    mgr->addUsers({withFlags(10005, LC), withFlags(10006, HC), std::make_shared<_YnUserLive>()});
    EXPECT_TRUE(mgr->roomLiveControl.load());
    EXPECT_TRUE(mgr->roomHandsUpControl.load());
    // The default-made record is found under id 0. It came without a control record and has one
    // now, so the flag setters have something to write to.
    EXPECT_NE(mgr->findUser(0)->userControl, nullptr);  // given a control record
    EXPECT_TRUE(mgr->isLiveControl(10005));
    EXPECT_TRUE(mgr->isHandsUpControl(10006));
    EXPECT_FALSE(mgr->isHandsUp(404));

    auto renamed = std::make_shared<_YnUserLive>();
    renamed->id = kOther;
    renamed->username = L"carol2";
    // The update writes the new name into the record that the map already holds, which is why the
    // change is visible through the older pointer.
    EXPECT_TRUE(mgr->updateUser(renamed));
    EXPECT_EQ(real->username, L"carol2");
    renamed->id = 404;
    // An update never adds a user: an unknown id is reported as false.
    EXPECT_FALSE(mgr->updateUser(renamed));

    // An id that isn't in the map is skipped and doesn't keep the known one from being removed.
    mgr->removeUsers({10005, 404});
    EXPECT_EQ(mgr->findUser(10005), nullptr);
    // The own flags are set by hand, so that clear has these to reset as well as the users.
    mgr->myLiveControl = true;
    mgr->myHandsUpControl = true;
    mgr->clear();
    EXPECT_EQ(mgr->size(), 0u);
    EXPECT_FALSE(mgr->myLiveControl || mgr->roomLiveControl || mgr->myHandsUpControl ||
                 mgr->roomHandsUpControl);
}

// A reader on the UI thread holds a user's record and the control record
// it points to while this thread sets flags: no operation replaces the
// control record of a record it was given or keeps, so the reader's pointer
// stays the one the flags are set through. A record without one is copied.
TEST_F(LiveMgrTest, AControlRecordHandedOutIsNeverReplaced)
{
    openRoom();
    struct Case
    {
        const char* name;
        std::function<void(const SharedYnUserLivePtr&)> step;
    };
    // Each step ends with the user in the map, reached by a different path. In the audio-first
    // case a placeholder already has a control record of its own, and the given record must still
    // keep the one it came with.
    const std::vector<Case> cases = {
        {"added", [&](const SharedYnUserLivePtr& u) { mgr->addUsers({u}); }},
        {"added again", [&](const SharedYnUserLivePtr& u) { mgr->addUsers({u}), mgr->addUsers({u}); }},
        {"audio on",
         [&](const SharedYnUserLivePtr& u) { mgr->addUsers({u}), mgr->setAudioStream(u->id, true); }},
        {"audio on then added",
         [&](const SharedYnUserLivePtr& u) { mgr->setAudioStream(u->id, true), mgr->addUsers({u}); }},
        {"flags",
         [&](const SharedYnUserLivePtr& u) {
             mgr->addUsers({u}), mgr->setForbid(u->id, true), mgr->setSpeaking(u->id, true);
         }},
    };
    for (const Case& c : cases) {
        // The second pass gives a record without a control record. The expected pointer is then
        // null, which means that the map may not fill in the caller's record and has to keep one
        // of its own.
        for (bool withOne : {true, false}) {
            mgr->clear();
            auto given = std::make_shared<_YnUserLive>();
            given->id = kOther;
            if (withOne) given->userControl = std::make_shared<_YnUserControl>();
            const _YnUserControl* before = given->userControl.get();
            SharedYnUserLivePtr kept = nullptr;
            c.step(given);
            EXPECT_EQ(given->userControl.get(), before) << c.name << (withOne ? "" : ", without one");
            kept = mgr->findUser(kOther);
            // These two stop the test before the null pointer would be used below.
            ASSERT_TRUE(kept) << c.name;
            ASSERT_TRUE(kept->userControl) << c.name;
            const _YnUserControl* held = kept->userControl.get();
            // Later steps on the kept record keep its control record.
            mgr->setAudioStream(kOther, true);
            mgr->setForbid(kOther, false);
            // Adds the caller's record once more. In the second pass it still has no control
            // record, and that must not displace the one in the map.
            mgr->addUsers({given});
            EXPECT_EQ(kept->userControl.get(), held) << c.name;
            // Checks the map's current entry as well as the pointer taken earlier; if the map had
            // swapped its record, the earlier pointer alone would still look unchanged.
            EXPECT_EQ(mgr->findUser(kOther)->userControl.get(), held) << c.name;
        }
    }
    mgr->clear();
}

// No room is opened here. With one, taking live control from the own user would send media
// commands and end the speech. Here the speech stays, the room flag stays off and nothing is sent.
TEST_F(LiveMgrTest, WithoutARoomTheLiveControlOnlyMarksTheUser)
{
    mgr->addUsers({withFlags(kMe, SP), withFlags(kOther, SP)});
    mgr->setLiveControl(kMe, false);
    mgr->setLiveControl(kOther, true);
    EXPECT_TRUE(mgr->isLiveControl(kOther));
    EXPECT_TRUE(mgr->isSpeaking(kMe));
    EXPECT_FALSE(mgr->myLiveControl.load());
    EXPECT_TRUE(journal.starting("chat.").empty());
    EXPECT_TRUE(journal.starting("media.").empty());
    mgr->clear();
}

// The media object reports members' streams through the map's media
// setters, on its own thread; a closed room's reports reach nobody.
TEST_F(LiveMgrTest, MediaReportsStreamsOfItsOwnRoomOnly)
{
    openRoom();
    IYnLiveUserMedia* users = mediaProbe->userMedia;
    ASSERT_NE(users, nullptr);
    // Joined before the checks, so both reports have returned by the time the map is read.
    std::thread([users] {
        users->setUserAudio(kOther, true);
        users->setUserCamera(kOther, true);
    }).join();
    EXPECT_TRUE(mgr->hasAudioStream(kOther));
    EXPECT_TRUE(mgr->hasCameraStream(kOther));

    // Held here because opening the next room puts its own probe into mediaProbe, and the report
    // below must come from the first room's object.
    std::shared_ptr<Probe> old = mediaProbe;
    mgr->closeLiveCourse();
    openRoom(8002);
    // Audio is the report that would add a placeholder for an unknown id, so finding no user
    // proves that the report was dropped. A camera report would prove nothing, since an unknown id
    // is ignored there anyway.
    old->userMedia->setUserAudio(10006, true);  // the closed room's object, still alive in the SDK
    EXPECT_EQ(mgr->findUser(10006), nullptr);
}
