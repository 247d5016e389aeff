'use strict';
// What the live rows share: the signed-in account of a request, its
// parameters, the seeded courses and public channels with who may attend
// them, and the room state that changes while the service runs (treasure
// draws, beacons).
const accounts = require('../../lib/accounts');
const hooks = require('./testhooks');

function unauthorized(ctx, res, extra) {
  ctx.json(res, 401, Object.assign({ status: 401, message: '请先登录', data: {} }, extra || {}));
}

// Wraps a cookie row: the handler gets the account behind the session
// cookie and the request's parameters (query and form body together).
// extra: keys the refusal of a missing session adds (a row whose reader
// looks elsewhere for the text, e.g. "info").
function signedIn(ctx, handler, extra) {
  return hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    if (!me) {
      unauthorized(ctx, res, extra);
      return undefined;
    }
    return handler(req, res, params(body, url), me, url);
  });
}

function params(body, url) {
  const form = new URLSearchParams(body ? body.toString('utf8') : '');
  for (const [k, v] of url.searchParams) if (!form.has(k)) form.set(k, v);
  return form;
}

// A positive decimal integer of at most nine digits, else null.
function intParam(form, key) {
  const text = String(form.get(key) || '');
  return /^[0-9]{1,9}$/.test(text) ? Number(text) : null;
}

function courses(ctx) {
  return Array.isArray(ctx.data.courses) ? ctx.data.courses : [];
}

function channels(ctx) {
  return Array.isArray(ctx.data.channels) ? ctx.data.channels : [];
}

function courseById(ctx, id) {
  return courses(ctx).find((c) => c && String(c.id) === String(id)) || null;
}

function channelById(ctx, id) {
  return channels(ctx).find((c) => c && String(c.id) === String(id)) || null;
}

// The gifts a channel's room takes: the client lets every kind through in a
// channel, so the service does the same.
const CHANNEL_GIFTS = Object.freeze({ gift_type_1: 1, gift_type_2: 1, gift_type_3: 1, gift_type_4: 1 });
const channelRooms = new WeakMap();

// A public channel seen as a live room, in the shape the course rows read:
// its teacher, its managers ("channel_user") as assistants, its members
// ("normal_user") as students. One view per channel, reading through to the
// channel, so what a row changes (flowers) and what the test hooks change
// stay on the channel itself.
function channelRoom(channel) {
  if (!channel) return null;
  let room = channelRooms.get(channel);
  if (room) return room;
  room = {
    channel: true,
    get id() { return channel.id; },
    get name() { return channel.name || ''; },
    get teacher_id() { return channel.teacher_id; },
    get assistants() {
      return (channel.channel_user || []).filter((u) => String(u) !== String(channel.teacher_id));
    },
    get students() { return channel.normal_user || []; },
    get flowers() { return channel.flowers || 0; },
    set flowers(n) { channel.flowers = n; },
    get password_status() { return channel.password_status || 0; },
    reward_enable: 1,
    live_gift_enable: CHANNEL_GIFTS,
  };
  channelRooms.set(channel, room);
  return room;
}

// The chat room id of a live room: a course's plain id, whether open or not;
// a channel's id followed by "p".
function roomIdOf(room) {
  return room.channel ? `${room.id}p` : String(room.id);
}

// The live room a chat room id names (a course, or "<id>p" a channel), or null.
function roomOfRoomId(ctx, roomId) {
  const m = /^([0-9]{1,9})(p?)$/.exec(String(roomId));
  if (!m) return null;
  return m[2] === 'p' ? channelRoom(channelById(ctx, m[1])) : courseById(ctx, m[1]);
}

// The live room a request names by `key`: the client sends "source=2" (or,
// for a gift exchange, "public=1") with a channel's id, else a course's.
function roomOfRequest(ctx, form, key) {
  const channel = form.get('source') === '2' || form.get('public') === '1';
  return roomById(ctx, form.get(key), channel);
}

function roomById(ctx, id, channel) {
  return channel ? channelRoom(channelById(ctx, id)) : courseById(ctx, id);
}

// The room information's two lists of people with rights, as the client
// reads them: the teacher in "channel_user" (the host, who pushes), the
// assistants in "normal_user" (moderators). Students are in neither.
function rightsLists(course) {
  if (course.channel) return { channel_user: [course.teacher_id], normal_user: course.assistants || [] };
  return {
    channel_user: [course.teacher_id],
    normal_user: (course.assistants || []).filter((a) => String(a) !== String(course.teacher_id)),
  };
}

// Whoever either list names: the teacher and the assistants. Every right of
// the room (speech, notices, votes, treasure) is checked against this.
function isTeacher(course, userId) {
  const lists = rightsLists(course);
  return [...lists.channel_user, ...lists.normal_user].some((a) => String(a) === String(userId));
}

function isStudent(course, userId) {
  return (course.students || []).some((s) => String(s) === String(userId));
}

// The course's teacher and assistants, its enrolled students, and for an
// open course anybody signed in. A channel's room has no "open": only its
// own people enter.
function mayAttend(course, userId) {
  return isTeacher(course, userId) || isStudent(course, userId) || !!course.open;
}

function userName(ctx, id) {
  const user = accounts.byId(ctx, id);
  return user ? (user.name || user.username || '') : '';
}

// The name a room shows for a member in its lines (texts, the online list,
// gifts and rewards): the live nickname, else the account's names.
function roomName(ctx, id) {
  const user = accounts.byId(ctx, id);
  return user ? (user.live_user_nickname || user.name || user.username || '') : '';
}

// State that lives as long as the service: treasure draws by course id and
// the beacons received.
function state(ctx) {
  if (!ctx.liveState) ctx.liveState = { draws: new Map(), beacons: [] };
  return ctx.liveState;
}

module.exports = {
  signedIn, params, intParam, courses, channels, courseById, channelById, roomIdOf, roomOfRoomId,
  roomOfRequest, roomById, channelRoom, rightsLists, isTeacher, isStudent, mayAttend, userName, roomName,
  state,
};
