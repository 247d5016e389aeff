#pragma once
// The one friend test of every window (find window, chat window and its
// troop member menu, profile card, live-room member menu). A contact's
// `isFriend` only says the messaging service listed it (1 on every new
// record) and `confirmedFriend` only covers an acceptance in this session;
// the friend groups say the rest.
#include "YnUser.h"

// In one of the friend groups (-1 the friend list, 0 and up the user's own
// groups; the other negative ids are teachers, strangers, recent contacts and
// requesters) or accepted as a friend in this session. The caller guards the
// fields of a shared record.
bool ynInFriendGroups(const _YnUserContact& contact);

// The record, or the messaging service's own record of the same user (a
// window may hold a copy read from a reply or from the live room), passes
// ynInFriendGroups; the fields are read under the contact guard.
bool ynIsFriend(const _YnUserContact& contact);
bool ynIsFriend(const SharedYnUserContactPtr& contact);
