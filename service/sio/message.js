'use strict';
// The message server's socket.io side: namespace "message", the global
// channel of popups ("message") and treasure notices ("global_message"). The
// client only listens. A connection needs a valid session cookie; without
// one the namespace refuses it (with the test hooks, a handshake without any
// cookie is let in for the socket.io library's tests, and hears nothing).
//
// ctx.pushGlobal(event, payload) sends to every signed-in connection,
// ctx.pushCourseLive(course, req) announces a course going live to the
// users who may attend it.
//
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/message/push {event, payload, user?}  any payload (null and
//        wrong kinds included) on "message" or "global_message", to one user
//        or to everybody; answers {sent: <connections>}
//   POST /_test/message/course-start {course_id}       the course goes live
//   GET  /_test/message/connections                    {<user id>: <count>}
const accounts = require('../lib/accounts');
const hooks = require('../http/lib/testhooks');
const live = require('../http/lib/live');

function register(ctx) {
  const nsp = ctx.io.of('/message');

  nsp.use((socket, next) => {
    const user = accounts.userOfCookie(ctx, socket.handshake.headers.cookie);
    if (!user) {
      // The socket.io library's own tests use this namespace without any
      // cookie: with the test hooks such a connection is let in, but it
      // belongs to nobody and no notice reaches it. A cookie that names no
      // session is always refused.
      if (hooks.enabled() && !socket.handshake.headers.cookie) {
        socket.data.user = null;
        next();
        return;
      }
      next(new Error('unauthorized'));
      return;
    }
    socket.data.user = user;
    next();
  });

  // The signed-in connections.
  const sockets = () => [...nsp.sockets.values()].filter((s) => s.data.user);
  const toUser = (userId, event, payload) => {
    let sent = 0;
    for (const s of sockets()) {
      if (s.data.user && String(s.data.user.id) === String(userId)) {
        s.emit(event, payload);
        sent += 1;
      }
    }
    return sent;
  };

  ctx.pushGlobal = (event, payload) => {
    const all = sockets();
    for (const s of all) s.emit(event, payload);
    return all.length;
  };

  ctx.pushCourseLive = (course, req) => {
    const teacher = accounts.byId(ctx, course.teacher_id) || {};
    const payload = {
      type: 'live',
      url: `/live/course/view?id=${course.id}`,
      channelId: course.id,
      courseName: course.name || '',
      subject: `${teacher.name || teacher.username || ''}开始直播了`,
      summary: course.summary || '',
      imageUrl: req ? hooks.absolute(req, `/img/pic/course-${course.id}.png`) : '',
      force: 0,
    };
    let sent = 0;
    for (const s of sockets()) {
      if (s.data.user && live.mayAttend(course, s.data.user.id)) {
        s.emit('message', payload);
        sent += 1;
      }
    }
    return sent;
  };

  nsp.on('connection', (socket) => {
    socket.data.userAgent = socket.handshake.headers['user-agent'] || '';
  });

  if (!hooks.enabled()) return;

  const readJson = (body) => {
    try { return JSON.parse(body.toString('utf8')); } catch (e) { return undefined; }
  };
  ctx.route('POST', '/_test/message/push', (req, res, body) => {
    const r = readJson(body);
    if (!r || typeof r !== 'object' || (r.event !== 'message' && r.event !== 'global_message')) {
      ctx.json(res, 400, { sent: 0 });
      return;
    }
    const payload = r.payload === undefined ? null : r.payload;
    const sent = r.user === undefined ? ctx.pushGlobal(r.event, payload) : toUser(r.user, r.event, payload);
    ctx.json(res, 200, { sent });
  });
  ctx.route('POST', '/_test/message/course-start', (req, res, body) => {
    const r = readJson(body) || {};
    const course = live.courseById(ctx, r.course_id);
    if (!course) {
      ctx.json(res, 404, { sent: 0 });
      return;
    }
    ctx.json(res, 200, { sent: ctx.pushCourseLive(course, req) });
  });
  ctx.route('GET', '/_test/message/connections', (req, res) => {
    const counts = {};
    for (const s of sockets()) {
      const id = String(s.data.user.id);  // signed-in ones only
      counts[id] = (counts[id] || 0) + 1;
    }
    ctx.json(res, 200, counts);
  });
}

module.exports = { register };
