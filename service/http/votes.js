'use strict';
// The room's votes (polls): the service's own vote pages and the rows behind
// them. Every row needs the session cookie (401 without it); who acts is the
// session's user.
//   GET  /vote/vote-list.html?res_id=N            the course's votes; the teacher also
//                                                 gets a form that starts one
//   GET  /vote/vote.html?id=N                     one vote: its options, then its results
//   GET  /vote/vote.js, /vote/vote.css, /vote/jquery.min.js   what the pages load
//   GET  /poll/instance-list?res_id=N             (row 24) {status 200, data {_items [...], is_teacher}};
//                                                 user_has_poll is the asking user's
//   GET  /poll/instance-last-poll?res_id=N        (row 25) {status 200, data {poll_id, is_on_poll,
//                                                 user_has_poll, title, remain_time}}
//   POST /v2/vote/start res_id title option... minutes [select_type]
//                                                 the course's teacher only (403 otherwise);
//                                                 title 1-100 characters, 2-6 options of at
//                                                 most 50, 1-60 minutes; pushes "room_message"
//                                                 [{type "live_poll", is_on_poll 1}], and at
//                                                 its end the same with is_on_poll 0
//   GET  /v2/vote/detail?id=N                     {status 200, data {id, title, is_on_poll,
//                                                 remain_time, user_has_poll, my_option,
//                                                 options [{text, count}] (counts once the
//                                                 user voted, the vote ended, or for the
//                                                 teacher), total}}
//   POST /v2/vote/answer id option                a member of the course, the vote running,
//                                                 a valid option, once per user
// Refusals: {status != 200, message}. Test hook (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/vote/end {"poll_id": N}           ends a running vote now
const fs = require('fs');
const path = require('path');
const live = require('./lib/live');
const hooks = require('./lib/testhooks');

const MAX_TITLE = 100;
const MAX_OPTION = 50;
const MIN_OPTIONS = 2;
const MAX_OPTIONS = 6;
const MAX_MINUTES = 60;
const PAGES = path.join(__dirname, '..', 'pages', 'vote');
const JQUERY = '/usr/share/javascript/jquery/jquery.min.js';
const DEFAULT_OPTIONS = ['是', '否'];

const chars = (text) => Array.from(String(text));

function localTime(ms) {
  const d = new Date(ms);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
    `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

function register(ctx) {
  const st = { byCourse: new Map(), byId: new Map(), started: 0 };
  ctx.voteState = st;

  const isOn = (p) => p.end > Date.now();
  const announce = (p) => {
    const course = live.courseById(ctx, p.courseId);
    if (!course || !ctx.chatToRoom) return;
    ctx.chatToRoom(live.roomIdOf(course), 'room_message', [{
      type: 'live_poll',
      date: Date.now(),
      content: { poll_id: p.id, end_time: localTime(p.end), is_on_poll: isOn(p) ? 1 : 0,
        select_type: p.selectType, title: p.title },
    }]);
  };
  const finish = (p) => {
    if (p.timer) clearTimeout(p.timer);
    p.timer = null;
    if (p.ended) return;
    p.ended = true;
    if (p.end > Date.now()) p.end = Date.now();
    announce(p);
  };
  const arm = (p) => {
    if (p.end <= Date.now()) { p.ended = true; return; }
    p.timer = setTimeout(() => finish(p), p.end - Date.now());
    if (p.timer.unref) p.timer.unref();
  };
  const add = (p) => {
    st.byCourse.get(String(p.courseId)).push(p);
    st.byId.set(String(p.id), p);
  };
  // Seeded votes stand on the service's clock from its start: `ends_in` is
  // the seconds from the start to the vote's end (negative: it ended that
  // long before), so every member, whenever asked, reads the same state and
  // remaining time, and an answer is refused exactly when the vote reads
  // ended. `answers` maps a member's id to the option chosen.
  const started = Date.now();
  const seedAnswers = (s, options) => {
    const answers = new Map();
    const given = s.answers && typeof s.answers === 'object' ? s.answers : {};
    Object.keys(given).forEach((uid) => {
      const option = Number(given[uid]);
      if (/^[0-9]{1,9}$/.test(uid) && Number.isInteger(option) && option >= 0 && option < options.length) {
        answers.set(Number(uid), option);
      }
    });
    return answers;
  };
  // A course's votes: the seeded ones, then those started here.
  const pollsOf = (id) => {
    if (!st.byCourse.has(String(id))) {
      st.byCourse.set(String(id), []);
      (Array.isArray(ctx.data.polls) ? ctx.data.polls : [])
        .filter((p) => p && String(p.course_id) === String(id))
        .forEach((s) => {
          const options = Array.isArray(s.options) && s.options.length ? s.options.map(String) : DEFAULT_OPTIONS.slice();
          const p = {
            id: s.id, courseId: s.course_id, title: String(s.title || ''), selectType: s.select_type || 1,
            options, end: started + (Number(s.ends_in) || 0) * 1000, answers: seedAnswers(s, options),
          };
          add(p);
          arm(p);
        });
    }
    return st.byCourse.get(String(id));
  };
  const pollById = (id) => {
    const text = String(id || '');
    if (!/^[0-9]{1,9}$/.test(text)) return null;
    if (!st.byId.has(text)) {
      // Seeded votes are known once their course was asked for.
      (ctx.data.polls || []).filter((p) => p && String(p.id) === text).forEach((p) => pollsOf(p.course_id));
    }
    return st.byId.get(text) || null;
  };
  const refuse = (res, status, message, code) => ctx.json(res, code || 200, { status, message, data: null });
  const courseFor = (res, id, me) => {
    const course = live.courseById(ctx, id);
    if (!course || !live.mayAttend(course, me.id)) {
      refuse(res, 1, '没有此课程');
      return null;
    }
    return course;
  };
  const remain = (p) => Math.max(0, Math.round((p.end - Date.now()) / 1000));

  // The pages and what they load. No inline script runs on them.
  const page = (file, type) => (req, res) => {
    let text;
    try { text = fs.readFileSync(file); } catch (e) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, {
      'Content-Type': type, 'Content-Length': text.length, 'Cache-Control': 'no-store',
      'Content-Security-Policy': "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' qrc:",
    });
    res.end(text);
  };
  ctx.route('GET', '/vote/vote-list.html', page(path.join(PAGES, 'vote-list.html'), 'text/html; charset=utf-8'));
  ctx.route('GET', '/vote/vote.html', page(path.join(PAGES, 'vote.html'), 'text/html; charset=utf-8'));
  ctx.route('GET', '/vote/vote.js', page(path.join(PAGES, 'vote.js'), 'application/javascript; charset=utf-8'));
  ctx.route('GET', '/vote/vote.css', page(path.join(PAGES, 'vote.css'), 'text/css; charset=utf-8'));
  ctx.route('GET', '/vote/jquery.min.js', page(JQUERY, 'application/javascript; charset=utf-8'));

  ctx.route('GET', '/poll/instance-list', live.signedIn(ctx, (req, res, form, me) => {
    const course = courseFor(res, form.get('res_id'), me);
    if (!course) return;
    const items = pollsOf(course.id).map((p) => ({
      id: p.id, is_on_poll: isOn(p) ? 1 : 0, select_type: p.selectType, status: 1, title: p.title,
      user_has_poll: p.answers.has(me.id) ? 1 : 0,
    }));
    ctx.json(res, 200, { status: 200, message: 'ok', data: { _items: items, is_teacher: live.isTeacher(course, me.id) } });
  }));

  ctx.route('GET', '/poll/instance-last-poll', live.signedIn(ctx, (req, res, form, me) => {
    const course = courseFor(res, form.get('res_id'), me);
    if (!course) return;
    const polls = pollsOf(course.id);
    const p = polls[polls.length - 1];
    if (!p) {
      ctx.json(res, 200, { status: 200, message: 'ok', data: { poll_id: 0, is_on_poll: 0 } });
      return;
    }
    ctx.json(res, 200, {
      status: 200,
      message: 'ok',
      data: {
        poll_id: p.id, is_on_poll: isOn(p) ? 1 : 0, user_has_poll: p.answers.has(me.id) ? 1 : 0, title: p.title,
        remain_time: remain(p),
      },
    });
  }));

  ctx.route('POST', '/v2/vote/start', live.signedIn(ctx, (req, res, form, me) => {
    const course = live.courseById(ctx, form.get('res_id'));
    if (!course || String(course.teacher_id) !== String(me.id)) {
      refuse(res, 403, '只有本课程的老师可以发起投票', 403);
      return;
    }
    const title = String(form.get('title') || '').trim();
    if (!title || chars(title).length > MAX_TITLE) {
      refuse(res, 400, `投票标题须为1到${MAX_TITLE}个字`);
      return;
    }
    const options = form.getAll('option').map((o) => String(o).trim());
    if (options.length < MIN_OPTIONS || options.length > MAX_OPTIONS ||
        options.some((o) => !o || chars(o).length > MAX_OPTION)) {
      refuse(res, 400, `投票须有${MIN_OPTIONS}到${MAX_OPTIONS}个选项，每项1到${MAX_OPTION}个字`);
      return;
    }
    const minutes = live.intParam(form, 'minutes');
    if (!minutes || minutes > MAX_MINUTES) {
      refuse(res, 400, `投票时长须为1到${MAX_MINUTES}分钟`);
      return;
    }
    pollsOf(course.id);
    st.started += 1;
    const p = {
      id: 700 + st.started, courseId: course.id, title, selectType: live.intParam(form, 'select_type') || 1,
      options, end: Date.now() + minutes * 60000, answers: new Map(),
    };
    add(p);
    arm(p);
    announce(p);
    ctx.json(res, 200, { status: 200, message: 'ok', data: { poll_id: p.id } });
  }));

  ctx.route('GET', '/v2/vote/detail', live.signedIn(ctx, (req, res, form, me) => {
    const p = pollById(form.get('id'));
    const course = p ? live.courseById(ctx, p.courseId) : null;
    if (!p || !course || !live.mayAttend(course, me.id)) {
      refuse(res, 404, '没有此投票');
      return;
    }
    const teacher = live.isTeacher(course, me.id);
    const voted = p.answers.has(me.id);
    const showCounts = voted || !isOn(p) || teacher;
    const counts = p.options.map((_, i) => Array.from(p.answers.values()).filter((a) => a === i).length);
    ctx.json(res, 200, {
      status: 200,
      message: 'ok',
      data: {
        id: p.id, title: p.title, is_on_poll: isOn(p) ? 1 : 0, remain_time: remain(p), user_has_poll: voted ? 1 : 0,
        my_option: voted ? p.answers.get(me.id) : -1, is_teacher: teacher,
        options: p.options.map((text, i) => (showCounts ? { text, count: counts[i] } : { text })),
        total: showCounts ? p.answers.size : null,
      },
    });
  }));

  ctx.route('POST', '/v2/vote/answer', live.signedIn(ctx, (req, res, form, me) => {
    const p = pollById(form.get('id'));
    const course = p ? live.courseById(ctx, p.courseId) : null;
    if (!p || !course || !live.mayAttend(course, me.id)) {
      refuse(res, 404, '没有此投票');
      return;
    }
    if (!isOn(p)) {
      refuse(res, 410, '投票已结束');
      return;
    }
    const text = String(form.get('option') || '');
    const option = /^[0-9]{1,2}$/.test(text) ? Number(text) : -1;
    if (option < 0 || option >= p.options.length) {
      refuse(res, 400, '请选择一个有效的选项');
      return;
    }
    if (p.answers.has(me.id)) {
      refuse(res, 409, '您已经投过票了');
      return;
    }
    p.answers.set(me.id, option);
    ctx.json(res, 200, { status: 200, message: 'ok', data: { poll_id: p.id } });
  }));

  if (!hooks.enabled()) return;
  ctx.route('POST', '/_test/vote/end', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8')); } catch (e) { r = null; }
    const p = r ? pollById(r.poll_id) : null;
    if (!p || !isOn(p)) {
      ctx.json(res, 404, { ended: false });
      return;
    }
    finish(p);
    ctx.json(res, 200, { ended: true });
  });
}

module.exports = { register };
