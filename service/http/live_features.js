'use strict';
// The live room's feature rows the room's chat does not ask (those are
// live_chat.js's). Session cookie required: HTTP 401 with the row's envelope
// without it, {status 401, message} and for the info style also "info" in
// Base64; a user parameter must name the session's user. Each row answers in
// its own style, as the client reads it:
//   GET  /v2/user/fetch-fan-medal          (row 8)  {status 200, message, data [
//        {fan_medal, level, value, medal_id, teacher_name, selected, user_id}]}
//   POST /v2/user/set-fan-medal            (row 9)  medal_id (an own medal or 0),
//        userId: {status 200, message}; row 8 then shows the choice
//   GET  /v2/default/front-cover           (row 15) no envelope: [{image_url,
//        title, link}], the pictures on the picture routes
//   GET  /v2/live/set-course-rtmp          (row 16) plain text "true" to a teacher or an
//        assistant (of the course "id" or "course_id" when named), else HTTP 403
//   GET  /v2/member/get-user-rbac          (row 18) {data {identify [role codes]}}
//   POST /v2/new-live/get-teacher-flowers  (row 29) teacher_id: {status 0, info <total>}
//        (the seeded flowers and those the chat's row 22 gave since)
//   POST /v2/feedback/entrance             (row 31) plain text "true"
// Refusals of the info style carry their text as Base64 of UTF-8.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

function b64(text) {
  return Buffer.from(String(text), 'utf8').toString('base64');
}

function plain(res, text, type) {
  const body = Buffer.isBuffer(text) ? text : Buffer.from(String(text), 'utf8');
  res.writeHead(200, { 'Content-Type': type || 'text/plain; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

// State that changes while the service runs.
function state(ctx) {
  if (!ctx.featureState) {
    ctx.featureState = {
      wornMedal: new Map(),    // user id -> medal id (0: none)
      flowers: new Map(),      // teacher id -> flowers given since the start
    };
  }
  return ctx.featureState;
}

// A user parameter present under any of its names must be the caller.
function foreignUser(form, me) {
  for (const key of ['userId', 'uid', 'user_id']) {
    if (form.has(key) && String(form.get(key)) !== String(me.id)) return true;
  }
  return false;
}

function ownMedals(ctx, me) {
  const all = Array.isArray(ctx.data.fanMedals) ? ctx.data.fanMedals : [];
  return all.filter((m) => m && String(m.user_id) === String(me.id));
}

function wornMedal(ctx, me) {
  const st = state(ctx);
  if (st.wornMedal.has(String(me.id))) return st.wornMedal.get(String(me.id));
  const seeded = ownMedals(ctx, me).find((m) => m.selected);
  return seeded ? seeded.medal_id : 0;
}

function teacherFlowers(ctx, teacherId) {
  const st = state(ctx);
  const seeded = ((ctx.data.teacherFlowers || {})[String(teacherId)]) || 0;
  return seeded + (st.flowers.get(String(teacherId)) || 0);
}

function register(ctx) {
  hooks.install(ctx);
  // The room chat shows the medal a user wears and counts the flowers its
  // row 22 gives.
  ctx.wornFanMedal = (uid) => {
    const id = wornMedal(ctx, { id: uid });
    return id ? ownMedals(ctx, { id: uid }).find((m) => String(m.medal_id) === String(id)) || null : null;
  };
  ctx.addTeacherFlower = (teacherId) => {
    const st = state(ctx);
    st.flowers.set(String(teacherId), (st.flowers.get(String(teacherId)) || 0) + 1);
  };
  // Every row refuses another user's parameter the same way, in its style.
  const row = (method, path, style, handler) => {
    ctx.route(method, path, hooks.withFaults(ctx, (req, res, body, url) => {
      const me = accounts.userOfCookie(ctx, req.headers.cookie);
      if (!me) {
        // The row's own envelope, so that its reader keeps the text.
        const why = '请先登录';
        if (style === 'info') return ctx.json(res, 401, { status: 401, message: why, info: b64(why) });
        return ctx.json(res, 401, { status: 401, message: why, data: {} });
      }
      const form = live.params(body, url);
      if (foreignUser(form, me)) {
        const why = '只能操作自己的账号';
        if (style === 'info') return ctx.json(res, 200, { status: 403, info: b64(why) });
        if (style === 'result') return ctx.json(res, 200, { status: 403, message: why });
        return ctx.json(res, 200, { status: 403, message: why, data: false });
      }
      return handler(req, res, form, me, url);
    }));
  };

  row('GET', '/v2/user/fetch-fan-medal', 'status', (req, res, form, me) => {
    const worn = wornMedal(ctx, me);
    const data = ownMedals(ctx, me).map((m) => ({
      fan_medal: m.fan_medal,
      level: m.level,
      value: m.value,
      medal_id: m.medal_id,
      teacher_name: live.userName(ctx, m.teacher_id),
      selected: String(m.medal_id) === String(worn) ? 1 : 0,
      user_id: me.id,
    }));
    ctx.json(res, 200, { status: 200, message: '', data });
  });

  row('POST', '/v2/user/set-fan-medal', 'status', (req, res, form, me) => {
    const id = live.intParam(form, 'medal_id');
    if (id === null) return ctx.json(res, 200, { status: 400, message: '勋章参数错误' });
    if (id !== 0 && !ownMedals(ctx, me).some((m) => String(m.medal_id) === String(id))) {
      return ctx.json(res, 200, { status: 403, message: '这不是您的勋章' });
    }
    state(ctx).wornMedal.set(String(me.id), id);
    return ctx.json(res, 200, { status: 200, message: '' });
  });

  row('GET', '/v2/default/front-cover', 'plain', (req, res) => {
    const ads = Array.isArray(ctx.data.ads) ? ctx.data.ads : [];
    ctx.json(res, 200, ads.map((a) => ({
      image_url: hooks.absolute(req, a.image_url || ''),
      title: a.title || '',
      link: a.link || '',
    })));
  });

  // Setting a course's stream address is the teaching side's: the teacher
  // or an assistant of a course (of the course named by "id" or
  // "course_id", when one is). Anybody else gets HTTP 403.
  row('GET', '/v2/live/set-course-rtmp', 'plain', (req, res, form, me) => {
    const named = form.get('course_id') || form.get('id');
    const rooms = named ? [live.courseById(ctx, named)].filter(Boolean) : live.courses(ctx);
    if (!rooms.some((c) => live.isTeacher(c, me.id))) {
      return ctx.json(res, 403, { status: 403, message: '没有权限' });
    }
    return plain(res, 'true');
  });
  row('POST', '/v2/feedback/entrance', 'plain', (req, res) => plain(res, 'true'));

  row('GET', '/v2/member/get-user-rbac', 'plain', (req, res, form, me) => {
    const user = accounts.byId(ctx, me.id) || {};
    const roles = [String(user.role || 'S').toLowerCase()];
    if (live.courses(ctx).some((c) => live.isTeacher(c, me.id))) roles.push('teacher');
    ctx.json(res, 200, { data: { identify: roles } });
  });

  row('POST', '/v2/new-live/get-teacher-flowers', 'info', (req, res, form) => {
    const teacher = live.intParam(form, 'teacher_id');
    if (teacher === null) return ctx.json(res, 200, { status: 1, info: b64('老师参数错误') });
    return ctx.json(res, 200, { status: 0, info: teacherFlowers(ctx, teacher) });
  });
}

module.exports = { register };
