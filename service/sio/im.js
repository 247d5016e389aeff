'use strict';
// The IM server's socket.io side: the default namespace.
//
// Sign-in: "login" {authType "basic", username, password, force} gets the
// common acknowledgement shape {status, messages, data}: status 0 with the
// user and a new session token ("sign", also the HTTP session cookie), or
// status 1 "用户名或密码错误" for an unknown account, a wrong or an empty
// password alike. A forced sign-in pushes the account's other IM session out
// ("logout"), revokes its older tokens and signs that socket out; an unforced
// one is refused while another session is online. Sign-in and disconnect push
// "online" / "offline" [id] to the signed-in friends.
//
// Every other event is refused before sign-in (status 1 "未登录"). Sender and
// reader are always the socket's own user, never a value of the payload.
//
// The IM world lives in memory, seeded from data.im (data/demo.json, or the
// seed file the server was started with): friend groups, friends, teachers,
// troops, friend requests and waiting messages.
//
// Friends: "applyAddFriend" {toUser, remark} files a request and pushes
// "applyAddFriend" to the target; "responseApplyAddFriend" {action "Deny" |
// "Agree" | "AgreeAndAdd", toUser, remark, remark_nick} answers an open
// request to the asker and pushes "responseAddFriend" to the requester;
// "removeFriend" {friendId} ends a friendship both ways and pushes
// "removeFriend" {userId} to the other side; "updateFriend" {friendId,
// remarkNick, groupId} renames or moves one's own friend; "updateProfile"
// {signature}. Only one's own friends and requests are touched.
//
// Troops: "addGroup", "removeGroup" (owner), "addGroupMember",
// "removeGroupMember", "updateGroup" (owner or managers), "updateGroupMember"
// (owner or managers; roles: owner only), "getGroup" {version},
// "getGroupMember" {groupId, page, size <= 200, version} in pages with the
// version "x.y", "getOnline". Reads and posts by members only, no post while
// muted. Changes push "memberChange" {groupId} or "groupChange" to the
// troop's members (a removed member gets "groupChange" and then finds the
// troop at status 1). Private messages go to friends, or to fellow members
// of a troop that allows temporary chats.
//
// History: "getHistory" {destId, type, before, size} pages a conversation
// backwards, both sides' messages, newest first (below).
//
// Messages: "getMessages" {destId, size, currentMessageId, type, confirm}
// pages a conversation (cursor 0: the undelivered ones). Without "confirm" a
// fetched message counts as delivered; with "confirm": true only once the
// client names it in "confirmMessages" {destId, type, messageId} (it has
// stored everything up to that id), so a client that dies before storing
// what it fetched gets it again on its next connection.
//
// Every refusal is status != 0 with "messages"; nothing is changed or pushed.
//
// With LC_SERVICE_TEST_HOOKS=1 only:
//   GET  /_test/im/events?user=N   the events received from user N, in order,
//                                  secrets redacted: [{event, args}]
//   POST /_test/im/push?user=N     body {event, args}: emits it to N's socket
//   POST /_test/im/drop?user=N     closes N's connection
//   POST /_test/im/hold?user=N     N's sign-ins wait (unanswered) until
//   POST /_test/im/release?user=N  lets them go on
//   POST /_test/im/ack             body {event, user?, args, times?}: the next
//                                  `times` (1) times that event arrives (from
//                                  that user), it is acknowledged with `args`
//                                  and not handled; with {silent: true} in
//                                  place of `args` it is neither handled nor
//                                  acknowledged (an answer that never comes);
//                                  with {match: {key: value, ...}} only an
//                                  event whose payload has those values
//                                  counts; with {held: true} in place of
//                                  `args` it waits, unhandled, until
//   POST /_test/im/ack/release     body {event, user?}: the held events of
//                                  that name (from that user) are handled now
//   POST /_test/im/ack/clear       disarms every acknowledgement armed so far
//                                  and lets every held event go on
//   POST /_test/im/seedTroop       body {size, prefix, password, name}: N new
//                                  accounts and a troop of them (the first
//                                  owns it); {troopId, users: [{id, username}]}
//                                  (also the socket event "test:seedTroop")
const accounts = require('../lib/accounts');
const usersig = require('../lib/usersig');
const { messageIds: messageIdCounter, seedPending, seedHandedOut } = require('../lib/message_ids');

const MAX_TEXT = 1000;      // characters of a text message
const MAX_PAGE = 100;       // elements of one page
const MAX_IDS = 200;        // user ids of one getUserInfo
const MAX_RECORDED = 20000; // events kept per user for the test hooks
const MAX_SIGNATURE = 50;   // characters of a signature
const MAX_REMARK = 15;      // characters of a friend's remark
const MAX_TROOP_NAME = 15;  // characters of a troop name, after trimming

const REFUSED_LOGIN = { status: 1, messages: '用户名或密码错误', data: {} };
// While failures slow the account or the address down.
const SLOWED_LOGIN = { status: 1, messages: '登录尝试过于频繁，请稍后再试', data: {} };
const NOT_SIGNED_IN = { status: 1, messages: '未登录', data: {} };

// The demo accounts carry the HTTP API's keys; the IM server names them its own way.
function loginData(socket, user, token) {
  return {
    id: user.id,
    name: user.name || '',
    username: user.username || '',
    nick: user.live_user_nickname || '',
    avatar: avatarUrl(socket, user),
    sign: token,
    signature: user.live_user_signature || '',
    qcloudSign: usersig.makeUserSig(String(user.id)),
    gender: user.gender || '',
    role: user.role || '',
    inviterId: user.invite_user_id || 0,
    registerDate: user.register_dt || 0,
    roles: user.roles || [],
    medals: user.medals || [],
  };
}

// A stored avatar is a path on this service: the address the client reached
// it by, or else this service's own listening address.
function avatarUrl(socket, user, ctx) {
  const address = ctx && ctx.server && ctx.server.address();
  const own = address && address.port ? `127.0.0.1:${address.port}` : '127.0.0.1';
  const host = (socket && socket.handshake.headers.host) || own;
  const avatar = user.avatar || '';
  return avatar.startsWith('/') ? `http://${host}${avatar}` : avatar;
}

function int(value) {
  const n = Number(value);
  return Number.isInteger(n) ? n : NaN;
}

function characters(text) {
  return Array.from(text).length;
}

function register(ctx) {
  // The friend and troop demo world (data/friends_seed.js), before the seed is read.
  require('../data/friends_seed').extend(ctx.data);
  const nsp = ctx.io.of('/');
  const seed = (ctx.data && ctx.data.im) || {};
  // Signed-in IM sockets by user id, so a forced sign-in can find the older one.
  const online = new Map();
  ctx.imOnline = online;
  const recorded = new Map(); // user id -> [{event, args}]
  const hooks = process.env.LC_SERVICE_TEST_HOOKS === '1';

  const groups = (seed.friendGroups || []).map((g) => ({ id: g.id, owner: g.owner, name: g.name || '' }));
  const liveCourses = (seed.liveCourses || []).map((c) => Object.assign({ students: [] }, c));
  ctx.imLiveCourses = liveCourses;
  const friends = (seed.friends || []).map((f) => ({ user: f.user, friend: f.friend, group: f.group || 0, remark: f.remark || '' }));
  const teachers = (seed.teachers || []).slice();
  const troops = (seed.troops || []).map((t) => Object.assign({ memberVersion: 1 }, t, {
    members: (t.members || []).map((m, i) => Object.assign({ id: t.id * 1000 + i + 1, grole: 0, forbid: 0, classNick: '', status: 0 }, m)),
  }));
  ctx.imTroops = troops;
  // Only with the demo's own troops: a test that seeds its own world gets none.
  if (!hooks && troops.some((t) => t.id === 301)) addDemoClass();
  let nextTroopId = Math.max(900, ...troops.map((t) => t.id)) + 1;
  let nextMemberId = 1;
  let troopVersion = 1;

  // The demo (not the tests, which seed their own): a class of 300 that bob
  // owns, carol manages and dave is muted in, filled with classmates who
  // share dave's password.
  function addDemoClass() {
    const list = Array.isArray(ctx.data.users) ? ctx.data.users : [];
    const dave = list.find((u) => u.username === 'dave');
    if (!dave || troops.some((t) => t.id === 303)) return;
    const members = [{ userId: 10002, grole: 2 }, { userId: 10003, grole: 1 }, { userId: 10004, grole: 0, forbid: 1 }];
    for (let i = 1; members.length < 300; i++) {
      const id = 40000 + i;
      const name = `classmate${String(i).padStart(3, '0')}`;
      list.push({
        id, username: name, name: `Classmate ${i}`, live_user_nickname: name, role: 'S', gender: 'O', avatar: '',
        invite_user_id: 0, register_dt: 1483228800, live_user_signature: '', password: dave.password, verified: true,
        roles: [], medals: [],
      });
      members.push({ userId: id, grole: 0 });
    }
    troops.push({
      id: 303, name: '三百人大班', logo: '', courseId: 0, creator: 10002, autoJoin: 0, tempChat: 0, forbid: 0,
      createTime: 1546300800, memberVersion: 1,
      members: members.map((m, i) => Object.assign({ id: 303 * 1000 + i + 1, forbid: 0, classNick: '', status: 0 }, m)),
    });
  }
  const requests = (seed.requests || []).slice();
  // Ids that never go back, not even across restarts (lib/message_ids.js).
  const messageIds = ctx.messageIds || (ctx.messageIds = messageIdCounter(ctx.messageIdFile || ''));
  const messages = [];

  function user(id) {
    return accounts.byId(ctx, id);
  }

  function isOnline(id) {
    const s = online.get(id);
    return !!(s && s.connected);
  }

  function troopOf(id) {
    return troops.find((t) => t.id === id) || null;
  }

  function isMember(troop, userId) {
    return !!troop && !troop.removed && troop.members.some((m) => m.userId === userId && !m.status);
  }

  function memberOf(troop, userId) {
    return troop ? troop.members.find((m) => m.userId === userId && !m.status) || null : null;
  }

  function activeMembers(troop) {
    return troop.members.filter((m) => !m.status).map((m) => m.userId);
  }

  function areFriends(a, b) {
    return friends.some((f) => (f.user === a && f.friend === b) || (f.user === b && f.friend === a));
  }

  // Two members of one troop that allows temporary chats.
  function fellowMembers(a, b) {
    return troops.some((t) => t.tempChat && isMember(t, a) && isMember(t, b));
  }

  function friendIds(userId) {
    const ids = new Set();
    for (const f of friends) {
      if (f.user === userId) ids.add(f.friend);
      if (f.friend === userId) ids.add(f.user);
    }
    return [...ids];
  }

  function userObject(u, me, remark) {
    return {
      id: u.id,
      inviterId: u.invite_user_id || 0,
      online: isOnline(u.id) ? 1 : 0,
      gender: u.gender || '',
      nick: u.live_user_nickname || u.name || '',
      username: u.username || '',
      avatar: avatarUrl(null, u, ctx),
      signature: u.live_user_signature || '',
      remarkNick: remark || '',
      role: u.role || '',
      roles: u.roles || [],
      medals: u.medals || [],
    };
  }

  // Messages by inbox: "P:<receiver>:<sender>" or "G:<troop>", each in id
  // order, so a fetch never walks the whole store.
  const inboxes = new Map();
  // The oldest message of an inbox a user may not have had yet, per
  // "<user>|<inbox>": fetching the undelivered ones starts there.
  const lowWater = new Map();

  function inboxKey(type, rid, sid) {
    return type === 'G' ? `G:${rid}` : `P:${rid}:${sid}`;
  }

  function store(from, session, content, type) {
    const m = {
      id: messageIds.next(),
      type,
      date: Math.floor(Date.now() / 1000),
      session: { sid: from, rid: session.id, type: session.type },
      content,
      delivered: new Set(),
      fetched: new Set(), // users it was sent to on a confirming connection
    };
    messages.push(m);
    const key = inboxKey(session.type, session.id, from);
    if (!inboxes.has(key)) inboxes.set(key, []);
    inboxes.get(key).push(m);
    return m;
  }

  // Once per id file (lib/message_ids.js): after a restart on the same
  // file, the clients already hold them under the ids of the first run.
  // A seed message {from, to, type, text, date?, delivered?}: `delivered`
  // lists the users who had it already (a conversation's earlier history).
  const seedMessages = seed.messages || [];
  if (seedMessages.length > 0 && seedPending(ctx.messageIdFile || '', seedMessages)) {
    for (const m of seedMessages) {
      const type = m.type === 'G' ? 'G' : 'P';
      const stored = store(m.from, { id: m.to, type }, { text: String(m.text || '') }, 'T');
      if (m.date) stored.date = m.date;
      for (const userId of Array.isArray(m.delivered) ? m.delivered : []) stored.delivered.add(int(userId));
    }
    seedHandedOut(ctx.messageIdFile || '', seedMessages);
  }

  // The inbox of a conversation as user `me` reads it.
  function inboxOf(me, type, destId) {
    return type === 'G' ? inboxKey('G', destId) : inboxKey('P', me, destId);
  }

  // Up to `size` messages user `me` receives in a conversation (from the
  // peer to him, or another member's in the troop), oldest first: the
  // undelivered ones for cursor 0, else those above the cursor. `sent`: on
  // a confirming connection, {ids, mark}: the ids sent on it that await
  // their confirmation (not sent again), and the place in the inbox before
  // which every message was delivered, is the user's own or was sent on
  // this connection (a confirmed one is delivered, so the place only moves
  // on), where a fetch starts looking.
  function page(me, type, destId, cursor, size, sent = null) {
    const key = inboxOf(me, type, destId);
    const list = inboxes.get(key) || [];
    const mine = (m) => m.session.sid !== me;
    const out = [];
    if (cursor === 0) {
      const markKey = `${me}|${key}`;
      let i = lowWater.get(markKey) || 0;
      while (i < list.length && (list[i].delivered.has(me) || !mine(list[i]))) i++;
      lowWater.set(markKey, i);
      const skip = (m) => m.delivered.has(me) || !mine(m) || (sent && sent.ids.has(m.id));
      if (sent) {
        i = Math.max(i, sent.mark);
        while (i < list.length && skip(list[i])) i++;
        sent.mark = i;
      }
      for (; i < list.length && out.length < size; i++) {
        if (!skip(list[i])) out.push(list[i]);
      }
      return out;
    }
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid].id <= cursor) lo = mid + 1;
      else hi = mid;
    }
    for (let i = lo; i < list.length && out.length < size; i++) if (mine(list[i])) out.push(list[i]);
    return out;
  }

  function wire(m) {
    return { id: m.id, type: m.type, date: m.date, session: { sid: m.session.sid, rid: m.session.rid, type: m.session.type }, content: m.content };
  }

  function record(userId, event, args) {
    if (!hooks) return;
    const list = recorded.get(userId) || [];
    if (list.length >= MAX_RECORDED) list.shift();
    const copy = JSON.parse(JSON.stringify(args === undefined ? null : args));
    if (copy && typeof copy === 'object' && 'password' in copy) copy.password = '<redacted>';
    list.push({ event, args: copy });
    recorded.set(userId, list);
  }

  function emitTo(userId, event, ...args) {
    const s = online.get(userId);
    if (s && s.connected) s.emit(event, ...args);
  }

  function announce(userId, event) {
    for (const id of friendIds(userId)) emitTo(id, event, [userId]);
  }

  // Acknowledgements armed by a test: event -> [{user, args}].
  const armedAcks = new Map();
  // Users whose sign-ins wait (test hooks): user id -> [sign-ins to run].
  const heldLogins = new Map();
  // Events held by an armed acknowledgement: [{event, user, run}].
  const heldEvents = [];
  function releaseHeld(keep) {
    const due = [];
    for (let i = heldEvents.length - 1; i >= 0; i--) {
      if (!keep(heldEvents[i])) due.unshift(...heldEvents.splice(i, 1));
    }
    for (const h of due) h.run();
    return due.length;
  }
  function takeArmed(event, who, payload) {
    if (!hooks) return null;
    const list = armedAcks.get(event) || [];
    const matches = (a) => !a.match || (payload && typeof payload === 'object' &&
      Object.keys(a.match).every((k) => payload[k] === a.match[k]));
    const i = list.findIndex((a) => (a.user === undefined || a.user === who) && matches(a));
    if (i < 0) return null;
    const [armed] = list.splice(i, 1);
    return armed;
  }

  // N new accounts (one password, hashed once) and a troop of them.
  function seedTroop(req) {
    const size = Math.max(1, Math.min(5000, int(req.size) || 1));
    const prefix = String(req.prefix || 'member');
    const hash = accounts.hashPassword(String(req.password || 'member-password'));
    const list = Array.isArray(ctx.data.users) ? ctx.data.users : (ctx.data.users = []);
    let id = Math.max(30000, ...list.map((u) => Number(u.id) || 0)) + 1;
    const users = [];
    for (let i = 1; i <= size; i++) {
      const u = {
        id: id++, username: `${prefix}${i}`, name: `${prefix} ${i}`, live_user_nickname: `${prefix}${i}`, role: 'S',
        gender: 'O', avatar: '', invite_user_id: 0, register_dt: 0, live_user_signature: '', password: hash,
        verified: true, roles: [], medals: [],
      };
      list.push(u);
      users.push({ id: u.id, username: u.username });
    }
    const troop = {
      id: nextTroopId++, name: String(req.name || `${prefix} troop`), logo: '', courseId: 0, creator: users[0].id,
      autoJoin: 0, tempChat: 0, forbid: 0, createTime: Math.floor(Date.now() / 1000), memberVersion: 1,
      members: users.map((u, i) => ({ id: 900000 + nextMemberId++, userId: u.id, grole: i === 0 ? 2 : 0, forbid: 0, classNick: '', status: 0 })),
    };
    troops.push(troop);
    troopVersion++;
    return { troopId: troop.id, users };
  }

  nsp.on('connection', (socket) => {
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';

    // The gate: before sign-in only "login" (and the test events) pass.
    socket.use((packet, next) => {
      const [event, ...rest] = packet;
      const who = socket.data.userId;
      if (event === 'login') {
        const req = rest[0] && typeof rest[0] === 'object' ? rest[0] : {};
        const account = accounts.byName(ctx, String(req.username || ''));
        if (account) record(account.id, event, req);
        next();
        return;
      }
      if (String(event).startsWith('test:')) {
        next();
        return;
      }
      if (who === undefined) {
        const ack = rest[rest.length - 1];
        if (typeof ack === 'function') ack(NOT_SIGNED_IN);
        return;
      }
      const payload = typeof rest[rest.length - 1] === 'function' ? rest.slice(0, -1)[0] : rest[0];
      record(who, event, payload);
      const armed = takeArmed(event, who, payload);
      if (armed && armed.held) {
        heldEvents.push({ event, user: who, run: () => { if (socket.connected) next(); } });
        return;
      }
      if (armed) {
        const ack = rest[rest.length - 1];
        if (!armed.silent && typeof ack === 'function') ack(...armed.args);
        return;
      }
      next();
    });

    function on(event, handler) {
      socket.on(event, (...args) => {
        const ack = typeof args[args.length - 1] === 'function' ? args.pop() : () => {};
        const req = args[0] && typeof args[0] === 'object' ? args[0] : {};
        try {
          handler(socket.data.userId, req, ack, args);
        } catch (e) {
          ack({ status: 1, messages: String(e && e.message), data: {} });
        }
      });
    }

    socket.on('login', (args, ack) => {
      if (typeof ack !== 'function') return;
      const req = args && typeof args === 'object' ? args : {};
      const account = hooks ? accounts.byName(ctx, String(req.username || '')) : null;
      if (account && heldLogins.has(account.id)) {
        heldLogins.get(account.id).push(() => { if (socket.connected) checkLogin(req, ack); });
        return;
      }
      checkLogin(req, ack);
    });

    function checkLogin(req, ack) {
      if (req.authType !== undefined && req.authType !== 'basic') {
        ack(REFUSED_LOGIN);
        return;
      }
      // The password is checked off the event loop; the logins of one
      // socket are still answered in the order they came.
      const check = accounts.checkPassword(ctx, req.username, req.password, socket.handshake.address);
      socket.data.logins = (socket.data.logins || Promise.resolve()).then(() => check).then((result) => {
        if (!socket.connected) return;
        if (result.slowed) ack(SLOWED_LOGIN);
        else if (!result.user) ack(REFUSED_LOGIN);
        else signIn(result.user, req, ack);
      }).catch((e) => process.stderr.write(`[im] login failed: ${e && e.message}\n`));
    }

    function signIn(account, req, ack) {
      const older = online.get(account.id);
      if (older && older !== socket && older.connected) {
        if (!req.force) {
          ack({ status: 2, messages: '该账号已在别处登录', data: {} });
          return;
        }
        older.data.userId = undefined;
        older.emit('logout', { reason: 'force' });
      }
      if (socket.data.userId !== undefined && socket.data.userId !== account.id &&
          online.get(socket.data.userId) === socket) {
        online.delete(socket.data.userId);
        announce(socket.data.userId, 'offline');
      }
      // Another account on this socket signs the previous one out: its
      // session ends.
      if (socket.data.userId !== undefined && socket.data.userId !== account.id) {
        accounts.revokeToken(ctx, socket.data.token);
      }
      const token = accounts.issueToken(ctx, account.id, !!req.force);
      socket.data.userId = account.id;
      socket.data.token = token;
      const wasOnline = isOnline(account.id) && online.get(account.id) !== socket;
      online.set(account.id, socket);
      ack({ status: 0, messages: '', data: loginData(socket, account, token) });
      if (!wasOnline) announce(account.id, 'online');
    }

    socket.on('disconnect', () => {
      const id = socket.data.userId;
      if (id !== undefined && online.get(id) === socket) {
        online.delete(id);
        announce(id, 'offline');
      }
    });

    on('sendMessage', (me, req, ack) => {
      const type = String(req.type || '');
      const session = req.session && typeof req.session === 'object' ? req.session : {};
      const destId = int(session.id);
      const kind = session.type === 'G' ? 'G' : session.type === 'P' ? 'P' : '';
      const content = req.content && typeof req.content === 'object' ? req.content : {};
      let stored;
      if (type === 'T') {
        const text = content.text;
        if (typeof text !== 'string' || text === '' || characters(text) > MAX_TEXT) {
          ack({ status: 1, messages: '消息内容不能为空或超过1000字', data: {} });
          return;
        }
        stored = { text };
      } else if (type === 'I') {
        // A web address, or one without its scheme ("//host/path"), which
        // the clients fetch over http.
        if (typeof content.url !== 'string' || !/^(https?:)?\/\//.test(content.url)) {
          ack({ status: 1, messages: '图片地址无效', data: {} });
          return;
        }
        stored = { url: content.url, width: int(content.width) || 0, height: int(content.height) || 0, size: int(content.size) || 0, timestamp: int(content.timestamp) || 0 };
      } else if (type === 'C' && content.type === 'P') {
        stored = { type: 'P', timestamp: int(content.timestamp) || 0 };
      } else {
        ack({ status: 1, messages: '不支持的消息类型', data: {} });
        return;
      }
      if (kind === 'P') {
        if (!user(destId) || destId === me) {
          ack({ status: 1, messages: '用户不存在', data: {} });
          return;
        }
        if (!areFriends(me, destId) && !fellowMembers(me, destId)) {
          ack({ status: 1, messages: '对方不是你的好友', data: {} });
          return;
        }
      } else if (kind === 'G') {
        const mine = memberOf(troopOf(destId), me);
        if (!mine || !isMember(troopOf(destId), me)) {
          ack({ status: 1, messages: '不是该群成员', data: {} });
          return;
        }
        if (mine.forbid) {
          ack({ status: 1, messages: '你已被禁言', data: {} });
          return;
        }
      } else {
        ack({ status: 1, messages: '会话类型无效', data: {} });
        return;
      }
      const m = store(me, { id: destId, type: kind }, stored, type);
      ack({ status: 0, messages: '', data: { id: m.id, date: m.date } });
      if (kind === 'P') {
        emitTo(destId, 'message', { sid: me });
      } else {
        for (const member of troopOf(destId).members) {
          if (member.userId !== me && !member.status) emitTo(member.userId, 'gmessage', { sid: destId });
        }
      }
    });

    on('getMessages', (me, req, ack) => {
      const destId = int(req.destId);
      const type = req.type === 'G' ? 'G' : 'P';
      const size = Math.max(1, Math.min(MAX_PAGE, int(req.size) || 20));
      const cursor = int(req.currentMessageId) || 0;
      if (type === 'G' && !isMember(troopOf(destId), me)) {
        ack({ status: 1, messages: '不是该群成员', data: [] });
        return;
      }
      // A client that confirms what it has stored ("confirm": true) has a
      // message counted as delivered only by its "confirmMessages"; until
      // then a fetch of the undelivered ones on another connection (after a
      // restart) brings it again. Older clients: delivered once fetched.
      const confirming = req.confirm === true;
      const key = inboxOf(me, type, destId);
      const unconfirmed = socket.data.unconfirmed || (socket.data.unconfirmed = new Map());
      if (confirming && !unconfirmed.has(key)) unconfirmed.set(key, { ids: new Set(), mark: 0 });
      const sent = confirming ? unconfirmed.get(key) : null;
      const list = page(me, type, destId, cursor, size, sent);
      for (const m of list) {
        if (confirming) {
          sent.ids.add(m.id);
          m.fetched.add(me);
        } else {
          m.delivered.add(me);
        }
      }
      ack({ status: 0, messages: '', data: list.map(wire) });
    });

    // "getHistory" {destId, type "P" | "G", before, size}: the conversation
    // as both sides see it (one's own messages too), newest first, older
    // than the message id `before` (0: from the newest), at most `size`
    // (<= 100). A client whose own copy is incomplete (a damaged database
    // started afresh, writes lost) fetches it again. It changes nothing:
    // what counts as delivered stays as it is.
    on('getHistory', (me, req, ack) => {
      const destId = int(req.destId);
      const type = req.type === 'G' ? 'G' : 'P';
      const size = Math.max(1, Math.min(MAX_PAGE, int(req.size) || 20));
      const before = int(req.before) || 0;
      if (!Number.isInteger(destId) || destId <= 0) {
        ack({ status: 1, messages: '参数无效', data: [] });
        return;
      }
      if (type === 'G' && !isMember(troopOf(destId), me)) {
        ack({ status: 1, messages: '不是该群成员', data: [] });
        return;
      }
      if (type === 'P' && (!user(destId) || destId === me)) {
        ack({ status: 1, messages: '用户不存在', data: [] });
        return;
      }
      const keys = type === 'G' ? [inboxKey('G', destId)] : [inboxKey('P', me, destId), inboxKey('P', destId, me)];
      const out = [];
      for (const key of keys) {
        const list = inboxes.get(key) || [];
        // Each inbox is in id order: its newest `size` below the cursor.
        let hi = list.length;
        if (before > 0) {
          let lo = 0;
          while (lo < hi) {
            const mid = (lo + hi) >> 1;
            if (list[mid].id < before) lo = mid + 1;
            else hi = mid;
          }
        }
        for (let i = hi - 1; i >= 0 && i >= hi - size; i--) out.push(list[i]);
      }
      out.sort((a, b) => b.id - a.id);
      ack({ status: 0, messages: '', data: out.slice(0, size).map(wire) });
    });

    // "confirmMessages" {destId, type "P" | "G", messageId}: the client has
    // stored every message of the conversation up to messageId; those of
    // them it was sent (on this connection or an earlier one) count as
    // delivered to it from now on.
    on('confirmMessages', (me, req, ack) => {
      const destId = int(req.destId);
      const type = req.type === 'G' ? 'G' : 'P';
      const upTo = int(req.messageId);
      if (!Number.isInteger(destId) || !Number.isInteger(upTo) || upTo <= 0) {
        ack({ status: 1, messages: '参数无效', data: {} });
        return;
      }
      const key = inboxOf(me, type, destId);
      const sent = ((socket.data.unconfirmed && socket.data.unconfirmed.get(key)) || { ids: new Set() }).ids;
      const list = inboxes.get(key) || [];
      const markKey = `${me}|${key}`;
      for (let i = lowWater.get(markKey) || 0; i < list.length && list[i].id <= upTo; i++) {
        sent.delete(list[i].id);
        if (list[i].fetched.has(me)) list[i].delivered.add(me);
      }
      ack({ status: 0, messages: '', data: {} });
    });

    on('getUnread', (me, req, ack) => {
      const P = {};
      const G = {};
      for (const m of messages) {
        if (m.session.sid === me || m.delivered.has(me)) continue;
        if (m.session.type === 'P' && m.session.rid === me) P[m.session.sid] = (P[m.session.sid] || 0) + 1;
        if (m.session.type === 'G' && isMember(troopOf(m.session.rid), me)) G[m.session.rid] = (G[m.session.rid] || 0) + 1;
      }
      ack({ status: 0, messages: '', data: { P, G } });
    });

    on('getPendency', (me, req, ack) => {
      const size = Math.max(1, Math.min(MAX_PAGE, int(req.size) || 20));
      let list;
      if (req.type === 'response') {
        list = requests.filter((r) => r.from === me && r.action)
          .sort((a, b) => (b.responseTime || 0) - (a.responseTime || 0))
          .map((r) => Object.assign(userObject(user(r.to) || { id: r.to }, me), {
            userId: r.to, responseTime: r.responseTime || 0, action: r.action,
            remark: r.answer !== undefined ? r.answer : (r.remark || ''),
          }));
      } else {
        list = requests.filter((r) => r.to === me && !r.action)
          .sort((a, b) => (b.applyTime || 0) - (a.applyTime || 0))
          .map((r) => Object.assign(userObject(user(r.from) || { id: r.from }, me), {
            userId: r.from, applyTime: r.applyTime || 0, remark: r.remark || '',
          }));
      }
      ack({ status: 0, messages: '', data: list.slice(0, size) });
    });

    on('getFriendGroups', (me, req, ack) => {
      const list = [{ id: 0, name: '我的同学' }].concat(groups.filter((g) => g.owner === me).map((g) => ({ id: g.id, name: g.name })));
      ack({ status: 0, messages: '', data: list });
    });

    on('getFriends', (me, req, ack) => {
      const groupId = int(req.groupId) || 0;
      if (groupId !== 0 && !groups.some((g) => g.id === groupId && g.owner === me)) {
        ack({ status: 1, messages: '分组不存在', data: [] });
        return;
      }
      const list = friends.filter((f) => f.user === me && f.group === groupId)
        .map((f) => user(f.friend)).filter(Boolean)
        .map((u) => userObject(u, me, (friends.find((f) => f.user === me && f.friend === u.id) || {}).remark));
      if (groupId === 0) ack({ status: 0, messages: '', data: list });
      else ack({ status: 0, messages: '', friends: list });
    });

    on('getMyTeachers', (me, req, ack) => {
      const list = teachers.filter((t) => t.user === me).map((t) => user(t.teacher)).filter(Boolean).map((u) => userObject(u, me));
      ack({ status: 0, messages: '', data: list });
    });

    on('getClassTeacher', (me, req, ack) => {
      const inviter = user((user(me) || {}).invite_user_id);
      ack({ status: 0, messages: '', data: inviter ? userObject(inviter, me) : {} });
    });

    on('getUserInfo', (me, req, ack, args) => {
      const ids = Array.isArray(args[0]) ? args[0].slice(0, MAX_IDS) : [];
      const list = ids.map((id) => user(int(id))).filter(Boolean).map((u) => userObject(u, me));
      ack({ status: 0, messages: '', data: list });
    });

    on('getGroup', (me, req, ack) => {
      // Every troop the user has (had) an entry in: one left or removed
      // comes at status 1, so the client drops it.
      const list = troops.filter((t) => t.members.some((m) => m.userId === me)).map((t) => ({
        id: t.id, autoJoin: t.autoJoin || 0, courseId: t.courseId || 0, createTime: t.createTime || 0,
        creator: t.creator || 0, forbid: t.forbid || 0, status: isMember(t, me) ? 0 : 1, tempChat: t.tempChat || 0,
        logo: t.logo || '', name: t.name || '',
      }));
      ack({ status: 0, messages: '', data: { version: String(troopVersion), groups: list } });
    });

    on('getGroupMember', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      if (!isMember(troop, me)) {
        ack({ status: 1, messages: '不是该群成员', data: {} });
        return;
      }
      const size = Math.max(1, Math.min(200, int(req.size) || 200));
      const page = Math.max(1, int(req.page) || 1);
      const local = parseInt(String(req.version || '0'), 10) || 0;
      const members = troop.members.slice((page - 1) * size, page * size).map((m) => {
        const u = user(m.userId) || { id: m.userId };
        return {
          groupId: troop.id, userId: m.userId, id: m.id, forbid: m.forbid || 0, grole: m.grole || 0, status: m.status || 0,
          createTime: m.createTime || troop.createTime || 0, online: isOnline(m.userId) ? 1 : 0, avatar: avatarUrl(null, u, ctx),
          nick: u.live_user_nickname || u.name || '', username: u.username || '', gender: u.gender || '',
          classNick: m.classNick || '', medals: u.medals || [],
        };
      });
      ack({ status: 0, messages: '', data: { version: `${local}.${troop.memberVersion}`, members } });
    });

    on('getOnline', (me, req, ack) => {
      const ids = new Set();
      for (const t of troops) {
        if (!isMember(t, me)) continue;
        for (const m of t.members) if (m.userId !== me && isOnline(m.userId)) ids.add(m.userId);
      }
      ack({ status: 0, messages: '', data: [...ids].map((uid) => ({ uid })) });
    });

    // --- friends

    function refuse(ack, messages) {
      ack({ status: 1, messages, data: {} });
    }

    on('applyAddFriend', (me, req, ack) => {
      const to = int(req.toUser);
      const remark = typeof req.remark === 'string' ? req.remark : '';
      if (!user(to) || to === me) return refuse(ack, '用户不存在');
      if (areFriends(me, to)) return refuse(ack, '已经是好友');
      if (characters(remark) > MAX_TEXT) return refuse(ack, '附言太长');
      for (let i = requests.length - 1; i >= 0; i--) {
        if (requests[i].from === me && requests[i].to === to && !requests[i].action) requests.splice(i, 1);
      }
      requests.push({ from: me, to, remark, applyTime: Math.floor(Date.now() / 1000) });
      ack({ status: 0, messages: '', data: {} });
      emitTo(to, 'applyAddFriend', { userId: me });
    });

    on('responseApplyAddFriend', (me, req, ack) => {
      const from = int(req.toUser);
      const action = req.action;
      if (!['Deny', 'Agree', 'AgreeAndAdd'].includes(action)) return refuse(ack, '无效的操作');
      const open = requests.find((r) => r.from === from && r.to === me && !r.action);
      if (!open) return refuse(ack, '没有该好友请求');
      const remark = typeof req.remark === 'string' ? req.remark : '';
      const remarkNick = typeof req.remark_nick === 'string' ? req.remark_nick : '';
      if (characters(remark) > MAX_TEXT || characters(remarkNick) > 100) return refuse(ack, '附言太长');
      open.action = action;
      open.answer = remark;
      open.responseTime = Math.floor(Date.now() / 1000);
      if (action !== 'Deny' && !areFriends(me, from)) {
        friends.push({ user: me, friend: from, group: 0, remark: remarkNick });
        friends.push({ user: from, friend: me, group: 0, remark: '' });
      }
      ack({ status: 0, messages: '', data: {} });
      emitTo(from, 'responseAddFriend', { userId: me });
    });

    on('removeFriend', (me, req, ack) => {
      const other = int(req.friendId);
      if (!areFriends(me, other)) return refuse(ack, '对方不是你的好友');
      for (let i = friends.length - 1; i >= 0; i--) {
        const f = friends[i];
        if ((f.user === me && f.friend === other) || (f.user === other && f.friend === me)) friends.splice(i, 1);
      }
      ack({ status: 0, messages: '', data: {} });
      emitTo(other, 'removeFriend', { userId: me });
    });

    on('updateFriend', (me, req, ack) => {
      const other = int(req.friendId);
      const link = friends.find((f) => f.user === me && f.friend === other);
      if (!link) return refuse(ack, '对方不是你的好友');
      const remark = typeof req.remarkNick === 'string' ? req.remarkNick : '';
      if (characters(remark) > MAX_REMARK) return refuse(ack, '备注太长');
      let group = link.group;
      if (req.groupId !== undefined) {
        group = int(req.groupId) || 0;
        if (group !== 0 && !groups.some((g) => g.id === group && g.owner === me)) return refuse(ack, '分组不存在');
      }
      link.remark = remark;
      link.group = group;
      ack({ status: 0, messages: '', data: {} });
    });

    on('updateProfile', (me, req, ack) => {
      if (typeof req.signature !== 'string' || characters(req.signature) > MAX_SIGNATURE) return refuse(ack, '签名无效');
      const u = user(me);
      u.live_user_signature = req.signature;
      ack({ status: 0, messages: '', data: {} });
    });

    // --- troops

    function bump(troop) {
      troop.memberVersion = (troop.memberVersion || 1) + 1;
    }

    function pushToMembers(troop, event, except) {
      for (const id of activeMembers(troop)) if (id !== except) emitTo(id, event, { groupId: troop.id });
    }

    function canManage(troop, me) {
      const mine = memberOf(troop, me);
      return !!mine && isMember(troop, me) && (mine.grole === 2 || mine.grole === 1);
    }

    on('addGroup', (me, req, ack) => {
      const name = typeof req.name === 'string' ? req.name.trim() : '';
      if (!name || characters(name) > 15) return refuse(ack, '群名称无效');
      // A troop of a live course is made by that course's teacher only (a
      // troop without a course, id 0, by anyone).
      const courseId = int(req.liveCourseId) || 0;
      if (courseId !== 0) {
        const course = liveCourses.find((c) => c.id === courseId);
        if (!course) return refuse(ack, '课程不存在');
        if (course.userId !== me) return refuse(ack, '只有该课程的老师可以创建群');
      }
      const troop = {
        id: nextTroopId++, name, logo: '', courseId: int(req.liveCourseId) || 0, creator: me,
        autoJoin: int(req.autoJoin) || 0, tempChat: 0, forbid: 0, createTime: Math.floor(Date.now() / 1000),
        memberVersion: 1, members: [{ id: 900000 + nextMemberId++, userId: me, grole: 2, forbid: 0, classNick: '', status: 0 }],
      };
      troops.push(troop);
      troopVersion++;
      ack({ status: 0, messages: '', data: { groupId: troop.id } });
    });

    on('removeGroup', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      const mine = memberOf(troop, me);
      if (!isMember(troop, me) || !mine || mine.grole !== 2) return refuse(ack, '只有群主可以解散群');
      const members = activeMembers(troop);
      troop.removed = true;
      troopVersion++;
      ack({ status: 0, messages: '', data: {} });
      for (const id of members) if (id !== me) emitTo(id, 'groupChange', { groupId: troop.id });
    });

    on('addGroupMember', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      if (!canManage(troop, me)) return refuse(ack, '没有权限');
      const uids = Array.isArray(req.uids) ? req.uids.slice(0, 1000).map(int) : [];
      const added = [];
      for (const uid of uids) {
        if (!user(uid) || isMember(troop, uid) || added.includes(uid)) continue;
        const old = troop.members.find((m) => m.userId === uid);
        if (old) Object.assign(old, { status: 0, grole: 0, forbid: 0 });
        else troop.members.push({ id: 900000 + nextMemberId++, userId: uid, grole: 0, forbid: 0, classNick: '', status: 0 });
        added.push(uid);
      }
      if (!added.length) return refuse(ack, '没有可添加的成员');
      bump(troop);
      troopVersion++;
      ack({ status: 0, messages: '', data: {} });
      pushToMembers(troop, 'memberChange', me);
    });

    on('removeGroupMember', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      if (!canManage(troop, me)) return refuse(ack, '没有权限');
      const target = troop.members.find((m) => m.id === int(req.memberId) && !m.status);
      const mine = memberOf(troop, me);
      if (!target) return refuse(ack, '成员不存在');
      if (target.grole === 2 || (target.grole === 1 && mine.grole !== 2)) return refuse(ack, '没有权限');
      target.status = 1;
      bump(troop);
      troopVersion++;
      ack({ status: 0, messages: '', data: {} });
      pushToMembers(troop, 'memberChange', me);
      emitTo(target.userId, 'groupChange', { groupId: troop.id });
    });

    on('updateGroup', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      if (!canManage(troop, me)) return refuse(ack, '没有权限');
      if (req.name !== undefined &&
          (typeof req.name !== 'string' || !req.name.trim() || characters(req.name.trim()) > MAX_TROOP_NAME)) {
        return refuse(ack, '群名称无效');
      }
      // A logo is only ever an address the picture upload handed out.
      if (req.logo !== undefined && (typeof req.logo !== 'string' || !(ctx.issuedUploads || new Set()).has(req.logo))) {
        return refuse(ack, '群头像地址无效');
      }
      // A logo is a picture this service's upload handed out, nothing else.
      if (req.logo !== undefined && !(ctx.issuedUploads && ctx.issuedUploads.has(req.logo))) {
        return refuse(ack, '群头像地址无效');
      }
      if (req.name !== undefined) troop.name = req.name.trim();
      if (req.logo !== undefined) troop.logo = req.logo;
      if (req.autoJoin !== undefined) troop.autoJoin = int(req.autoJoin) || 0;
      if (req.tempChat !== undefined) troop.tempChat = int(req.tempChat) || 0;
      troopVersion++;
      ack({ status: 0, messages: '', data: {} });
      pushToMembers(troop, 'groupChange', me);
    });

    on('updateGroupMember', (me, req, ack) => {
      const troop = troopOf(int(req.groupId));
      if (!canManage(troop, me)) return refuse(ack, '没有权限');
      const mine = memberOf(troop, me);
      const target = troop.members.find((m) => m.id === int(req.memberId) && !m.status);
      if (!target) return refuse(ack, '成员不存在');
      if (req.role !== undefined && mine.grole !== 2) return refuse(ack, '只有群主可以设置管理员');
      if (req.role !== undefined && ![0, 1].includes(int(req.role))) return refuse(ack, '无效的角色');
      if (target.grole === 2 && (req.forbid !== undefined || req.role !== undefined)) return refuse(ack, '没有权限');
      // As the member menu offers it: owners and managers are never muted,
      // and a muted member's role is not changed.
      if (req.forbid !== undefined && target.grole !== 0) return refuse(ack, '没有权限');
      if (req.role !== undefined && target.forbid) return refuse(ack, '没有权限');
      if (req.classNick !== undefined && (typeof req.classNick !== 'string' || characters(req.classNick) > 50)) {
        return refuse(ack, '群名片无效');
      }
      if (req.classNick !== undefined) target.classNick = req.classNick;
      if (req.forbid !== undefined) target.forbid = int(req.forbid) ? 1 : 0;
      if (req.role !== undefined) target.grole = int(req.role);
      bump(troop);
      ack({ status: 0, messages: '', data: {} });
      pushToMembers(troop, 'memberChange', me);
    });

    if (hooks) {
      socket.on('test:seedTroop', (req, ack) => {
        const out = seedTroop(req && typeof req === 'object' ? req : {});
        if (typeof ack === 'function') ack(out);
      });
    }
  });

  if (!hooks) return;
  const target = (url) => int(url.searchParams.get('user'));
  ctx.route('GET', '/_test/im/events', (req, res, body, url) => {
    ctx.json(res, 200, recorded.get(target(url)) || []);
  });
  ctx.route('POST', '/_test/im/push', (req, res, body, url) => {
    let r = {};
    try { r = JSON.parse(body.toString('utf8') || '{}'); } catch (e) { r = {}; }
    const s = online.get(target(url));
    if (s && s.connected) s.emit(String(r.event || 'push'), ...(Array.isArray(r.args) ? r.args : []));
    ctx.json(res, 200, { pushed: !!(s && s.connected) });
  });
  const jsonBody = (body) => {
    try { return JSON.parse(body.toString('utf8') || '{}'); } catch (e) { return {}; }
  };
  ctx.route('POST', '/_test/im/ack', (req, res, body) => {
    const r = jsonBody(body);
    const silent = r.silent === true;
    const held = r.held === true;
    if (typeof r.event !== 'string' || (!silent && !held && !Array.isArray(r.args))) {
      ctx.json(res, 400, { armed: false });
      return;
    }
    if (!armedAcks.has(r.event)) armedAcks.set(r.event, []);
    const times = Math.max(1, Math.min(10000, int(r.times) || 1));
    for (let i = 0; i < times; i++) {
      armedAcks.get(r.event).push({
        user: r.user === undefined ? undefined : int(r.user), args: silent || held ? [] : r.args, silent, held,
        match: r.match && typeof r.match === 'object' && !Array.isArray(r.match) ? r.match : undefined,
      });
    }
    ctx.json(res, 200, { armed: true });
  });
  ctx.route('POST', '/_test/im/ack/release', (req, res, body) => {
    const r = jsonBody(body);
    const user = r.user === undefined ? undefined : int(r.user);
    const released = releaseHeld((h) => h.event !== r.event || (user !== undefined && h.user !== user));
    ctx.json(res, 200, { released });
  });
  ctx.route('POST', '/_test/im/ack/clear', (req, res) => {
    armedAcks.clear();
    releaseHeld(() => false);
    ctx.json(res, 200, { cleared: true });
  });
  ctx.route('POST', '/_test/im/seedTroop', (req, res, body) => {
    ctx.json(res, 200, seedTroop(jsonBody(body)));
  });
  ctx.route('POST', '/_test/im/hold', (req, res, body, url) => {
    if (!heldLogins.has(target(url))) heldLogins.set(target(url), []);
    ctx.json(res, 200, { held: true });
  });
  ctx.route('POST', '/_test/im/release', (req, res, body, url) => {
    const waiting = heldLogins.get(target(url)) || [];
    heldLogins.delete(target(url));
    for (const run of waiting) run();
    ctx.json(res, 200, { released: waiting.length });
  });
  ctx.route('POST', '/_test/im/drop', (req, res, body, url) => {
    const s = online.get(target(url));
    if (s) s.conn.close();
    ctx.json(res, 200, { dropped: !!s });
  });
}

module.exports = { register };
