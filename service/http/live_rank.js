'use strict';
// Ranking and treasure rows of the live API (session cookie required: 401
// without it; who acts is the session's user):
//   GET  /v2/new-live/new-noble-list?teacher_uid=N&expand=user   (row 10)
//   GET  /v2/new-live/last-noble-list?teacher_uid=N&expand=user  (row 11)
//        {status 200, message, data {_items [{avatar_url, rank, user_id,
//        username, value}], user {rank, value}}}: the teacher's ranking of
//        this or last week; "user" only when the caller ranks
//   POST /v2/new-live/send-treasure   (row 12) amount, expire_duration,
//        live_course_id, number, signal: only the course's teacher buries a
//        treasure; while one runs {status 409, data {code 409}}; a new
//        draw is pushed as "global_message" {type "treasure", data} to
//        every connection of the message channel
//   POST /v2/new-live/dig-treasure    (row 13) live_course_id, user_id: a
//        student of the course digs once per draw, as himself only;
//        {status 200, data <score>}
//   GET  /v2/new-live/treasure-dig-info?live_course_id=N (row 14): only the
//        course's teacher reads who dug
// A refusal is {status <4xx>, message <why>, data false}.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

const MAX_AMOUNT = 1000000;
const MAX_NUMBER = 1000;
const MAX_EXPIRE = 3600;
const MAX_SIGNAL = 200;

function refuse(ctx, res, status, message, data) {
  ctx.json(res, 200, { status, message, data: data === undefined ? false : data });
}

function ranking(ctx, req, form, me, which) {
  const teacher = live.intParam(form, 'teacher_uid');
  const all = (ctx.data.rankings || {})[String(teacher)] || {};
  const entries = Array.isArray(all[which]) ? all[which] : [];
  const items = entries.map((e) => {
    const user = accounts.byId(ctx, e.user_id) || {};
    return {
      avatar_url: hooks.absolute(req, user.avatar || ''),
      rank: e.rank,
      user_id: e.user_id,
      username: user.username || '',
      value: e.value,
    };
  });
  const data = { _items: items };
  const own = entries.find((e) => String(e.user_id) === String(me.id));
  if (own) data.user = { rank: own.rank, value: own.value };
  return { status: 200, message: '', data };
}

// The draw running in a course, or null once it is spent or expired.
function runningDraw(ctx, courseId) {
  const draw = live.state(ctx).draws.get(String(courseId));
  if (!draw) return null;
  if (draw.rest <= 0 || Date.now() > draw.expiresAt) return null;
  return draw;
}

function register(ctx) {
  hooks.install(ctx);

  ctx.route('GET', '/v2/new-live/new-noble-list', live.signedIn(ctx, (req, res, form, me) => {
    ctx.json(res, 200, ranking(ctx, req, form, me, 'week'));
  }));
  ctx.route('GET', '/v2/new-live/last-noble-list', live.signedIn(ctx, (req, res, form, me) => {
    ctx.json(res, 200, ranking(ctx, req, form, me, 'lastWeek'));
  }));

  ctx.route('POST', '/v2/new-live/send-treasure', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('live_course_id'));
    if (!course) return refuse(ctx, res, 404, '直播课不存在');
    if (!live.isTeacher(course, me.id)) return refuse(ctx, res, 403, '只有本课程的老师可以发宝藏');
    const amount = live.intParam(form, 'amount');
    const number = live.intParam(form, 'number');
    const expire = live.intParam(form, 'expire_duration');
    const signal = String(form.get('signal') || '');
    if (!(amount > 0 && amount <= MAX_AMOUNT) || !(number > 0 && number <= MAX_NUMBER) ||
        !(expire > 0 && expire <= MAX_EXPIRE) || signal.length > MAX_SIGNAL) {
      return refuse(ctx, res, 400, '宝藏参数错误');
    }
    if (runningDraw(ctx, course.id)) return refuse(ctx, res, 409, '已有宝藏正在进行', { code: 409 });
    const id = Date.now() % 100000000;
    live.state(ctx).draws.set(String(course.id), {
      id,
      amount,
      number,
      rest: number,
      signal,
      startedAt: Date.now(),
      expiresAt: Date.now() + expire * 1000,
      diggers: [],
    });
    // Every signed-in user hears of it; the clients decide who shows it.
    if (ctx.pushGlobal) {
      ctx.pushGlobal('global_message', {
        type: 'treasure',
        data: {
          type: 1,
          course_id: course.id,
          expire_duration: expire,
          delay_duration: 10,
          treasure_id: id,
          teacher_uid: me.id,
          teacher_name: live.userName(ctx, me.id),
          signal,
        },
      });
    }
    return ctx.json(res, 200, { status: 200, message: '', data: true });
  }));

  ctx.route('POST', '/v2/new-live/dig-treasure', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('live_course_id'));
    if (!course) return refuse(ctx, res, 404, '直播课不存在');
    if (String(form.get('user_id') || '') !== String(me.id)) return refuse(ctx, res, 403, '只能为自己挖宝藏');
    if (!live.isStudent(course, me.id)) return refuse(ctx, res, 403, '只有本课程的学生可以挖宝藏');
    const draw = runningDraw(ctx, course.id);
    if (!draw) return refuse(ctx, res, 404, '没有正在进行的宝藏');
    if (draw.diggers.some((d) => String(d.user_id) === String(me.id))) {
      return refuse(ctx, res, 403, '本次宝藏您已经挖过了');
    }
    const score = Math.max(1, Math.floor(draw.amount / draw.number));
    draw.rest -= 1;
    draw.diggers.push({ user_id: me.id, score, time: Math.floor(Date.now() / 1000) });
    return ctx.json(res, 200, { status: 200, message: '', data: score });
  }));

  ctx.route('GET', '/v2/new-live/treasure-dig-info', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('live_course_id'));
    if (!course) return refuse(ctx, res, 404, '直播课不存在');
    if (!live.isTeacher(course, me.id)) return refuse(ctx, res, 403, '只有本课程的老师可以查看宝藏');
    const draw = live.state(ctx).draws.get(String(course.id));
    const now = Date.now();
    const info = draw
      ? {
        rest_count: Math.max(0, draw.rest),
        rest_time: Math.max(0, Math.ceil((draw.expiresAt - now) / 1000)),
        spend_time: Math.floor((now - draw.startedAt) / 1000),
      }
      : { rest_count: 0, rest_time: 0, spend_time: 0 };
    const items = draw ? draw.diggers.map((d) => {
      const user = accounts.byId(ctx, d.user_id) || {};
      return {
        avatar_url: hooks.absolute(req, user.avatar || ''),
        score: d.score,
        time: d.time,
        user_id: d.user_id,
        username: user.username || '',
      };
    }) : [];
    return ctx.json(res, 200, { status: 200, message: '', data: { info, _items: items } });
  }));
}

module.exports = { register };
