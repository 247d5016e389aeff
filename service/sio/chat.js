'use strict';
// The live chat server's socket.io side: namespace "chat".
//
// A client comes with the query "room_id" (a course id, open or not, or the
// id of a public channel followed by "p") and the headers "user-agent" and
// "cookie". The cookie must carry an issued session ("__ynkn__"; with the
// test hooks also "uid" naming a demo account) and the room must be one the
// user may attend (an open course: anybody signed in; a channel: its
// teacher, managers and members); otherwise the connection is refused and
// logged. With the test hooks only, a handshake naming nobody is
// let in as a bystander that belongs to no room and hears nothing.
//
// The login road: "login" -> "logined" [own entry] {allowHandsUp}, the
// others get "online" [entry]; "get online users" -> "online" [entries];
// "get living teacher" (ack) -> the stage holder's object or null; leaving
// gives the others "offline" {id}.
//
// Who sends is always the session's user, never the payload. Chat:
// "send message" -> "message" [{type "C"}] to the whole room; "send image"
// ({type "P"|"I", content}) -> "message" [{type, content}]; refused and
// logged: a muted sender, an empty text or one over 1,000 characters, values
// of the wrong type, an invalid rndId, "I" addresses that are not this
// service's uploads.
//
// The floor: "hands up" / "cancel hands up" (any member) -> the same event
// with the sender's id; a hand goes up only while somebody is live and the
// room takes raised hands; "allow speak" / "stop speak" id (teacher and
// assistants; "stop speak" also for oneself); "forbid" {id, forbid}
// (teacher and assistants; ack [null], else ["not allowed"]) -> "forbid"
// {id, forbid}, a ban also taking the user off the stage (hand and
// microphone); "control" action value: "live" (sets or clears the stage
// holder) and "handsUp" (the room's hand-up mode) by teacher and assistants,
// "camera" and "streamType" by a member on the stage; "review" (to the
// others: {teacher_uid}) and "dismiss" by teacher and assistants. Mutes
// survive reconnects. When the live ends (its holder's "live" "off", or his
// connection lost) the stage ends with it: after the "control" live off
// every raised hand is lowered and every speaker leaves the microphone, each
// told to the room ("cancel hands up", "stop speak").
//
// Flowers: "send flower" turns one flower credit (given by the row
// /v2/new-live/send-flowers) into a "message" [{type "F"}].
//
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only), HTTP:
//   POST /_test/chat/push {room?, uid?, event, args, count?, seq?}
//                                                     emit to a room or a user
//   POST /_test/chat/drop {uid}                       drop a user's connections
//   POST /_test/chat/lag {uid, ms}                    what the user's connections
//                                                     are sent from now on reaches
//                                                     them ms later, in order (a
//                                                     slow line to that user; 0:
//                                                     at once again)
//   POST /_test/chat/pay {room, uid, amount}          a reward paid: "paid" to
//                                                     the payer, "message" R and
//                                                     "info" to the room
//   GET  /_test/chat/received?uid=N                   events received from uid
//   DELETE /_test/chat/received                       forget them
//   POST /_test/chat/reset                            every room as seeded again
const { EventEmitter } = require('events');
const accounts = require('../lib/accounts');
const live = require('../http/lib/live');

const MAX_TEXT = 1000;
const MAX_RECEIVED = 5000;
const MAX_RECORDED_ARGS = 64 * 1024;
const MAX_RECEIVED_BYTES = 16 * 1024 * 1024;
const RND_ID = /^[A-Za-z0-9_-]{1,64}$/;

function hooksOn() {
  return process.env.LC_SERVICE_TEST_HOOKS === '1';
}

function log(...args) {
  process.stderr.write(`[chat] ${args.join(' ')}\n`);
}

// Who is behind the cookie: the session token or, with the test hooks,
// "uid" naming a demo account; null for nobody.
function userOf(ctx, cookie) {
  const user = accounts.userOfCookie(ctx, cookie);
  if (user) return user;
  if (hooksOn()) {
    const uid = accounts.cookieValue(cookie, 'uid');
    if (uid) return accounts.byId(ctx, uid) || null;
  }
  return null;
}

// The live room behind a chat room id: a course by its plain id (open or
// not), a public channel by its id followed by "p".
function courseOfRoom(ctx, roomId) {
  return live.roomOfRoomId(ctx, roomId);
}

// Whether the room id's digits name a seeded course or channel at all.
function courseOfRoomId(ctx, roomId) {
  const m = /^([0-9]{1,9})p?$/.exec(roomId);
  return m ? live.courseById(ctx, m[1]) || live.channelById(ctx, m[1]) : null;
}

function state(ctx) {
  if (!ctx.chatState) {
    ctx.chatState = {
      rooms: new Map(), // roomId -> {stage, allowHandsUp, hands:Set, speaking:Set, muted:Set}
      received: new Map(), // uid -> [{event, args}], with the test hooks only
      lags: new Map(), // uid -> ms, with the test hooks only
      receivedBytes: 0,
      flowerCredits: new Map(), // uid -> count
    };
  }
  return ctx.chatState;
}

function roomState(ctx, roomId, course) {
  const s = state(ctx);
  let r = s.rooms.get(roomId);
  if (!r) {
    r = {
      stage: null,
      allowHandsUp: !!(course && course.allowHandsUp),
      hands: new Set(),
      speaking: new Set(),
      muted: new Set((course && course.muted) || []),
    };
    s.rooms.set(roomId, r);
  }
  return r;
}

// The teacher or an assistant: the room information's two lists.
function isManager(course, user) {
  return live.isTeacher(course, user.id);
}

function roleOf(course, user) {
  if (String(course.teacher_id) === String(user.id)) return 'teacher';
  if ((course.assistants || []).some((a) => String(a) === String(user.id))) return 'assistant';
  return user.role_name || 'student';
}

// The fan medal a user shows in a room: the room's own seed for the user,
// else the medal the user wears (the fan medal rows) when it is one of this
// room's teacher.
function medalOf(ctx, course, user) {
  const seeded = (course.fanMedals || {})[user.id];
  if (seeded) return seeded;
  const worn = ctx.wornFanMedal ? ctx.wornFanMedal(user.id) : null;
  if (worn && String(worn.teacher_id) === String(course.teacher_id)) return { name: worn.fan_medal, level: worn.level };
  return {};
}

// The user's roles with those the room gives (a VIP room's "vip-student").
function rolesOf(course, user) {
  const own = Array.isArray(user.roles) ? user.roles : [];
  const room = (course.roles || {})[user.id];
  return Array.isArray(room) ? own.concat(room.filter((r) => !own.includes(r))) : own;
}

function entryOf(ctx, course, room, user) {
  const medal = medalOf(ctx, course, user);
  return {
    id: user.id,
    username: user.username || '',
    nickname: user.live_user_nickname || user.nickname || user.name || '',
    avatar: user.avatar || '',
    role: user.live_role || '',
    roles: rolesOf(course, user),
    iid: user.live_iid || 0,
    lid: user.live_lid || 0,
    iname: user.live_iname || '',
    leng: user.live_leng ? 1 : 0,
    admin: String(course.teacher_id) === String(user.id),
    assistant: (course.assistants || []).some((a) => String(a) === String(user.id)),
    fanMedal: medal.name || '',
    fanMedalLevel: medal.level || 0,
    handsUp: room.hands.has(user.id),
    speaking: room.speaking.has(user.id),
    forbid: room.muted.has(user.id),
    control: room.stage === user.id,
  };
}

// The role a sender speaks with in a room, as the role table names it: the
// room's teacher and assistants by their place in it, anybody else by the
// live role of the account.
function roomRoleName(course, user) {
  const role = roleOf(course, user);
  if (role === 'teacher') return '老师';
  if (role === 'assistant') return '助教';
  return user.live_role || '';
}

function senderContent(ctx, course, user) {
  const medal = medalOf(ctx, course, user);
  return {
    id: String(user.id),
    userId: String(user.id),
    name: user.live_user_nickname || user.name || user.username || '',
    role: roomRoleName(course, user),
    identity: roleOf(course, user),
    fanMedal: medal.name || '',
    fanMedalLevel: medal.level || 0,
  };
}

// Keeps an event a user sent, for the test hooks only: at most MAX_RECEIVED
// per user and MAX_RECEIVED_BYTES of arguments in all (an event whose
// arguments are longer than MAX_RECORDED_ARGS is kept without them).
function record(ctx, uid, event, args) {
  const s = state(ctx);
  let list = s.received.get(uid);
  if (!list) {
    list = [];
    s.received.set(uid, list);
  }
  if (list.length >= MAX_RECEIVED) return;
  let size;
  try {
    size = Buffer.byteLength(JSON.stringify(args) || '');
  } catch (e) {
    size = Infinity;
  }
  const kept = size <= MAX_RECORDED_ARGS && s.receivedBytes + size <= MAX_RECEIVED_BYTES;
  if (kept) s.receivedBytes += size;
  list.push(kept ? { event, args } : { event, args: [], dropped: true });
}

// The live is over: nobody keeps a raised hand or the microphone, and
// `emit` tells each one's lowering to the room, so that no window keeps a
// desk the room no longer holds.
function endStage(room, emit) {
  for (const id of room.hands) emit('cancel hands up', String(id));
  for (const id of room.speaking) emit('stop speak', String(id));
  room.hands.clear();
  room.speaking.clear();
}

// With the test hooks: what the connection of `socket` is sent goes out
// `lagOf()` ms late, in the order it was written (the engine's own pings
// are not held back).
function lagWrites(socket, lagOf) {
  const client = socket.client;
  if (client.ynLagged) return;
  client.ynLagged = true;
  const write = client.writeToEngine.bind(client);
  const queue = [];
  let timer = null;
  const pump = () => {
    timer = null;
    const now = Date.now();
    while (queue.length && queue[0].due <= now) {
      const { packets, opts } = queue.shift();
      if (client.conn.readyState === 'open') write(packets, opts);
    }
    if (queue.length) timer = setTimeout(pump, queue[0].due - now);
  };
  client.writeToEngine = (packets, opts) => {
    const ms = lagOf();
    if (ms <= 0 && queue.length === 0) {
      write(packets, opts);
      return;
    }
    const now = Date.now();
    const last = queue.length ? queue[queue.length - 1].due : 0;
    queue.push({ due: Math.max(now + Math.max(ms, 0), last), packets, opts });
    if (!timer) timer = setTimeout(pump, queue[0].due - now);
  };
}

function ownUpload(socket, url) {
  if (typeof url !== 'string') return false;
  const host = socket.handshake.headers.host || '';
  const m = /^https?:\/\/([^/]+)\/upload\/[0-9a-f]{32}\/[^/?#]+(\?thumb=1)?$/.exec(url);
  return !!m && m[1] === host;
}

function register(ctx) {
  const nsp = ctx.io.of('/chat');
  ctx.chat = nsp;
  const st = state(ctx);

  nsp.use((socket, next) => {
    const roomId = String(socket.handshake.query.room_id || '');
    const user = userOf(ctx, socket.handshake.headers.cookie);
    if (!user && hooksOn()) {
      // The socket.io library's own tests come without a session: with the
      // test hooks they are let in, belong to no room and hear nothing.
      socket.data.bystander = true;
      next();
      return;
    }
    if (!user) {
      log('refused: no session, room', JSON.stringify(roomId));
      next(new Error('not signed in'));
      return;
    }
    let course = courseOfRoom(ctx, roomId);
    // With the test hooks, a room naming no seeded course is a free room
    // for the socket.io client's own tests (nobody manages it).
    if (!course && hooksOn() && /^[0-9a-z]{1,16}$/.test(roomId) && !courseOfRoomId(ctx, roomId)) {
      course = { id: roomId, teacher_id: 0, assistants: [], open: true, free: true };
    }
    if (!course || !live.mayAttend(course, user.id)) {
      log('refused: user', user.id, 'may not enter room', JSON.stringify(roomId));
      next(new Error('no such room'));
      return;
    }
    socket.data.roomId = roomId;
    socket.data.course = course;
    socket.data.user = user;
    next();
  });

  nsp.on('connection', (socket) => {
    if (socket.data.bystander) return;
    const { roomId, course, user } = socket.data;
    const room = roomState(ctx, roomId, course);
    socket.join(roomId);
    socket.join(`u:${user.id}`);
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';

    const refuse = (event, why) => log('refused', event, 'from', user.id, ':', why);
    const manager = () => isManager(course, user);
    const onStage = () => room.stage === user.id || room.speaking.has(user.id) || manager();
    const toRoom = (event, ...args) => nsp.to(roomId).emit(event, ...args);

    // socket.io hands an event to its listeners a tick after it arrived and
    // drops it when the connection has closed in between. A client that
    // sends its last commands and closes at once (the teacher's 结束直播:
    // dismiss, hand raising off, live off) would be heard only as a lost
    // connection. The room takes every event as it arrives, in order, before
    // the close that follows it.
    socket.use((packet, next) => {
      if (socket.listenerCount(packet[0]) === 0) {
        next();
        return;
      }
      EventEmitter.prototype.emit.apply(socket, packet);
    });

    if (hooksOn()) {
      lagWrites(socket, () => st.lags.get(user.id) || 0);
      socket.onAny((event, ...args) => {
        const plain = args.filter((a) => typeof a !== 'function');
        record(ctx, user.id, event, plain);
      });
    }

    socket.on('login', () => {
      socket.data.loggedIn = true;
      socket.emit('logined', [entryOf(ctx, course, room, user)], { allowHandsUp: room.allowHandsUp });
      socket.to(roomId).emit('online', [entryOf(ctx, course, room, user)]);
    });

    socket.on('get online users', async () => {
      const sockets = await nsp.in(roomId).fetchSockets();
      const seen = new Set();
      const list = [];
      for (const s of sockets) {
        if (!s.data.loggedIn || seen.has(s.data.user.id)) continue;
        seen.add(s.data.user.id);
        list.push(entryOf(ctx, course, room, s.data.user));
      }
      socket.emit('online', list);
    });

    socket.on('get living teacher', (...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args[args.length - 1] : null;
      if (!ack) return;
      if (!room.stage) {
        ack(null);
        return;
      }
      const t = accounts.byId(ctx, room.stage) || { id: room.stage };
      ack({
        id: t.id,
        username: t.name || t.username || '',
        avatar: t.avatar ? `http://${socket.handshake.headers.host}${t.avatar}` : '',
        flowers: course.flowers || 0,
        reward: room.reward || 0,
        goldMics: room.goldMics || 0,
      });
    });

    socket.on('send message', (m) => {
      if (!m || typeof m !== 'object' || typeof m.message !== 'string') return refuse('send message', 'wrong types');
      if (m.message.length === 0 || m.message.length > MAX_TEXT) return refuse('send message', 'length');
      if (room.muted.has(user.id)) return refuse('send message', 'muted');
      // "identity" is the sender's role in the room, whatever the payload says.
      const content = Object.assign(senderContent(ctx, course, user), { message: m.message });
      toRoom('message', [{ type: 'C', date: Date.now(), content }]);
      return undefined;
    });

    socket.on('send image', (m) => {
      if (!m || typeof m !== 'object' || (m.type !== 'P' && m.type !== 'I') ||
          !m.content || typeof m.content !== 'object') return refuse('send image', 'wrong types');
      if (room.muted.has(user.id)) return refuse('send image', 'muted');
      const c = m.content;
      if (typeof c.rndId !== 'string' || !RND_ID.test(c.rndId)) return refuse('send image', 'rndId');
      const content = Object.assign(senderContent(ctx, course, user), { rndId: c.rndId });
      if (m.type === 'P') {
        content.src = typeof c.src === 'string' ? c.src.slice(0, 512) : '';
      } else {
        if (!ownUpload(socket, c.origin) || !ownUpload(socket, c.thumb)) return refuse('send image', 'addresses');
        content.origin = c.origin;
        content.thumb = c.thumb;
      }
      toRoom('message', [{ type: m.type, date: Date.now(), content }]);
      return undefined;
    });

    socket.on('send flower', () => {
      const credits = st.flowerCredits.get(user.id) || 0;
      if (credits <= 0) return refuse('send flower', 'no credit');
      st.flowerCredits.set(user.id, credits - 1);
      const teacher = accounts.byId(ctx, course.teacher_id) || {};
      toRoom('message', [{
        type: 'F',
        date: Date.now(),
        content: Object.assign(senderContent(ctx, course, user), { score: 1, targetUsername: teacher.name || '' }),
      }]);
      return undefined;
    });

    socket.on('hands up', () => {
      // A hand raised to nobody would wait for the next live, and be listed
      // to a teacher who never saw it go up.
      if (!room.stage) return refuse('hands up', 'nobody is live');
      if (!room.allowHandsUp && !manager()) return refuse('hands up', 'hands are not allowed');
      room.hands.add(user.id);
      toRoom('hands up', String(user.id));
      return undefined;
    });
    socket.on('cancel hands up', () => {
      room.hands.delete(user.id);
      toRoom('cancel hands up', String(user.id));
    });

    const targetOf = (v) => (typeof v === 'string' && /^[0-9]{1,9}$/.test(v) ? Number(v) : null);
    socket.on('allow speak', (v) => {
      const id = targetOf(v);
      if (id === null) return refuse('allow speak', 'wrong types');
      if (!manager()) return refuse('allow speak', 'not allowed');
      room.hands.delete(id);
      room.speaking.add(id);
      toRoom('allow speak', String(id));
      return undefined;
    });
    socket.on('stop speak', (v) => {
      const id = targetOf(v);
      if (id === null) return refuse('stop speak', 'wrong types');
      if (!manager() && id !== user.id) return refuse('stop speak', 'not allowed');
      room.speaking.delete(id);
      toRoom('stop speak', String(id));
      return undefined;
    });

    socket.on('forbid', (...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : () => {};
      const m = args[0];
      const id = m && typeof m === 'object' ? targetOf(m.id) : null;
      if (id === null || typeof m.forbid !== 'boolean') {
        refuse('forbid', 'wrong types');
        ack('wrong types');
        return;
      }
      if (!manager()) {
        refuse('forbid', 'not allowed');
        ack('not allowed');
        return;
      }
      if (m.forbid) {
        // Every window takes a banned user off the stage: so does the room,
        // or the next list of its people would put her back on it.
        room.muted.add(id);
        room.hands.delete(id);
        room.speaking.delete(id);
      } else {
        room.muted.delete(id);
      }
      ack(null);
      toRoom('forbid', { id, forbid: m.forbid });
    });

    socket.on('control', (...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      const [action, value] = args;
      if (action === 'streamType') {
        if (!onStage()) return refuse('control', 'streamType off stage');
        if (ack) ack(null);
        return undefined;
      }
      if (typeof action !== 'string' || (value !== 'on' && value !== 'off')) return refuse('control', 'wrong types');
      if (action === 'live') {
        if (!manager()) return refuse('control', 'live not allowed');
        if (value === 'on') room.stage = user.id;
        else if (room.stage === user.id) room.stage = null;
        toRoom('control', { action, value, uid: user.id });
        if (!room.stage) endStage(room, toRoom);
      } else if (action === 'handsUp') {
        if (!manager()) return refuse('control', 'handsUp not allowed');
        room.allowHandsUp = value === 'on';
        toRoom('control', { action, value, uid: user.id });
      } else if (action === 'camera') {
        if (!onStage()) return refuse('control', 'camera off stage');
        toRoom('control', { action, value, uid: user.id });
      } else {
        return refuse('control', 'unknown action');
      }
      return undefined;
    });

    // The rating invitation goes to the others in the room, not back to
    // the teacher who asked.
    socket.on('review', () => {
      if (!manager()) return refuse('review', 'not allowed');
      socket.to(roomId).emit('review', { teacher_uid: user.id });
      return undefined;
    });
    socket.on('dismiss', () => {
      if (!manager()) return refuse('dismiss', 'not allowed');
      socket.to(roomId).emit('dismiss', {});
      return undefined;
    });

    // What the user still held when the connection went ends with it, and
    // the room hears so.
    socket.on('disconnect', () => {
      if (!socket.data.loggedIn) return;
      if (room.hands.delete(user.id)) socket.to(roomId).emit('cancel hands up', String(user.id));
      if (room.speaking.delete(user.id)) socket.to(roomId).emit('stop speak', String(user.id));
      if (room.stage === user.id) {
        room.stage = null;
        socket.to(roomId).emit('control', { action: 'live', value: 'off', uid: user.id });
        endStage(room, (event, ...args) => socket.to(roomId).emit(event, ...args));
      }
      socket.to(roomId).emit('offline', { id: user.id });
    });
  });

  registerHttp(ctx, nsp);
}

function registerHttp(ctx, nsp) {
  const st = state(ctx);
  // A flower credit comes with a successful send-flowers row (see
  // live_chat.js); the chat spends it.
  ctx.chatGrantFlower = (uid) => st.flowerCredits.set(uid, (st.flowerCredits.get(uid) || 0) + 1);
  ctx.chatRoomState = (roomId) => st.rooms.get(roomId) || null;
  ctx.chatToRoom = (roomId, event, ...args) => nsp.to(roomId).emit(event, ...args);
  if (!hooksOn()) return;
  const body = (b) => {
    try {
      return JSON.parse(b.toString('utf8') || '{}');
    } catch (e) {
      return {};
    }
  };
  ctx.route('POST', '/_test/chat/push', (req, res, b) => {
    const r = body(b);
    const args = Array.isArray(r.args) ? r.args : [];
    const count = Math.max(1, Math.min(Number(r.count) || 1, 100000));
    const target = () => (r.uid !== undefined ? nsp.to(`u:${r.uid}`) : nsp.to(String(r.room || '')));
    // With "seq", the first argument's elements carry "content.message" =
    // "<n>" (n from 0), so that a receiver can check order and loss.
    for (let i = 0; i < count; i++) {
      let a = args;
      if (r.seq && Array.isArray(args[0])) {
        a = [args[0].map((m) => Object.assign({}, m, { content: Object.assign({}, m.content, { message: String(i) }) }))]
          .concat(args.slice(1));
      }
      target().emit(String(r.event || 'push'), ...a);
    }
    ctx.json(res, 200, { ok: true, count });
  });
  ctx.route('POST', '/_test/chat/drop', async (req, res, b) => {
    const r = body(b);
    const sockets = await nsp.in(`u:${r.uid}`).fetchSockets();
    for (const s of sockets) s.conn.close();
    ctx.json(res, 200, { dropped: sockets.length });
  });
  ctx.route('POST', '/_test/chat/lag', (req, res, b) => {
    const r = body(b);
    const uid = Number(r.uid) || 0;
    const ms = Math.max(0, Math.min(Number(r.ms) || 0, 60000));
    if (ms > 0) st.lags.set(uid, ms);
    else st.lags.delete(uid);
    ctx.json(res, 200, { ok: true, uid, ms });
  });
  ctx.route('POST', '/_test/chat/pay', (req, res, b) => {
    const r = body(b);
    const room = String(r.room || '');
    const uid = Number(r.uid) || 0;
    const amount = Number(r.amount) || 0;
    const course = courseOfRoom(ctx, room);
    if (!course) {
      ctx.json(res, 404, { ok: false });
      return;
    }
    const teacher = accounts.byId(ctx, course.teacher_id) || {};
    const rs = st.rooms.get(room);
    if (rs) rs.reward = (rs.reward || 0) + amount;
    const paid = {
      course_id: course.id, sid: uid, rid: course.teacher_id, sender: live.roomName(ctx, uid),
      receiver: teacher.name || '', amount,
    };
    nsp.to(`u:${uid}`).emit('paid', paid);
    nsp.to(room).emit('message', [{ type: 'R', date: Date.now(), content: paid }]);
    nsp.to(room).emit('info', [{ key: 'reward', data: { uid: course.teacher_id, reward: rs ? rs.reward : amount } }]);
    ctx.json(res, 200, { ok: true });
  });
  ctx.route('POST', '/_test/chat/reset', (req, res) => {
    st.rooms.clear();
    st.received.clear();
    st.receivedBytes = 0;
    st.flowerCredits.clear();
    st.lags.clear();
    ctx.json(res, 200, { ok: true });
  });
  ctx.route('GET', '/_test/chat/received', (req, res, b, url) => {
    ctx.json(res, 200, st.received.get(Number(url.searchParams.get('uid'))) || []);
  });
  ctx.route('DELETE', '/_test/chat/received', (req, res) => {
    st.received.clear();
    st.receivedBytes = 0;
    ctx.json(res, 200, { ok: true });
  });
}

module.exports = { register, entryOf, roomState, courseOfRoom };
