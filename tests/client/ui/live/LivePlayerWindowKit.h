#pragma once
// The players' window tests: a live window titled with a lesson's name
// holding the player slot (920 by 552), shown, with the recording host
// (LivePlayerHostKit.h) and the slot's overlay. Deleting the window deletes
// the overlay's floating and detached windows with it.
#include <gtest/gtest.h>

#include <QSize>

#include "LivePlayerHostKit.h"
#include "TestEnv.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnWidgetBase.h"

namespace playerkit {

class PlayerWindowTest : public ::testing::Test
{
protected:
    // Opens the window; true once the overlay has the slot's size (within
    // `ms`).
    bool openWindow(int ms)
    {
        window = new CYnWidgetBase;
        window->setWindowTitle("数学课 第1讲");
        host.window = window;
        slot = new CYnLiveFormPlayer(nullptr, window);
        slot->setGeometry(0, 0, 920, 552);
        window->resize(920, 552);
        window->show();
        slot->initItem();
        overlay = slot->builtinPlayer()->control();
        return lctest::pumpUntil([&] { return overlay->size() == QSize(920, 552); }, ms);
    }
    void TearDown() override { delete window; }

    Host host;
    CYnWidgetBase* window = nullptr;
    CYnLiveFormPlayer* slot = nullptr;
    CYnLiveFormPlayerControlEx* overlay = nullptr;
};

}  // namespace playerkit
