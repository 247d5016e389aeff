'use strict';
// The live chat server's socket.io side: namespace "chat". The client comes
// with the query "room_id" and the headers "user-agent" and "cookie"; it
// emits "login" when the namespace opens and gets "logined" with its own
// entry and the room's hand-up mode, then asks "get online users" and gets
// "online". Leaving the room gives the others "offline". The room's message,
// control and reward events are added by later subsystems.
const accounts = require('../lib/accounts');

const GUEST = Object.freeze({ id: 0, username: 'guest', name: 'guest' });

// Who is behind the cookie: the session token ("__ynkn__", handed out by a
// sign-in) or, only with the test hooks, "uid" naming a demo account;
// anybody else is a guest.
function userOf(ctx, cookie) {
  const user = accounts.userOfCookie(ctx, cookie);
  if (user) return user;
  if (process.env.LC_SERVICE_TEST_HOOKS === '1') {
    const uid = accounts.cookieValue(cookie, 'uid');
    if (uid) return accounts.byId(ctx, uid) || GUEST;
  }
  return GUEST;
}

function roomOf(ctx, roomId) {
  const rooms = Array.isArray(ctx.data.rooms) ? ctx.data.rooms : [];
  return rooms.find((r) => r && String(r.roomId !== undefined ? r.roomId : r.id) === roomId) || {};
}

function entryOf(user) {
  return {
    id: user.id,
    username: user.username || '',
    nickname: user.live_user_nickname || user.nickname || user.name || '',
    avatar: user.avatar || '',
    role: user.role || '',
    roles: user.roles || [],
    admin: !!user.admin,
    assistant: !!user.assistant,
    handsUp: false,
    speaking: false,
    forbid: false,
    control: false,
  };
}

function register(ctx) {
  const nsp = ctx.io.of('/chat');
  ctx.chat = nsp;

  nsp.on('connection', (socket) => {
    const roomId = String(socket.handshake.query.room_id || '');
    socket.data.roomId = roomId;
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';
    socket.data.user = userOf(ctx, socket.handshake.headers.cookie);
    if (roomId) socket.join(roomId);

    socket.on('login', () => {
      socket.data.loggedIn = true;
      const room = roomOf(ctx, roomId);
      socket.emit('logined', [entryOf(socket.data.user)], { allowHandsUp: !!room.allowHandsUp });
      socket.to(roomId).emit('online', [entryOf(socket.data.user)]);
    });

    socket.on('get online users', async () => {
      if (!roomId) {
        socket.emit('online', []);
        return;
      }
      const sockets = await nsp.in(roomId).fetchSockets();
      const seen = new Set();
      const list = [];
      for (const s of sockets) {
        if (!s.data.loggedIn || seen.has(s.data.user.id)) continue;
        seen.add(s.data.user.id);
        list.push(entryOf(s.data.user));
      }
      socket.emit('online', list);
    });

    socket.on('disconnect', () => {
      if (roomId && socket.data.loggedIn) socket.to(roomId).emit('offline', [entryOf(socket.data.user)]);
    });
  });
}

module.exports = { register };
