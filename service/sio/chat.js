'use strict';
// The live chat server's socket.io side: namespace "chat". The client comes
// with the query "room_id" and the headers "user-agent" and "cookie"; it
// emits "login" when the namespace opens and gets "logined" with its own
// entry and the room's hand-up mode, then asks "get online users" and gets
// "online". Leaving the room gives the others "offline". The room's message,
// control and reward events are added by later subsystems.

function cookieValue(cookie, name) {
  for (const part of String(cookie || '').split(';')) {
    const eq = part.indexOf('=');
    if (eq > 0 && part.slice(0, eq).trim() === name) return decodeURIComponent(part.slice(eq + 1).trim());
  }
  return '';
}

// Who is behind the cookie: the HTTP session token ("__ynkn__", handed out
// by the session row into ctx.sessions) or, for tests, "uid" naming a demo
// account; anybody else is a guest.
function userOf(ctx, cookie) {
  const users = Array.isArray(ctx.data.users) ? ctx.data.users : [];
  const token = cookieValue(cookie, '__ynkn__');
  let uid = token && ctx.sessions instanceof Map ? ctx.sessions.get(token) : undefined;
  if (uid === undefined) uid = Number(cookieValue(cookie, 'uid'));
  return users.find((u) => u && String(u.id) === String(uid)) || { id: 0, username: 'guest', name: 'guest' };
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
