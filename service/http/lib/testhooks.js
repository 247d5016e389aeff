'use strict';
// Test hooks of the stand-in's HTTP side, shared by the route files of the
// data services:
//  - a log of the requests the service received (method, path, query,
//    headers, body), read with GET /_test/requests and emptied with
//    DELETE /_test/requests or POST /_test/requests/clear, so that tests
//    can see what the client sent;
//  - faults a test arms for a path with POST /_test/fault
//    {"path": "/v2/member/view",
//     "kind": "slow"|"hold"|"late"|"broken"|"status"|"close"|"cut"|"body"|"huge"|"nested"|"trickle",
//     "ms": 1500, "status": 500, "times": 1, "body": "<reply text>", "size": <bytes>, "depth": <n>}
//    ("status" with a body answers that body under the error status; "cut"
//    starts a reply and resets the connection in its middle; "trickle" sends
//    a reply one byte every "ms" (1000 by default) that never ends, until the
//    peer gives up or two minutes have passed; "hold" keeps the request
//    unanswered until POST /_test/fault/release {"path": ...} (every path
//    without one) or a clear, then answers it as usual; "late" makes the
//    reply at once, from the state the service has now, and holds it until
//    its "ms" have passed (when given) or it is released as a held one: an
//    answer overtaken by the answers of later requests)
//    and clears with DELETE /_test/fault or POST /_test/fault/clear.
//    GET /_test/fault/held lists the paths of the held requests, oldest
//    first (a "late" one once its handler has run).
//    Routes wrapped with withFaults() obey them.
// All of it exists only with LC_SERVICE_TEST_HOOKS=1 (the test fixtures set
// it; the run command does not): without it no /_test/ route answers, no
// request is recorded and no fault can be armed.
const { targetOf } = require('../../lib/target');

const MAX_LOG = 500;
const MAX_BODY_LOG = 64 * 1024;

const state = { log: [], faults: new Map(), held: [], installed: new WeakSet() };

// Answers the held requests of a path (all when none is given).
function release(path) {
  const now = state.held.filter((h) => path === undefined || h.path === path);
  state.held = state.held.filter((h) => !now.includes(h));
  now.forEach((h) => h.answer());
  return now.length;
}

function enabled() {
  return process.env.LC_SERVICE_TEST_HOOKS === '1';
}

function install(ctx) {
  if (!enabled()) return;
  if (state.installed.has(ctx.server)) return;
  state.installed.add(ctx.server);

  ctx.server.on('request', (req) => {
    // A target the service answers 400 is not logged (nor the log's end).
    const url = targetOf(req.url);
    if (!url || url.pathname.startsWith('/_test/') || url.pathname.startsWith('/socket.io/')) return;
    const entry = {
      method: req.method,
      path: url.pathname,
      query: url.search.startsWith('?') ? url.search.slice(1) : url.search,
      headers: req.headers,
      body: '',
      bodySize: 0,
    };
    const chunks = [];
    req.on('data', (c) => {
      entry.bodySize += c.length;
      if (entry.bodySize <= MAX_BODY_LOG) chunks.push(c);
    });
    req.on('end', () => { entry.body = Buffer.concat(chunks).toString('latin1'); });
    state.log.push(entry);
    if (state.log.length > MAX_LOG) state.log.shift();
  });

  ctx.route('GET', '/_test/requests', (req, res) => ctx.json(res, 200, state.log));
  const clearLog = (req, res) => {
    state.log.length = 0;
    ctx.json(res, 200, { cleared: true });
  };
  ctx.route('DELETE', '/_test/requests', clearLog);
  ctx.route('POST', '/_test/requests/clear', clearLog);
  ctx.route('POST', '/_test/fault', (req, res, body) => {
    let f;
    try { f = JSON.parse(body.toString('utf8')); } catch (e) { f = null; }
    if (!f || typeof f.path !== 'string' || !f.kind) {
      ctx.json(res, 400, { armed: false });
      return;
    }
    state.faults.set(f.path, {
      kind: String(f.kind),
      ms: Number(f.ms) || 0,
      status: Number(f.status) || 500,
      times: f.times === undefined ? 1 : Number(f.times),
      body: f.body === undefined ? '' : String(f.body),
      size: Number(f.size) || 9 * 1024 * 1024,
      depth: Number(f.depth) || 100000,
    });
    ctx.json(res, 200, { armed: true });
  });
  const clearFaults = (req, res) => {
    state.faults.clear();
    release();
    ctx.json(res, 200, { cleared: true });
  };
  ctx.route('POST', '/_test/fault/release', (req, res, body) => {
    let r;
    try { r = JSON.parse(body.toString('utf8') || '{}') || {}; } catch (e) { r = {}; }
    ctx.json(res, 200, { released: release(typeof r.path === 'string' ? r.path : undefined) });
  });
  ctx.route('GET', '/_test/fault/held', (req, res) => ctx.json(res, 200, { held: state.held.map((h) => h.path) }));
  ctx.route('DELETE', '/_test/fault', clearFaults);
  ctx.route('POST', '/_test/fault/clear', clearFaults);
}

// A reply made now and sent later: the handler writes into `proxy`, which
// keeps what it is told until send() plays it onto the real reply; from
// then on it passes everything straight through (a handler that answers
// after a wait of its own is sent when it ends). Everything else of the
// reply (its socket, its events) is the real one's.
function deferredReply(res) {
  const calls = [];
  let live = false;
  let begun = false;
  let ended = false;
  const keep = (name, after) => (...args) => {
    calls.push([name, args]);
    if (after) after();
    return proxy;
  };
  const kept = {
    writeHead: keep('writeHead', () => { begun = true; }),
    setHeader: keep('setHeader'),
    removeHeader: keep('removeHeader'),
    write: (...args) => {
      begun = true;
      calls.push(['write', args]);
      return true;
    },
    end: keep('end', () => { begun = true; ended = true; }),
    destroy: keep('destroy'),
  };
  const proxy = new Proxy(res, {
    get(target, prop) {
      if (!live) {
        if (Object.prototype.hasOwnProperty.call(kept, prop)) return kept[prop];
        if (prop === 'headersSent') return begun;
        if (prop === 'writableEnded') return ended;
      }
      const value = Reflect.get(target, prop, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
  const send = () => {
    if (live) return;
    live = true;
    if (res.destroyed) return;
    for (const [name, args] of calls) res[name](...args);
  };
  return { proxy, send };
}

// Takes one use of the fault armed for this path, if any.
function takeFault(path) {
  const f = state.faults.get(path);
  if (!f) return null;
  if (f.times > 0 && --f.times === 0) state.faults.delete(path);
  return f;
}

function withFaults(ctx, handler) {
  return (req, res, body, url) => {
    const f = takeFault(url.pathname);
    if (!f) return handler(req, res, body, url);
    switch (f.kind) {
      case 'slow':
        setTimeout(() => { if (!res.destroyed) ctx.call(handler, req, res, body, url); }, f.ms);
        return undefined;
      case 'hold':
        state.held.push({
          path: url.pathname,
          answer: () => { if (!res.destroyed) ctx.call(handler, req, res, body, url); },
        });
        return undefined;
      case 'late': {
        const late = deferredReply(res);
        ctx.call(handler, req, late.proxy, body, url);
        const held = { path: url.pathname, answer: late.send };
        state.held.push(held);
        if (f.ms > 0) {
          setTimeout(() => {
            state.held = state.held.filter((h) => h !== held);
            late.send();
          }, f.ms);
        }
        return undefined;
      }
      case 'broken': {
        // A reply that breaks off in the middle of its JSON.
        const text = Buffer.from('{"status": 200, "data": {"id": 1, "na', 'utf8');
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': text.length });
        res.end(text);
        return undefined;
      }
      case 'status': {
        // An error status, with the row's own error body when one is given.
        if (!f.body) {
          ctx.json(res, f.status, { status: 0, message: 'fault', data: {} });
          return undefined;
        }
        const text = Buffer.from(f.body, 'utf8');
        res.writeHead(f.status, { 'Content-Type': 'application/json', 'Content-Length': text.length });
        res.end(text);
        return undefined;
      }
      case 'huge': {
        // A well-formed reply far beyond what a reader accepts.
        const size = Math.min(Math.max(f.size, 1024), 64 * 1024 * 1024);
        const text = Buffer.alloc(size, ' ');
        Buffer.from('{"status":200,"data":[').copy(text, 0);
        Buffer.from(']}').copy(text, size - 2);
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': text.length });
        res.end(text);
        return undefined;
      }
      case 'nested': {
        const depth = Math.min(Math.max(f.depth, 1), 1000000);
        const text = Buffer.from('['.repeat(depth) + ']'.repeat(depth), 'utf8');
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': text.length });
        res.end(text);
        return undefined;
      }
      case 'close':
        req.socket.destroy();
        return undefined;
      case 'cut': {
        // The reply starts, then the connection is reset in its middle.
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': 4096 });
        res.write(Buffer.alloc(512, 0x89), () => setTimeout(() => req.socket.destroy(), 50));
        return undefined;
      }
      case 'trickle': {
        const every = Math.max(10, f.ms || 1000);
        const text = '{"status":200,"data":[';
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': 1024 * 1024 });
        let sent = 0;
        const timer = setInterval(() => {
          if (res.destroyed || sent * every > 120000) {
            clearInterval(timer);
            res.destroy();
            return;
          }
          res.write(sent < text.length ? text[sent] : ' ');
          sent += 1;
        }, every);
        res.on('close', () => clearInterval(timer));
        return undefined;
      }
      case 'body': {
        // Any reply text at all (a reply of the wrong shape).
        const text = Buffer.from(String(f.body || ''), 'utf8');
        res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': text.length });
        res.end(text);
        return undefined;
      }
      default:
        return handler(req, res, body, url);
    }
  };
}

// Absolute address on this service for a path, as seen by the client.
function baseUrl(req) {
  return `http://${req.headers.host || '127.0.0.1'}`;
}

function absolute(req, link) {
  return typeof link === 'string' && link.startsWith('/') ? baseUrl(req) + link : link;
}

module.exports = { enabled, install, withFaults, baseUrl, absolute };
