'use strict';
// The live room's feature rows (session cookie required: HTTP 401 with the
// row's envelope without it, {status 401, message} and for the info style
// also "info" in Base64; a user parameter must name the session's user). Each
// row answers in its own style, as the client reads it:
//   GET  /v2/user/fetch-fan-medal          (row 8)  {status 200, message, data [
//        {fan_medal, level, value, medal_id, teacher_name, selected, user_id}]}
//   POST /v2/user/set-fan-medal            (row 9)  medal_id (an own medal or 0),
//        userId: {status 200, message}; row 8 then shows the choice
//   GET  /v2/default/front-cover           (row 15) no envelope: [{image_url,
//        title, link}], the pictures on the picture routes
//   GET  /v2/live/set-course-rtmp          (row 16) plain text "true"
//   GET  /v2/member/get-user-rbac          (row 18) {data {identify [role codes]}}
//   GET  /v2/exp/user-exchange-gift-score  (row 20) {status 0, message, data
//        {per_gift_score, available_score}}
//   POST /v2/new-live/send-flowers         (row 22) live_course_id: one flower
//        per interval: {result 1, flowers} or {result 0, time <seconds left>}
//   POST /v2/exp/live-exchange             (row 23) gift_type, count: spends
//        score: {status 0, data {more {available_score}}}, refused when short
//   GET  /poll/instance-list               (row 24) live_course_id: {status 200,
//        data {_items [{id, is_on_poll, select_type, status, title}]}}
//   GET  /poll/instance-last-poll          (row 25) live_course_id: {status 200,
//        data {poll_id, is_on_poll, user_has_poll, title, remain_time}}
//   GET  /v2/order/reward-qrcode           (row 26) the bytes of a PNG
//   GET  /v2/order/reward-alipay-qrcode    (row 27) Base64 text
//   POST /v2/new-live/get-teacher-flowers  (row 29) teacher_id: {status 0, info <total>}
//   POST /v2/new-live/review               (row 30) live_course_id, score 1-5,
//        content: one review per student: {status 0} or {status 1, info <Base64>}
//   POST /v2/new-live/live-notice          (row 32) live_course_id, notice
//        (Base64): set by the course's teacher or assistant only; without a
//        notice it reads: {status 0, data [{notice}]}
//   POST /v2/feedback/entrance             (row 31) plain text "true"
// Refusals of the info style carry their text as Base64 of UTF-8.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');
const pictures = require('./lib/pictures');

const FLOWER_INTERVAL_MS = 60 * 1000;
const MAX_NOTICE = 4096;
const MAX_CONTENT = 2000;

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
      lastFlower: new Map(),   // user id:course id -> ms
      flowers: new Map(),      // teacher id -> total
      spent: new Map(),        // user id -> score spent
      reviews: new Map(),      // course id -> Map(user id -> score)
      notices: new Map(),      // course id -> Base64 notice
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

function availableScore(ctx, me) {
  const seeded = ((ctx.data.giftScores || {})[String(me.id)]) || 0;
  return seeded - (state(ctx).spent.get(String(me.id)) || 0);
}

function courseOf(ctx, form) {
  return live.courseById(ctx, form.get('live_course_id'));
}

function register(ctx) {
  hooks.install(ctx);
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

  row('GET', '/v2/live/set-course-rtmp', 'plain', (req, res) => plain(res, 'true'));
  row('POST', '/v2/feedback/entrance', 'plain', (req, res) => plain(res, 'true'));

  row('GET', '/v2/member/get-user-rbac', 'plain', (req, res, form, me) => {
    const user = accounts.byId(ctx, me.id) || {};
    const roles = [String(user.role || 'S').toLowerCase()];
    if (live.courses(ctx).some((c) => live.isTeacher(c, me.id))) roles.push('teacher');
    ctx.json(res, 200, { data: { identify: roles } });
  });

  row('GET', '/v2/exp/user-exchange-gift-score', 'status', (req, res, form, me) => {
    const perGift = Number((ctx.data.giftScores || {}).perGift) || 10;
    ctx.json(res, 200, {
      status: 0,
      message: '',
      data: { per_gift_score: perGift, available_score: availableScore(ctx, me) },
    });
  });

  row('POST', '/v2/new-live/send-flowers', 'result', (req, res, form, me) => {
    const course = courseOf(ctx, form);
    if (!course) return ctx.json(res, 200, { status: 404, message: '直播课不存在' });
    if (!live.mayAttend(course, me.id)) return ctx.json(res, 200, { status: 403, message: '您不在本课程中' });
    const st = state(ctx);
    const key = `${me.id}:${course.id}`;
    const now = Date.now();
    const last = st.lastFlower.get(key) || 0;
    if (now - last < FLOWER_INTERVAL_MS) {
      return ctx.json(res, 200, { result: 0, time: Math.ceil((FLOWER_INTERVAL_MS - (now - last)) / 1000) });
    }
    st.lastFlower.set(key, now);
    st.flowers.set(String(course.teacher_id), (st.flowers.get(String(course.teacher_id)) || 0) + 1);
    return ctx.json(res, 200, { result: 1, flowers: teacherFlowers(ctx, course.teacher_id) });
  });

  row('POST', '/v2/exp/live-exchange', 'status', (req, res, form, me) => {
    const type = live.intParam(form, 'gift_type');
    const count = live.intParam(form, 'count') || 1;
    if (!(type >= 1 && type <= 4) || count > 1000) {
      return ctx.json(res, 200, { status: 400, message: '礼物参数错误' });
    }
    const perGift = Number((ctx.data.giftScores || {}).perGift) || 10;
    const cost = perGift * count;
    if (availableScore(ctx, me) < cost) return ctx.json(res, 200, { status: 3, message: '积分不足' });
    const st = state(ctx);
    st.spent.set(String(me.id), (st.spent.get(String(me.id)) || 0) + cost);
    return ctx.json(res, 200, { status: 0, message: '', data: { more: { available_score: availableScore(ctx, me) } } });
  });

  const polls = (course) => (Array.isArray(ctx.data.polls) ? ctx.data.polls : [])
    .filter((p) => p && course && String(p.course_id) === String(course.id));
  row('GET', '/poll/instance-list', 'status', (req, res, form, me) => {
    const course = courseOf(ctx, form);
    if (!course || !live.mayAttend(course, me.id)) return ctx.json(res, 200, { status: 403, message: '您不在本课程中' });
    return ctx.json(res, 200, {
      status: 200,
      message: '',
      data: { _items: polls(course).map((p) => ({ id: p.id, is_on_poll: p.open ? 1 : 0,
        select_type: p.select_type || 1, status: p.open ? 1 : 2, title: p.title })) },
    });
  });
  row('GET', '/poll/instance-last-poll', 'status', (req, res, form, me) => {
    const course = courseOf(ctx, form);
    if (!course || !live.mayAttend(course, me.id)) return ctx.json(res, 200, { status: 403, message: '您不在本课程中' });
    const last = polls(course).slice(-1)[0];
    if (!last) return ctx.json(res, 200, { status: 200, message: '', data: {} });
    return ctx.json(res, 200, {
      status: 200,
      message: '',
      data: { poll_id: last.id, is_on_poll: last.open ? 1 : 0,
        user_has_poll: (last.voters || []).some((v) => String(v) === String(me.id)) ? 1 : 0,
        title: last.title, remain_time: last.remain_time || 0 },
    });
  });

  row('GET', '/v2/order/reward-qrcode', 'plain', (req, res) => {
    plain(res, pictures.png(32, 32, pictures.colourOf('reward-qrcode')), 'image/png');
  });
  row('GET', '/v2/order/reward-alipay-qrcode', 'plain', (req, res) => {
    plain(res, b64('https://qr.example.invalid/reward'));
  });

  row('POST', '/v2/new-live/get-teacher-flowers', 'info', (req, res, form) => {
    const teacher = live.intParam(form, 'teacher_id');
    if (teacher === null) return ctx.json(res, 200, { status: 1, info: b64('老师参数错误') });
    return ctx.json(res, 200, { status: 0, info: teacherFlowers(ctx, teacher) });
  });

  row('POST', '/v2/new-live/review', 'info', (req, res, form, me) => {
    const course = courseOf(ctx, form);
    if (!course) return ctx.json(res, 200, { status: 1, info: b64('直播课不存在') });
    if (!live.isStudent(course, me.id)) return ctx.json(res, 200, { status: 1, info: b64('只有本课程的学生可以评价') });
    const score = live.intParam(form, 'score');
    if (!(score >= 1 && score <= 5)) return ctx.json(res, 200, { status: 1, info: b64('评分应为1到5') });
    if (String(form.get('content') || '').length > MAX_CONTENT) {
      return ctx.json(res, 200, { status: 1, info: b64('评价内容过长') });
    }
    const st = state(ctx);
    if (!st.reviews.has(String(course.id))) st.reviews.set(String(course.id), new Map());
    const done = st.reviews.get(String(course.id));
    if (done.has(String(me.id))) return ctx.json(res, 200, { status: 1, info: b64('您已经评价过了') });
    done.set(String(me.id), score);
    return ctx.json(res, 200, { status: 0, info: '' });
  });

  row('POST', '/v2/new-live/live-notice', 'info', (req, res, form, me) => {
    const course = courseOf(ctx, form);
    if (!course) return ctx.json(res, 200, { status: 1, info: b64('直播课不存在') });
    const st = state(ctx);
    if (form.has('notice')) {
      if (!live.isTeacher(course, me.id)) {
        return ctx.json(res, 200, { status: 1, info: b64('只有老师或助教可以设置公告') });
      }
      const notice = String(form.get('notice'));
      if (notice.length > MAX_NOTICE) return ctx.json(res, 200, { status: 1, info: b64('公告过长') });
      st.notices.set(String(course.id), notice);
    } else if (!live.mayAttend(course, me.id)) {
      return ctx.json(res, 200, { status: 1, info: b64('您不在本课程中') });
    }
    const notice = st.notices.get(String(course.id));
    return ctx.json(res, 200, { status: 0, info: '', data: notice === undefined ? [] : [{ notice }] });
  });
}

module.exports = { register };
