#pragma once
// The question before the live room is left while someone is live: the user
// who is live herself is asked whether to end the live, anybody else the
// general question.
#include <QWidget>
#include <functional>

class IYnLiveHandle;

// 1 to leave, 0 to stay. Nobody live: 1 without a question. `hook`, when
// set, answers in place of the box (tests).
int ynAskToLeaveRoom(QWidget* window, IYnLiveHandle* handle, const std::function<int(QWidget*)>& hook);
