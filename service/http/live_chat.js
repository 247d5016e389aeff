'use strict';
// The live room's rows the room's chat client asks, in its parameter forms
// (each needs the session cookie: 401 without it; who acts is the session's
// user). The other feature rows (fan medals, ads, teacher flowers, ...) are
// live_features.js's.
//   GET  /v2/exp/user-exchange-gift-score is_gkk   (row 20) {status 0, data {per_gift_score, available_score}}
// A channel's room is named by its id with "source=2" (the client's form for
// a public channel); without it the id is a course's.
//   POST /v2/new-live/send-flowers id             (row 22) {result 1, flowers} and one flower
//                                                  credit for the chat's "send flower"; a
//                                                  second one within 10 s: {result 0, time}
//   POST /v2/new-live/review id form_uid teacher_uid score source review
//                                                  (row 30) {status 0, info "ok"}; only a score
//                                                  1 to 5, form_uid the session's user, a
//                                                  review of at most 200 characters
//   POST /v2/new-live/live-notice id type [notice] (row 32) type 0 reads (members), 1 sets
//                                                  (teacher and assistants, at most 140
//                                                  characters): {status 0, data [{notice: Base64}]};
//                                                  a refusal {status 1, info: Base64 reason}
// Row 34 ("/s") beacons are kept by live_stat.js; rows 23, 26 and 27 by
// live_gifts.js; the votes (rows 24, 25) by votes.js.
// Test hooks: GET /_test/chat/requests lists the parameters each row got.
const live = require('./lib/live');

const FLOWER_WAIT_MS = 10000;
// The longest rating text and room notice the service keeps.
const MAX_REVIEW = 200;
const MAX_NOTICE = 140;
function b64(text) {
  return Buffer.from(String(text), 'utf8').toString('base64');
}

function chatState(ctx) {
  if (!ctx.liveChatRows) {
    ctx.liveChatRows = {
      spent: new Map(), notices: new Map(), reviews: [], lastFlower: new Map(),
      requests: [],
    };
  }
  return ctx.liveChatRows;
}

function register(ctx) {
  const st = chatState(ctx);
  // Rows whose replies carry their text in "info" (Base64) refuse a missing
  // session the same way.
  const chatRow = (method, path, handler, infoStyle) =>
    ctx.route(method, path, live.signedIn(ctx, handler, infoStyle ? { info: b64('请先登录') } : null));
  const note = (row, form) => {
    if (st.requests.length < 1000) st.requests.push({ row, params: Object.fromEntries(form) });
  };
  // The live room a request names by its "id" (a channel's with
  // "source=2"), when the user may attend it; else the reply says no.
  const courseFor = (res, form, key, me) => {
    const course = live.roomOfRequest(ctx, form, key);
    if (!course || !live.mayAttend(course, me.id)) {
      ctx.json(res, 200, { status: 1, info: b64('没有此课程'), message: '没有此课程', data: null });
      return null;
    }
    return course;
  };

  // The seeded scores, less what the exchanges spent.
  const perGift = () => Number((ctx.data.giftScores || {}).perGift) || 10;
  const score = (me) => {
    const seeded = Number((ctx.data.giftScores || {})[String(me.id)]) || 0;
    return seeded - (st.spent.get(me.id) || 0);
  };

  chatRow('GET', '/v2/exp/user-exchange-gift-score', (req, res, form, me) => {
    note(20, form);
    if (form.has('uid') && form.get('uid') !== String(me.id)) {
      return ctx.json(res, 200, { status: 403, message: '只能操作自己的账号', data: false });
    }
    return ctx.json(res, 200, { status: 0, message: '', data: { per_gift_score: perGift(), available_score: score(me) } });
  });

  chatRow('POST', '/v2/new-live/send-flowers', (req, res, form, me) => {
    note(22, form);
    const course = courseFor(res, form, 'id', me);
    if (!course) return;
    const now = Date.now();
    const last = st.lastFlower.get(me.id) || 0;
    if (now - last < FLOWER_WAIT_MS) {
      ctx.json(res, 200, { result: 0, time: Math.ceil((FLOWER_WAIT_MS - (now - last)) / 1000) });
      return;
    }
    st.lastFlower.set(me.id, now);
    course.flowers = (course.flowers || 0) + 1;
    if (ctx.addTeacherFlower) ctx.addTeacherFlower(course.teacher_id);
    if (ctx.chatGrantFlower) ctx.chatGrantFlower(me.id);
    ctx.json(res, 200, { result: 1, flowers: course.flowers });
  });


  chatRow('POST', '/v2/new-live/review', (req, res, form, me) => {
    note(30, form);
    const course = courseFor(res, form, 'id', me);
    if (!course) return;
    const score = live.intParam(form, 'score');
    if (!(score >= 1 && score <= 5)) {
      ctx.json(res, 200, { status: 1, info: b64('评分无效') });
      return;
    }
    // The rating is the session user's own: nobody rates in another's name.
    if (form.get('form_uid') !== String(me.id)) {
      ctx.json(res, 200, { status: 1, info: b64('只能以自己的身份评分') });
      return;
    }
    if ([...String(form.get('review') || '')].length > MAX_REVIEW) {
      ctx.json(res, 200, { status: 1, info: b64('评价太长') });
      return;
    }
    st.reviews.push({ course: course.id, channel: !!course.channel, from: me.id, teacher: form.get('teacher_uid'), score, review: form.get('review') });
    ctx.json(res, 200, { status: 0, info: 'ok' });
  }, true);

  chatRow('POST', '/v2/new-live/live-notice', (req, res, form, me) => {
    note(32, form);
    const course = courseFor(res, form, 'id', me);
    if (!course) return;
    if (form.get('type') === '1') {
      if (!live.isTeacher(course, me.id)) {
        ctx.json(res, 200, { status: 1, info: b64('没有权限') });
        return;
      }
      const notice = String(form.get('notice') || '');
      if (notice.length > MAX_NOTICE) {
        ctx.json(res, 200, { status: 1, info: b64('公告太长') });
        return;
      }
      st.notices.set(live.roomIdOf(course), notice);
    }
    const notice = st.notices.get(live.roomIdOf(course));
    ctx.json(res, 200, { status: 0, info: 'ok', data: notice === undefined ? [] : [{ notice: b64(notice) }] });
  }, true);

  if (process.env.LC_SERVICE_TEST_HOOKS === '1') {
    ctx.route('GET', '/_test/chat/requests', (req, res) => ctx.json(res, 200, st.requests));
    ctx.route('DELETE', '/_test/chat/requests', (req, res) => {
      st.requests.length = 0;
      ctx.json(res, 200, { ok: true });
    });
  }
}

module.exports = { register };
