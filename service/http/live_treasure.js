'use strict';
// Treasure draws of the live room (session cookie required: 401 without
// it; who acts is the session's user):
//   POST /v2/new-live/send-treasure   (row 12) amount, expire_duration,
//        live_course_id, number, signal: only the course's teacher buries a
//        treasure; 1 <= number <= amount <= the service's limit (100,000),
//        30 <= expire_duration <= 300 seconds, a signal of 1 to 20
//        characters; the points are split at random (each treasure at least
//        one). While one runs {status 409, data {code 409}}. A new draw is
//        pushed as "global_message" {type "treasure", data} to every
//        connection of the message channel; digging opens after its
//        delay_duration (10 s). While it runs, the course's room information
//        (live_treasure) names it with the seconds left, so that a member
//        who enters the room then still finds the chest.
//   POST /v2/new-live/dig-treasure    (row 13) live_course_id, user_id: a
//        member of the course (not its teachers), as himself only, after the
//        delay and before the end, once per draw; {status 200, data <points>}
//        and the points are credited to the gift score (row 20); none left:
//        400 (and only then: the client shows it as nothing found); before
//        the delay has passed: 403
//   GET  /v2/new-live/treasure-dig-info?live_course_id=N (row 14): only the
//        course's teachers read who dug
// A refusal is {status <4xx>, message <why>, data false}.
// Test hook (LC_SERVICE_TEST_HOOKS=1 only): POST /_test/treasure/shorten
//   {course_id, delay, expire} in seconds: the running draw of the course
//   opens after `delay` and ends after `expire` from now; without course_id,
//   `delay` is the delay of the draws buried from then on.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

const DEFAULT_MAX_AMOUNT = 100000;
const MIN_EXPIRE = 30;
const MAX_EXPIRE = 300;
const MAX_SIGNAL = 20;
const DELAY = 10;

function refuse(ctx, res, status, message, data) {
  ctx.json(res, 200, { status, message, data: data === undefined ? false : data });
}

function maxAmount(ctx) {
  const limit = Number((ctx.data.treasure || {}).maxAmount);
  return Number.isInteger(limit) && limit > 0 ? limit : DEFAULT_MAX_AMOUNT;
}

// `amount` points in `number` treasures of at least one point each.
function splitPoints(amount, number) {
  const rest = amount - number;
  const cuts = [];
  for (let i = 0; i < number - 1; i += 1) cuts.push(Math.floor(Math.random() * (rest + 1)));
  cuts.sort((a, b) => a - b);
  const points = [];
  let last = 0;
  for (const c of cuts) {
    points.push(1 + c - last);
    last = c;
  }
  points.push(1 + rest - last);
  return points;
}

// The gift score's ledger (shared with the gift rows): a credit is spending
// taken back.
function credit(ctx, userId, points) {
  if (!ctx.liveChatRows) {
    ctx.liveChatRows = {
      spent: new Map(), notices: new Map(), polls: new Map(), reviews: [], lastFlower: new Map(), requests: [],
    };
  }
  const spent = ctx.liveChatRows.spent;
  spent.set(userId, (spent.get(userId) || 0) - points);
}

function signalLength(text) {
  return Array.from(text).length;
}

function register(ctx) {
  hooks.install(ctx);
  const st = live.state(ctx);
  if (st.treasureDelay === undefined) st.treasureDelay = DELAY;

  // The draw of a course that has not ended yet, else null.
  const openDraw = (courseId) => {
    const draw = st.draws.get(String(courseId));
    if (!draw || Date.now() > draw.expiresAt) return null;
    return draw;
  };

  // The room information's live_treasure: the running draw with the seconds
  // left of its delay and of its time, else what the course was seeded with.
  const reportDraws = (course) => {
    if (Object.getOwnPropertyDescriptor(course, 'live_treasure')?.get) return;
    const seeded = course.live_treasure;
    Object.defineProperty(course, 'live_treasure', {
      enumerable: true,
      configurable: true,
      get() {
        const draw = openDraw(course.id);
        if (!draw || draw.rest <= 0) return seeded;
        const now = Date.now();
        return {
          treasure_id: draw.id,
          expire_duration: Math.max(1, Math.ceil((draw.expiresAt - now) / 1000)),
          delay_duration: Math.max(0, Math.ceil((draw.opensAt - now) / 1000)),
          signal: draw.signal,
        };
      },
    });
  };

  ctx.route('POST', '/v2/new-live/send-treasure', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('live_course_id'));
    if (!course) return refuse(ctx, res, 404, '直播课不存在');
    if (!live.isTeacher(course, me.id)) return refuse(ctx, res, 403, '只有本课程的老师可以发宝藏');
    const amount = live.intParam(form, 'amount');
    const number = live.intParam(form, 'number');
    const expire = live.intParam(form, 'expire_duration');
    const signal = String(form.get('signal') || '');
    if (!(number >= 1)) return refuse(ctx, res, 400, '宝藏个数至少为1个');
    if (!(amount >= number)) return refuse(ctx, res, 400, '宝藏个数不能大于总积分数');
    if (amount > maxAmount(ctx)) return refuse(ctx, res, 400, `总积分数不能超过${maxAmount(ctx)}`);
    if (!(expire >= MIN_EXPIRE && expire <= MAX_EXPIRE)) return refuse(ctx, res, 400, '倒计时长须在30到300秒之间');
    if (signalLength(signal) < 1 || signalLength(signal) > MAX_SIGNAL) {
      return refuse(ctx, res, 400, '幸运暗号须为1到20个字');
    }
    const running = openDraw(course.id);
    if (running && running.rest > 0) return refuse(ctx, res, 409, '已有宝藏正在进行', { code: 409 });
    const id = Date.now() % 100000000;
    const now = Date.now();
    const delay = st.treasureDelay;
    st.draws.set(String(course.id), {
      id,
      amount,
      number,
      rest: number,
      points: splitPoints(amount, number),
      signal,
      startedAt: now,
      opensAt: now + delay * 1000,
      expiresAt: now + expire * 1000,
      diggers: [],
    });
    reportDraws(course);
    // Every signed-in user hears of it; the clients decide who shows it.
    if (ctx.pushGlobal) {
      ctx.pushGlobal('global_message', {
        type: 'treasure',
        data: {
          type: 1,
          course_id: course.id,
          expire_duration: expire,
          delay_duration: delay,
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
    if (live.isTeacher(course, me.id) || !live.mayAttend(course, me.id)) {
      return refuse(ctx, res, 403, '只有本课程的学生可以挖宝藏');
    }
    const draw = openDraw(course.id);
    if (!draw) return refuse(ctx, res, 404, '没有正在进行的宝藏');
    // 400 is kept for "none left", which the client shows as nothing found.
    if (Date.now() < draw.opensAt) return refuse(ctx, res, 403, '还未到挖宝时间');
    if (draw.diggers.some((d) => String(d.user_id) === String(me.id))) {
      return refuse(ctx, res, 403, '本次宝藏您已经挖过了');
    }
    if (draw.rest <= 0) return refuse(ctx, res, 400, '宝藏已被挖光');
    draw.rest -= 1;
    const score = draw.points[draw.rest];
    draw.diggers.push({ user_id: me.id, score, time: Math.floor(Date.now() / 1000) });
    if (draw.rest === 0) draw.spentAt = Date.now();
    credit(ctx, me.id, score);
    return ctx.json(res, 200, { status: 200, message: '', data: score });
  }));

  ctx.route('GET', '/v2/new-live/treasure-dig-info', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('live_course_id'));
    if (!course) return refuse(ctx, res, 404, '直播课不存在');
    if (!live.isTeacher(course, me.id)) return refuse(ctx, res, 403, '只有本课程的老师可以查看宝藏');
    const draw = st.draws.get(String(course.id));
    const now = Date.now();
    const info = draw
      ? {
        total_count: draw.number,
        rest_count: Math.max(0, draw.rest),
        rest_time: Math.max(0, Math.ceil((draw.expiresAt - now) / 1000)),
        spend_time: Math.floor(((draw.spentAt || now) - draw.startedAt) / 1000),
      }
      : { total_count: 0, rest_count: 0, rest_time: 0, spend_time: 0 };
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

  if (!hooks.enabled()) return;
  ctx.route('POST', '/_test/treasure/shorten', (req, res, body) => {
    let r;
    try {
      r = JSON.parse(String(body || '{}'));
    } catch (e) {
      return ctx.json(res, 400, { error: 'bad json' });
    }
    const delay = Number(r.delay);
    if (r.course_id === undefined) {
      if (!(delay >= 0)) return ctx.json(res, 400, { error: 'delay' });
      st.treasureDelay = delay;
      return ctx.json(res, 200, { delay });
    }
    const draw = st.draws.get(String(r.course_id));
    if (!draw) return ctx.json(res, 404, { error: 'no draw' });
    const now = Date.now();
    if (delay >= 0) draw.opensAt = now + delay * 1000;
    const expire = Number(r.expire);
    if (expire >= 0) draw.expiresAt = now + expire * 1000;
    return ctx.json(res, 200, { opensAt: draw.opensAt, expiresAt: draw.expiresAt });
  });
}

module.exports = { register };
