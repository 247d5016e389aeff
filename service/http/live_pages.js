'use strict';
// Web pages of the live window (page rows of the client's table):
//   GET /live/course/view?id=N[&open=1][&spread_id=U]   (row 3) the course's
//        share page (with "open=1" a public channel's), public; the name escaped
//   GET /live/course/teacher-count-client-data?id=N     (row 9) the teacher's
//        statistics of a course: 401 without a session, 403 for anybody but
//        the course's teacher or assistant
//   GET /live/course/pc-down-courseware?course_id=N     (row 4) the
//        courseware list: 401 without the test session cookie "__ynkn__" of
//        somebody who may attend the course, 404 for an unknown course; each
//        file's link calls myGUIObject.clickDownload with its address here
//   GET /live/course/courseware-file/<course>/<n>       a listed file: 401 without a
//        session, 403 to anybody who may not attend the course
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only):
//   POST /_test/live/courseware {courseId, files: [name, ...]} replaces the
//        course's files (any names: the page escapes them); {courseId,
//        link: "..."} makes the first link call clickDownload with that
//        address instead (hostile targets)
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

const MAX_FILES = 50;
const MAX_NAME = 2000;

function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

function page(res, status, title, body) {
  const text = Buffer.from(
    `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
    '<style>body{margin:0;padding:12px;font:12px sans-serif;background:#fff}' +
    'a{display:block;color:#009aff;padding:4px 0;text-decoration:none}</style></head>' +
    `<body>${body}</body></html>`, 'utf8');
  res.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': text.length });
  res.end(text);
}

function state(ctx) {
  if (!ctx.coursewareState) ctx.coursewareState = { files: new Map(), links: new Map() };
  return ctx.coursewareState;
}

function filesOf(ctx, course) {
  const s = state(ctx);
  if (s.files.has(course.id)) return s.files.get(course.id);
  return [`${course.name || 'course'} 讲义.pdf`, '练习题.zip'];
}

function register(ctx) {
  ctx.route('GET', '/live/course/view', (req, res, body, url) => {
    // "open=1": the client's form for a public channel's page.
    const course = live.roomById(ctx, url.searchParams.get('id'), url.searchParams.get('open') === '1');
    if (!course) {
      page(res, 404, '课程不存在', '<p>课程不存在</p>');
      return;
    }
    page(res, 200, '课程分享', `<h3 id="name">${escapeHtml(course.name || '')}</h3>` +
      `<p>${escapeHtml(live.userName(ctx, course.teacher_id))}</p>`);
  });

  ctx.route('GET', '/live/course/teacher-count-client-data', (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    if (!me) {
      page(res, 401, '请先登录', '<p>请先登录</p>');
      return;
    }
    const course = live.courseById(ctx, url.searchParams.get('id'));
    if (!course || !live.isTeacher(course, me.id)) {
      page(res, 403, '没有权限', '<p>没有权限</p>');
      return;
    }
    const students = (course.students || []).length;
    page(res, 200, '教学统计', `<h3>${escapeHtml(course.name || '')}</h3><p id="students">${students}</p>`);
  });

  ctx.route('GET', '/live/course/pc-down-courseware', (req, res, body, url) => {
    // The client sends the test service's cookie name; the page is refused
    // to any other session.
    const me = accounts.userOfToken(ctx, accounts.cookieValue(req.headers.cookie, '__ynkn__'));
    if (!me) {
      page(res, 401, '请先登录', '<p>请先登录</p>');
      return;
    }
    const course = live.courseById(ctx, url.searchParams.get('course_id'));
    if (!course) {
      page(res, 404, '课程不存在', '<p>课程不存在</p>');
      return;
    }
    if (!live.mayAttend(course, me.id)) {
      page(res, 401, '没有权限', '<p>没有权限</p>');
      return;
    }
    const base = hooks.baseUrl(req);
    const forced = state(ctx).links.get(course.id);
    const links = filesOf(ctx, course).map((name, n) => {
      const target = n === 0 && forced !== undefined ? forced : `${base}/live/course/courseware-file/${course.id}/${n}`;
      return `<a href="#" id="file${n}" data-url="${escapeHtml(target)}" ` +
        'onclick="myGUIObject.clickDownload(this.getAttribute(\'data-url\'));return false;">' +
        `${escapeHtml(name)}</a>`;
    });
    page(res, 200, '课件下载', `<div id="user">${escapeHtml(String(me.id))}</div>${links.join('')}`);
  });

  ctx.route('GET', /^\/live\/course\/courseware-file\/\d+\/\d+$/, (req, res, body, url) => {
    const [id, n] = url.pathname.split('/').slice(-2);
    // The same session as the list: a file goes to the course's attendees.
    const me = accounts.userOfToken(ctx, accounts.cookieValue(req.headers.cookie, '__ynkn__'));
    if (!me) {
      page(res, 401, '请先登录', '<p>请先登录</p>');
      return;
    }
    const course = live.courseById(ctx, id);
    if (course && !live.mayAttend(course, me.id)) {
      page(res, 403, '没有权限', '<p>没有权限</p>');
      return;
    }
    const files = course ? filesOf(ctx, course) : [];
    if (!course || !(Number(n) < files.length)) {
      page(res, 404, 'not found', '<p>not found</p>');
      return;
    }
    const text = Buffer.from(`courseware ${id}/${n}\n`, 'utf8');
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': text.length });
    res.end(text);
  });

  if (!hooks.enabled()) return;

  ctx.route('POST', '/_test/live/courseware', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8')); } catch (e) { r = null; }
    const course = r ? live.courseById(ctx, r.courseId) : null;
    if (!course) {
      ctx.json(res, 400, { ok: false });
      return;
    }
    if (Array.isArray(r.files)) {
      const files = r.files.slice(0, MAX_FILES).map((f) => String(f).slice(0, MAX_NAME));
      state(ctx).files.set(course.id, files);
    }
    if (typeof r.link === 'string') state(ctx).links.set(course.id, r.link.slice(0, MAX_NAME));
    ctx.json(res, 200, { ok: true });
  });
}

module.exports = { register };
