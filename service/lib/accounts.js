'use strict';
// Demo accounts and their sessions.
//
// Passwords are stored as salted scrypt hashes ("scrypt$N$r$p$salt$hash",
// salt and hash in base64) and compared in constant time. An unknown
// account, a wrong password and an empty one are refused alike.
//
// Sessions: a sign-in hands out a random token of 128 bits; the cookie rows
// and the other servers accept only tokens handed out here. A forced sign-in
// revokes the account's older tokens.

const crypto = require('crypto');

const SCRYPT_KEYLEN = 32;

function hashPassword(password, saltBytes) {
  const salt = saltBytes || crypto.randomBytes(16);
  const N = 16384;
  const r = 8;
  const p = 1;
  const hash = crypto.scryptSync(String(password), salt, SCRYPT_KEYLEN, { N, r, p });
  return `scrypt$${N}$${r}$${p}$${salt.toString('base64')}$${hash.toString('base64')}`;
}

// A dummy hash compared against when the account is unknown, so that an
// unknown account costs the same time as a wrong password.
const DUMMY_HASH = hashPassword('no account here', Buffer.alloc(16, 7));

function verifyPassword(stored, password) {
  const parts = typeof stored === 'string' ? stored.split('$') : [];
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const N = Number(parts[1]);
  const r = Number(parts[2]);
  const p = Number(parts[3]);
  if (!(N > 1 && N <= 1 << 20 && r > 0 && r <= 32 && p > 0 && p <= 16)) return false;
  const salt = Buffer.from(parts[4], 'base64');
  const expected = Buffer.from(parts[5], 'base64');
  if (expected.length !== SCRYPT_KEYLEN) return false;
  const actual = crypto.scryptSync(String(password), salt, SCRYPT_KEYLEN, { N, r, p, maxmem: 64 * 1024 * 1024 });
  return crypto.timingSafeEqual(actual, expected);
}

function users(ctx) {
  return Array.isArray(ctx.data.users) ? ctx.data.users : [];
}

function byId(ctx, id) {
  return users(ctx).find((u) => u && String(u.id) === String(id)) || null;
}

function byName(ctx, name) {
  if (typeof name !== 'string' || name === '') return null;
  return users(ctx).find((u) => u && u.username === name) || null;
}

// The account when the name and the password match, else null. Every
// refusal takes one scrypt computation.
function checkPassword(ctx, username, password) {
  const user = byName(ctx, String(username || ''));
  const ok = verifyPassword(user ? user.password : DUMMY_HASH, String(password || ''));
  return user && ok && password ? user : null;
}

// token -> user id; shared with the socket.io namespaces through ctx.sessions.
function sessions(ctx) {
  if (!(ctx.sessions instanceof Map)) ctx.sessions = new Map();
  return ctx.sessions;
}

function revokeTokens(ctx, userId) {
  const map = sessions(ctx);
  for (const [token, uid] of map) {
    if (String(uid) === String(userId)) map.delete(token);
  }
}

function issueToken(ctx, userId, revokeOlder) {
  if (revokeOlder) revokeTokens(ctx, userId);
  const token = crypto.randomBytes(16).toString('hex');
  sessions(ctx).set(token, userId);
  return token;
}

// The account of a token handed out here, else null.
function userOfToken(ctx, token) {
  if (typeof token !== 'string' || token === '') return null;
  const uid = sessions(ctx).get(token);
  return uid === undefined ? null : byId(ctx, uid);
}

function cookieValue(cookie, name) {
  for (const part of String(cookie || '').split(';')) {
    const eq = part.indexOf('=');
    if (eq > 0 && part.slice(0, eq).trim() === name) {
      try {
        return decodeURIComponent(part.slice(eq + 1).trim());
      } catch (e) {
        return '';
      }
    }
  }
  return '';
}

// The account behind a request's session cookie ("__ynkn__" on the test
// service, "__ynk__" on production), else null.
function userOfCookie(ctx, cookie) {
  return userOfToken(ctx, cookieValue(cookie, '__ynkn__')) || userOfToken(ctx, cookieValue(cookie, '__ynk__'));
}

module.exports = {
  hashPassword, verifyPassword, checkPassword, byId, byName, issueToken, revokeTokens, userOfToken,
  userOfCookie, cookieValue,
};
