'use strict';
// Loopback stand-in of the class service: the HTTP API and the socket.io
// servers the client talks to, on 127.0.0.1 only.
//
//   node server.js [--port N] [--port-file FILE] [--no-stdin] [--seed FILE] [--id-file FILE]
//
// --seed FILE: a JSON object whose top-level keys replace those of
// data/demo.json (the users stay unless the seed names its own).
// --id-file FILE: where the IM message ids handed out are reserved, so that
// a restarted service goes on above them (lib/message_ids.js).
// --port 0 (the default) takes any free port; the chosen port is printed as
// "listening <port>" on standard output and, when asked, written to a file.
// Every file in http/ and sio/ exports register(ctx) and adds its own routes
// or socket.io events, so each subsystem keeps its part of the service apart.
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Server } = require('socket.io');
const { targetOf } = require('./lib/target');

function parseArgs(argv) {
  const args = { port: 0, portFile: '', watchStdin: true, seed: '', idFile: '' };
  for (let i = 2; i < argv.length; i++) {
    if (argv[i] === '--port') args.port = Number(argv[++i]) || 0;
    else if (argv[i] === '--port-file') args.portFile = argv[++i];
    else if (argv[i] === '--no-stdin') args.watchStdin = false;
    else if (argv[i] === '--seed') args.seed = argv[++i] || '';
    else if (argv[i] === '--id-file') args.idFile = argv[++i] || '';
  }
  return args;
}

// The longest request body a route reads unless it says otherwise.
const MAX_BODY = 1024 * 1024;
// The test hooks' routes (present only with them) take what tests push.
const MAX_TEST_BODY = 64 * 1024 * 1024;
// How long a refused request's connection may stay after the answer.
const REFUSED_LINGER_MS = 30000;

function loadData(seed) {
  const file = path.join(__dirname, 'data', 'demo.json');
  const data = JSON.parse(fs.readFileSync(file, 'utf8'));
  if (seed) Object.assign(data, JSON.parse(fs.readFileSync(seed, 'utf8')));
  return data;
}

function createService(options) {
  const opts = options || {};
  const routes = [];
  const ctx = {
    data: loadData(opts.seed),
    messageIdFile: opts.idFile || '',
    // route(method, path or RegExp, handler(req, res, body, url), options)
    // One area answers a row: a second route of the same method and path
    // would never be reached, so it is a mistake of the service.
    // options.maxBody: the largest request body the route reads (bytes;
    // MAX_BODY unless given, MAX_TEST_BODY for the test hooks' /_test/
    // routes); a longer one is answered 413 unread.
    route(method, match, handler, options) {
      if (typeof match === 'string' && routes.some((r) => r.method === method.toUpperCase() && r.match === match)) {
        throw new Error(`${method} ${match} is answered twice`);
      }
      const testRoute = typeof match === 'string' && match.startsWith('/_test/');
      const maxBody = Number((options || {}).maxBody) || (testRoute ? MAX_TEST_BODY : MAX_BODY);
      routes.push({ method: method.toUpperCase(), match, handler, maxBody });
    },
    json(res, status, obj, headers) {
      const body = Buffer.from(JSON.stringify(obj), 'utf8');
      res.writeHead(status, Object.assign({
        'Content-Type': 'application/json; charset=utf-8',
        'Content-Length': body.length,
      }, headers || {}));
      res.end(body);
    },
    // The reply shape every API row uses: status, message, data.
    ok(res, data, headers) {
      ctx.json(res, 200, { status: 1, message: 'ok', data: data === undefined ? {} : data }, headers);
    },
    fail(res, status, message) {
      ctx.json(res, 200, { status, message, data: {} });
    },
    // Runs a handler, now or later: whatever it throws or rejects with is
    // answered 500 (or ends the connection when the reply has begun), never
    // the service's end.
    call(handler, req, res, body, url) {
      const failed = (e) => {
        process.stderr.write(`[http] ${req.method} ${url.pathname}: ${e && e.stack ? e.stack : e}\n`);
        if (res.headersSent || res.writableEnded) {
          res.destroy();
          return;
        }
        ctx.json(res, 500, { status: 0, message: 'internal error', data: {} });
      };
      try {
        const r = handler(req, res, body, url);
        if (r && typeof r.then === 'function') r.then(undefined, failed);
      } catch (e) {
        failed(e);
      }
    },
  };

  // An answer to a request whose body is not wanted: the rest of the body
  // is read and thrown away (nothing of it is kept), the service's side of
  // the connection ends after the answer, and the connection is cut a little
  // later unless the peer ends it first. Closing both sides at once would
  // reset the connection while the peer still sends, and a peer slow to
  // read could lose the answer.
  const refuse = (req, res, status, message) => {
    req.resume();
    const socket = req.socket;
    // Node's server calls destroySoon() after an answer with "Connection:
    // close": here that ends the service's side only.
    socket.destroySoon = () => socket.end();
    const cut = setTimeout(() => socket.destroy(), REFUSED_LINGER_MS);
    cut.unref();
    socket.once('close', () => clearTimeout(cut));
    res.shouldKeepAlive = false;
    ctx.json(res, status, { status: 0, message, data: {} }, { Connection: 'close' });
  };

  const server = http.createServer((req, res) => {
    const url = targetOf(req.url);
    if (!url) {
      refuse(req, res, 400, 'bad request target');
      return;
    }
    const route = routes.find((r) => (r.method === req.method || r.method === '*') &&
      (r.match instanceof RegExp ? r.match.test(url.pathname) : r.match === url.pathname));
    const maxBody = route ? route.maxBody : MAX_BODY;
    const declared = req.headers['content-length'];
    if (declared !== undefined && !(Number(declared) <= maxBody)) {
      refuse(req, res, 413, 'request body too large');
      return;
    }
    const chunks = [];
    let size = 0;
    let over = false;
    req.on('data', (c) => {
      if (over) return;
      size += c.length;
      if (size > maxBody) {
        over = true;
        chunks.length = 0;
        refuse(req, res, 413, 'request body too large');
        return;
      }
      chunks.push(c);
    });
    req.on('error', () => {});
    req.on('end', () => {
      if (over) return;
      const body = Buffer.concat(chunks);
      if (!route) {
        ctx.json(res, 404, { status: 0, message: 'not found', data: {} });
        return;
      }
      ctx.call(route.handler, req, res, body, url);
    });
  });
  // A request the HTTP parser cannot read: 400 and the connection ends.
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
    } else {
      socket.destroy();
    }
  });

  const io = new Server(server, {
    allowEIO3: true,
    maxHttpBufferSize: 1e7,
    pingInterval: Number(process.env.LC_SIO_PING_INTERVAL || 25000),
    pingTimeout: Number(process.env.LC_SIO_PING_TIMEOUT || 20000),
  });
  ctx.io = io;
  ctx.server = server;

  for (const dir of ['http', 'sio']) {
    const full = path.join(__dirname, dir);
    if (!fs.existsSync(full)) continue;
    for (const f of fs.readdirSync(full).sort()) {
      if (f.endsWith('.js')) require(path.join(full, f)).register(ctx);
    }
  }
  return ctx;
}

if (require.main === module) {
  const args = parseArgs(process.argv);
  const ctx = createService({ seed: args.seed, idFile: args.idFile });
  ctx.server.listen(args.port, '127.0.0.1', () => {
    const port = ctx.server.address().port;
    if (args.portFile) fs.writeFileSync(args.portFile, String(port));
    process.stdout.write(`listening ${port}\n`);
  });
  // The tests end the service by closing its standard input (so it never
  // outlives a crashed test) or by a signal.
  if (args.watchStdin) {
    process.stdin.on('end', () => process.exit(0));
    process.stdin.resume();
  }
  process.on('SIGTERM', () => process.exit(0));
  process.on('SIGINT', () => process.exit(0));
}

module.exports = { createService, MAX_BODY };
