'use strict';
// Loopback stand-in of the class service: the HTTP API and the socket.io
// servers the client talks to, on 127.0.0.1 only.
//
//   node server.js [--port N] [--port-file FILE] [--no-stdin] [--seed FILE]
//
// --seed FILE: a JSON object whose top-level keys replace those of
// data/demo.json (the users stay unless the seed names its own).
// --port 0 (the default) takes any free port; the chosen port is printed as
// "listening <port>" on standard output and, when asked, written to a file.
// Every file in http/ and sio/ exports register(ctx) and adds its own routes
// or socket.io events, so each subsystem keeps its part of the service apart.
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Server } = require('socket.io');

function parseArgs(argv) {
  const args = { port: 0, portFile: '', watchStdin: true, seed: '' };
  for (let i = 2; i < argv.length; i++) {
    if (argv[i] === '--port') args.port = Number(argv[++i]) || 0;
    else if (argv[i] === '--port-file') args.portFile = argv[++i];
    else if (argv[i] === '--no-stdin') args.watchStdin = false;
    else if (argv[i] === '--seed') args.seed = argv[++i] || '';
  }
  return args;
}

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
    // route(method, path or RegExp, handler(req, res, body, url))
    // One area answers a row: a second route of the same method and path
    // would never be reached, so it is a mistake of the service.
    route(method, match, handler) {
      if (typeof match === 'string' && routes.some((r) => r.method === method.toUpperCase() && r.match === match)) {
        throw new Error(`${method} ${match} is answered twice`);
      }
      routes.push({ method: method.toUpperCase(), match, handler });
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
  };

  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const body = Buffer.concat(chunks);
      const route = routes.find((r) => (r.method === req.method || r.method === '*') &&
        (r.match instanceof RegExp ? r.match.test(url.pathname) : r.match === url.pathname));
      if (!route) {
        ctx.json(res, 404, { status: 0, message: 'not found', data: {} });
        return;
      }
      try {
        route.handler(req, res, body, url);
      } catch (e) {
        ctx.json(res, 500, { status: 0, message: String(e && e.message), data: {} });
      }
    });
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
  const ctx = createService({ seed: args.seed });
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

module.exports = { createService };
