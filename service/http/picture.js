'use strict';
// Picture bodies and the picture upload:
//   GET  /img/avatar/<user id>.png   the avatar of a demo user (PNG)
//   GET  /img/pic/<name>             a picture (PNG, 16 x 16): the names the
//                                    seeded courses, channels and ads use
//                                    (course-<id>.png for any course); with
//                                    the test hooks any name, ?fmt=png or bmp
//                                    and ?w=, ?h= its size. The format does
//                                    not follow the name.
//   POST /live/course/upload         (row 28) multipart upload, field "file",
//                                    with the session cookie (else HTTP 401);
//                                    reply {"status": true, "thumb", "origin"}
//                                    plus what arrived (name, field, size, md5);
//                                    a body over 16 MB is refused unread (413)
//   GET  /upload/<key>/<name>        the bytes of an earlier upload. The key
//                                    is a random 128-bit name given by the
//                                    upload: only those the address was given
//                                    to (the sender, and the receivers of the
//                                    message or troop that carries it) can
//                                    name it. The picture downloader sends no
//                                    session, so the address is what admits.
// Test hooks (LC_SERVICE_TEST_HOOKS=1 only):
//   GET  /img/garbage/<any name>     bytes that are no picture
//   GET  /img/big/<any name>?bytes=N a PNG signature followed by N bytes
const pictureCheck = require('./lib/picture_check');
const crypto = require('crypto');
const accounts = require('../lib/accounts');
const hooks = require('./lib/testhooks');
const pictures = require('./lib/pictures');

const MAX_UPLOADS = 50;
const MAX_UPLOAD_BODY = 16 * 1024 * 1024;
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

// Whether a /img/pic/ path is one the seeded data hands out.
function seededPicture(ctx, pathname) {
  const named = (link) => typeof link === 'string' && link === pathname;
  const d = ctx.data;
  if (/^\/img\/pic\/course-([0-9]{1,9})\.png$/.test(pathname)) {
    const id = pathname.slice('/img/pic/course-'.length, -'.png'.length);
    if ((d.courses || []).some((c) => c && String(c.id) === id)) return true;
  }
  return ['courses', 'channels', 'ads'].some((k) => Array.isArray(d[k]) &&
    d[k].some((x) => x && (named(x.image_url) || named(x.icon))));
}

function register(ctx) {
  hooks.install(ctx);
  // key -> bytes, the oldest dropped beyond MAX_UPLOADS.
  const uploads = new Map();

  ctx.route('GET', /^\/img\/avatar\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const id = url.pathname.split('/').pop().replace(/\.[^.]*$/, '');
    sendBytes(res, 'image/png', pictures.png(16, 16, pictures.colourOf(id)));
  }));

  ctx.route('GET', /^\/img\/pic\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    if (!hooks.enabled()) {
      if (!seededPicture(ctx, url.pathname)) {
        ctx.json(res, 404, { status: 0, message: 'not found', data: {} });
        return;
      }
      sendBytes(res, 'image/png', pictures.png(16, 16, pictures.colourOf(url.pathname)));
      return;
    }
    const w = side(url.searchParams.get('w'));
    const h = side(url.searchParams.get('h'));
    const colour = pictures.colourOf(url.pathname);
    if (url.searchParams.get('fmt') === 'bmp') sendBytes(res, 'image/bmp', pictures.bmp(w, h, colour));
    else sendBytes(res, 'image/png', pictures.png(w, h, colour));
  }));

  if (hooks.enabled()) {
    ctx.route('GET', /^\/img\/garbage\/[^/]+$/, hooks.withFaults(ctx, (req, res) => {
      sendBytes(res, 'image/png', Buffer.from('this is not a picture\n', 'utf8'));
    }));

    ctx.route('GET', /^\/img\/big\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
      const n = Math.max(0, Math.min(MAX_BIG_BYTES, Number(url.searchParams.get('bytes')) || 0));
      const bytes = Buffer.alloc(8 + n);
      Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]).copy(bytes);
      sendBytes(res, 'image/png', bytes);
    }));
  }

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
    const key = crypto.randomBytes(16).toString('hex');
    uploads.set(key, file.data);
    if (uploads.size > MAX_UPLOADS) uploads.delete(uploads.keys().next().value);
    const safeName = encodeURIComponent(file.filename || 'file');
    const origin = `${hooks.baseUrl(req)}/upload/${key}/${safeName}`;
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
  }), { maxBody: MAX_UPLOAD_BODY });

  ctx.route('GET', /^\/upload\/[0-9a-f]{32}\/[^/]+$/, hooks.withFaults(ctx, (req, res, body, url) => {
    const data = uploads.get(url.pathname.split('/')[2]);
    if (!data) {
      ctx.json(res, 404, { status: 0, message: 'not found', data: {} });
      return;
    }
    sendBytes(res, 'application/octet-stream', data);
  }));
}

module.exports = { register };
