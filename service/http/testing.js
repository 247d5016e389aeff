'use strict';
// Plain HTTP endpoints for the tests of the transport itself:
//   ANY /_test/echo        replies with what arrived: method, path, query,
//                          headers and body (as text)
//   GET /_test/slow?ms=N   answers after N ms (at most 60000)
//   GET /_test/status/<n>  answers with HTTP status n and a JSON body
//   GET /_test/redirect?to=<path>  302 to a path of this service
// Only with LC_SERVICE_TEST_HOOKS=1.
const hooks = require('./lib/testhooks');

function register(ctx) {
  if (!hooks.enabled()) return;
  hooks.install(ctx);

  ctx.route('*', '/_test/echo', (req, res, body, url) => {
    ctx.json(res, 200, {
      method: req.method,
      path: url.pathname,
      query: url.search.startsWith('?') ? url.search.slice(1) : '',
      headers: req.headers,
      body: body.toString('utf8'),
    }, { 'X-Echo': 'yes' });
  });

  ctx.route('GET', '/_test/slow', (req, res, body, url) => {
    const ms = Math.max(0, Math.min(60000, Number(url.searchParams.get('ms')) || 0));
    setTimeout(() => { if (!res.destroyed) ctx.ok(res, { waited: ms }); }, ms);
  });

  ctx.route('GET', /^\/_test\/status\/\d+$/, (req, res, body, url) => {
    const code = Number(url.pathname.split('/').pop());
    ctx.json(res, code >= 200 && code < 600 ? code : 500, { status: 0, message: `status ${code}`, data: {} });
  });

  ctx.route('GET', '/_test/redirect', (req, res, body, url) => {
    const to = url.searchParams.get('to') || '/';
    res.writeHead(302, { Location: to.startsWith('/') ? to : '/' });
    res.end();
  });
}

module.exports = { register };
