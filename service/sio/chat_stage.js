'use strict';
// The class-wide commands of the live room's stage on the "chat" namespace:
// "duang" {type, ...} is relayed to the others in the room only when the
// sender is the room's teacher or one of its assistants; anybody else's is
// logged and dropped, as is a shape the client never sends. The eight
// shapes ("dismiss" is chat.js's own event):
//   {type "duang", count, duration}  the class number, integers 0 to 100
//   {type "reply", content}          a quick reply, 1 to 1,000 characters
//   {type "send flower" | "redpacket" | "goldmic" | "emoticon"}
// What is relayed goes out rebuilt from the checked fields only.
//
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only), HTTP:
//   GET    /_test/chat/duang   the commands relayed so far [{room, from, args}]
//   DELETE /_test/chat/duang   forget them
const live = require('../http/lib/live');

const MAX_REPLY = 1000;
const MAX_KEPT = 1000;
const PLAIN = new Set(['send flower', 'redpacket', 'goldmic', 'emoticon']);

function hooksOn() {
  return process.env.LC_SERVICE_TEST_HOOKS === '1';
}

function log(...args) {
  process.stderr.write(`[chat] ${args.join(' ')}\n`);
}

// The teacher or an assistant: the room information's two lists.
function isManager(course, user) {
  return live.isTeacher(course, user.id);
}

const classNumber = (v) => Number.isInteger(v) && v >= 0 && v <= 100;

// The command as relayed, or null for a shape the room does not know.
function checked(m) {
  if (!m || typeof m !== 'object' || typeof m.type !== 'string') return null;
  if (m.type === 'duang') {
    if (!classNumber(m.count)) return null;
    const duration = m.duration === undefined ? m.count : m.duration;
    if (!classNumber(duration)) return null;
    return { type: 'duang', count: m.count, duration };
  }
  if (m.type === 'reply') {
    if (typeof m.content !== 'string' || m.content.length === 0 || m.content.length > MAX_REPLY) return null;
    return { type: 'reply', content: m.content };
  }
  if (PLAIN.has(m.type)) return { type: m.type };
  return null;
}

function register(ctx) {
  const relayed = [];
  const nsp = ctx.io.of('/chat');
  nsp.on('connection', (socket) => {
    if (socket.data.bystander || !socket.data.user) return;
    const { roomId, course, user } = socket.data;
    socket.on('duang', (m) => {
      if (!isManager(course, user)) {
        log('refused duang from', user.id, ': not allowed');
        return;
      }
      const command = checked(m);
      if (!command) {
        log('refused duang from', user.id, ': wrong shape');
        return;
      }
      if (relayed.length < MAX_KEPT) relayed.push({ room: roomId, from: user.id, args: [command] });
      socket.to(roomId).emit('duang', command);
    });
  });

  if (!hooksOn()) return;
  ctx.route('GET', '/_test/chat/duang', (req, res) => ctx.json(res, 200, relayed));
  ctx.route('DELETE', '/_test/chat/duang', (req, res) => {
    relayed.length = 0;
    ctx.json(res, 200, { ok: true });
  });
}

module.exports = { register, checked };
