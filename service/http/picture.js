'use strict';
// Picture bodies and the picture upload:
//   GET  /img/avatar/<user id>.png   the avatar of a demo user (PNG)
//   GET  /img/pic/<any name>         a picture; ?fmt=png (default) or bmp,
//                                    ?w= and ?h= its size (16 by default).
//                                    The format does not follow the name.
//   GET  /img/garbage/<any name>     bytes that are no picture
//   GET  /img/big/<any name>?bytes=N a PNG signature followed by N bytes
//   POST /live/course/upload         (row 28) multipart upload, field "file",
//                                    with the session cookie (else HTTP 401);
//                                    reply {"status": true, "thumb", "origin"}
//                                    plus what arrived (name, field, size, md5)
//   GET  /upload/<n>/<name>          the bytes of an earlier upload
const pictureCheck = require('./lib/picture_check');
const crypto = require('crypto');
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const pictures = require('./lib/pictures');

const MAX_UPLOADS = 50;
const MAX_PICTURE_SIDE = 2048;
const MAX_BIG_BYTES = 64 * 1024 * 1024;

function sendBytes(res, type, bytes) {
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': bytes.length });
  res.end(bytes);
}

function side(value) {
  const n = Number(value) || 16;
  return Math.max(1, Math.min(MAX_PICTURE_SIDE, Math.floor(n)));
}

// The parts of a multipart/form-data body: [{name, filename, data}].
function parseMultipart(contentType, body) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return [];
  const boundary = Buffer.from('--' + (m[1] || m[2]).trim(), 'latin1');
  const parts = [];
  let pos = body.indexOf(boundary);
  while (pos >= 0) {
    const start = pos + boundary.length;
    if (body.slice(start, start + 2).toString('latin1') === '--') break;
    const headEnd = body.indexOf('\r\n\r\n', start);
    if (headEnd < 0) break;
    const next = body.indexOf(boundary, headEnd + 4);
    if (next < 0) break;
    const head = body.slice(start, headEnd).toString('utf8');
    const name = /name="([^"]*)"/i.exec(head);
    const filename = /filename="([^"]*)"/i.exec(head);
    parts.push({
      name: name ? name[1] : '',
      filename: filename ? filename[1] : '',
      data: body.slice(headEnd + 4, next - 2),  // without the CR LF before the boundary
    });
    pos = next;
  }
  return parts;
}

function register(ctx) {
  hooks.install(ctx);
  const uploads = [];

  ctx.route('GET', /^\/img\/avatar\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const id = url.pathname.split('/').pop().replace(/\.[^.]*$/, '');
    sendBytes(res, 'image/png', pictures.png(16, 16, pictures.colourOf(id)));
  }));

  ctx.route('GET', /^\/img\/pic\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const w = side(url.searchParams.get('w'));
    const h = side(url.searchParams.get('h'));
    const colour = pictures.colourOf(url.pathname);
    if (url.searchParams.get('fmt') === 'bmp') sendBytes(res, 'image/bmp', pictures.bmp(w, h, colour));
    else sendBytes(res, 'image/png', pictures.png(w, h, colour));
  }));

  ctx.route('GET', /^\/img\/garbage\/[^/]+$/, hooks.withFaults(ctx, (req, res) => {
    sendBytes(res, 'image/png', Buffer.from('this is not a picture\n', 'utf8'));
  }));

  ctx.route('GET', /^\/img\/big\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const n = Math.max(0, Math.min(MAX_BIG_BYTES, Number(url.searchParams.get('bytes')) || 0));
    const bytes = Buffer.alloc(8 + n);
    Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]).copy(bytes);
    sendBytes(res, 'image/png', bytes);
  }));

  ctx.route('POST', '/live/course/upload', hooks.withFaults(ctx, (req, res, body) => {
    if (!accounts.userOfCookie(ctx, req.headers.cookie)) {
      ctx.json(res, 401, { status: false, message: '请先登录' });
      return;
    }
    const file = parseMultipart(req.headers['content-type'], body).find((p) => p.name === 'file');
    if (!file) {
      ctx.json(res, 200, { status: false, message: 'no file' });
      return;
    }
    // Only a picture within the bounds is taken (see lib/picture_check.js).
    const why = pictureCheck.refusal(file.data);
    if (why) {
      ctx.json(res, 200, { status: false, message: why });
      return;
    }
    uploads.push(file.data);
    if (uploads.length > MAX_UPLOADS) uploads[uploads.length - 1 - MAX_UPLOADS] = null;
    const n = uploads.length - 1;
    const safeName = encodeURIComponent(file.filename || 'file');
    const origin = `${hooks.baseUrl(req)}/upload/${n}/${safeName}`;
    // The addresses handed out here are the only ones a troop may take as
    // its logo.
    if (!(ctx.issuedUploads instanceof Set)) ctx.issuedUploads = new Set();
    ctx.issuedUploads.add(origin);
    ctx.json(res, 200, {
      status: true,
      thumb: origin + '?thumb=1',
      origin,
      name: file.filename,
      field: file.name,
      size: file.data.length,
      md5: crypto.createHash('md5').update(file.data).digest('hex'),
    });
  }));

  ctx.route('GET', /^\/upload\/\d+\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const n = Number(url.pathname.split('/')[2]);
    const data = uploads[n];
    if (!data) {
      ctx.json(res, 404, { status: 0, message: 'not found', data: {} });
      return;
    }
    sendBytes(res, 'application/octet-stream', data);
  }));
}

module.exports = { register };
