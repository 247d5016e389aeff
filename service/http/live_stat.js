'use strict';
// The statistics beacons and the page that carries a session into the web
// site:
//   GET /s?sh=<key>&ass=l&et=le|ls|cm&tid=<id>&cid=&sid=&tm=    (row 34)
//   GET /s?sh=<key>&ass=l&et=e&uid=<id>&cid=&sid=&bt=&nt=&tp=
//        the teacher's leave beacon and the attendance beacon: 401 without
//        a session; 400 unless tid (le) or uid (e) is the session's user and
//        sh is the test column's site key (data "stat.siteKey"); 200 "ok"
//   GET /v2/session/verify-cookies?cookies=<token>&url=<target> (page row 0)
//        a valid session token redirects (302) to the target, only when the
//        target is an http(s) page of this service; 401 for another token,
//        400 for another target
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only): GET /_test/beacons lists what
// /s received ({query, user, accepted}), DELETE or POST /_test/beacons/clear
// empties it.
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const live = require('./lib/live');

const MAX_BEACONS = 500;

function plain(res, status, text) {
  const body = Buffer.from(text, 'utf8');
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

function beaconOk(ctx, form, me) {
  const key = ((ctx.data.stat || {}).siteKey || '').toLowerCase();
  if (!key || String(form.get('sh') || '').toLowerCase() !== key) return false;
  if (form.get('ass') !== 'l') return false;
  const et = form.get('et');
  // The teacher's leave, the start and end of a broadcast and the rating
  // request name the teacher.
  if (et === 'le' || et === 'ls' || et === 'cm') return String(form.get('tid') || '') === String(me.id);
  if (et === 'e') return String(form.get('uid') || '') === String(me.id);
  return false;
}

function register(ctx) {
  hooks.install(ctx);

  ctx.route('GET', '/s', hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfCookie(ctx, req.headers.cookie);
    const form = live.params(body, url);
    const accepted = !!me && beaconOk(ctx, form, me);
    if (hooks.enabled()) {
      const query = {};
      for (const [k, v] of form) if (k !== 'sh') query[k] = v;
      query.shMatches = String(form.get('sh') || '').toLowerCase() === ((ctx.data.stat || {}).siteKey || '');
      const beacons = live.state(ctx).beacons;
      beacons.push({ query, user: me ? me.id : 0, accepted });
      if (beacons.length > MAX_BEACONS) beacons.shift();
    }
    if (!me) return plain(res, 401, 'unauthorized');
    return accepted ? plain(res, 200, 'ok') : plain(res, 400, 'bad beacon');
  }));

  ctx.route('GET', '/v2/session/verify-cookies', hooks.withFaults(ctx, (req, res, body, url) => {
    const me = accounts.userOfToken(ctx, url.searchParams.get('cookies') || '');
    if (!me) return plain(res, 401, 'unauthorized');
    let target;
    try {
      target = new URL(url.searchParams.get('url') || '');
    } catch (e) {
      target = null;
    }
    const own = `${req.headers.host || ''}`;
    if (!target || (target.protocol !== 'http:' && target.protocol !== 'https:') || target.host !== own) {
      return plain(res, 400, 'not a page of this service');
    }
    res.writeHead(302, { Location: target.toString(), 'Content-Length': 0 });
    return res.end();
  }));

  if (!hooks.enabled()) return;
  ctx.route('GET', '/_test/beacons', (req, res) => ctx.json(res, 200, live.state(ctx).beacons));
  const clear = (req, res) => {
    live.state(ctx).beacons.length = 0;
    ctx.json(res, 200, { cleared: true });
  };
  ctx.route('DELETE', '/_test/beacons', clear);
  ctx.route('POST', '/_test/beacons/clear', clear);
}

module.exports = { register };
