'use strict';
// Demo accounts and their sessions.
//
// Passwords are stored as salted scrypt hashes ("scrypt$N$r$p$salt$hash",
// salt and hash in base64) and compared in constant time. An unknown
// account, a wrong password and an empty one are refused alike. The check
// runs on the thread pool, never on the event loop, one at a time per
// address (more wait their turn), and repeated failures slow down: after
// a few free ones, an account that keeps failing from one address, or an
// address that keeps failing at all, is refused unchecked for a while that
// doubles with each further failure (at most 30 s; a success clears the
// account's count at that address, the counts fade after a quiet quarter of
// an hour). An account's failures are counted per address: a stranger who
// keeps guessing an account's password slows himself down, never the
// account's owner signing in from elsewhere.
//
// Sessions: a sign-in hands out a random token of 128 bits; the cookie rows
// and the other servers accept only tokens handed out here. A forced sign-in
// revokes the account's older tokens. A token ends after two hours unused or
// a day after it was handed out (LC_SERVICE_SESSION_IDLE_MS and
// LC_SERVICE_SESSION_MAX_MS change both), and an account holds at most 64:
// a new one pushes out the one unused the longest.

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

// Whether the password matches the stored hash, checked on the thread
// pool: resolves to true or false.
function verifyPassword(stored, password) {
  const parts = typeof stored === 'string' ? stored.split('$') : [];
  if (parts.length !== 6 || parts[0] !== 'scrypt') return Promise.resolve(false);
  const N = Number(parts[1]);
  const r = Number(parts[2]);
  const p = Number(parts[3]);
  if (!(N > 1 && N <= 1 << 20 && r > 0 && r <= 32 && p > 0 && p <= 16)) return Promise.resolve(false);
  const salt = Buffer.from(parts[4], 'base64');
  const expected = Buffer.from(parts[5], 'base64');
  if (expected.length !== SCRYPT_KEYLEN) return Promise.resolve(false);
  return new Promise((resolve) => {
    crypto.scrypt(String(password), salt, SCRYPT_KEYLEN, { N, r, p, maxmem: 64 * 1024 * 1024 }, (err, actual) => {
      resolve(!err && crypto.timingSafeEqual(actual, expected));
    });
  });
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

const FREE_ACCOUNT_FAILURES = 5;
const FREE_ADDRESS_FAILURES = 20;
const LONGEST_WAIT_MS = 30000;
const FAILURES_FADE_MS = 15 * 60 * 1000;
const MAX_TRACKED = 10000;         // accounts and addresses with failures kept
const CHECKS_PER_ADDRESS = 1;      // password checks of one address at a time
const MAX_WAITING = 1000;          // checks of one address waiting their turn
const MAX_NAME = 64;               // characters of an account name tracked

// The first wait after the free failures (LC_SERVICE_SIGNIN_WAIT_MS for
// tests on a slow machine; a second by default).
function firstWaitMs() {
  return Number(process.env.LC_SERVICE_SIGNIN_WAIT_MS) || 1000;
}

function guard(ctx) {
  if (!ctx.signInGuard) ctx.signInGuard = { failures: new Map(), addresses: new Map() };
  return ctx.signInGuard;
}

function failureOf(g, key, now) {
  const f = g.failures.get(key);
  if (f && now - f.last > FAILURES_FADE_MS) {
    g.failures.delete(key);
    return null;
  }
  return f || null;
}

function blocked(g, key, now) {
  const f = failureOf(g, key, now);
  return !!f && f.until > now;
}

function noteFailure(g, key, free, now) {
  const f = failureOf(g, key, now) || { count: 0, last: now, until: 0 };
  f.count += 1;
  f.last = now;
  if (f.count > free) f.until = now + Math.min(LONGEST_WAIT_MS, firstWaitMs() * 2 ** Math.min(f.count - free - 1, 15));
  g.failures.delete(key);
  g.failures.set(key, f);
  while (g.failures.size > MAX_TRACKED) g.failures.delete(g.failures.keys().next().value);
}

// Runs job() when the address has a free slot; false when too many wait.
function whenFree(g, address, job) {
  let q = g.addresses.get(address);
  if (!q) {
    q = { running: 0, waiting: [] };
    g.addresses.set(address, q);
  }
  if (q.waiting.length >= MAX_WAITING) return false;
  q.waiting.push(job);
  const pump = () => {
    while (q.running < CHECKS_PER_ADDRESS && q.waiting.length > 0) {
      const next = q.waiting.shift();
      q.running += 1;
      Promise.resolve().then(next).catch(() => {}).then(() => {
        q.running -= 1;
        if (q.running === 0 && q.waiting.length === 0) g.addresses.delete(address);
        else pump();
      });
    }
  };
  pump();
  return true;
}

// Checks a sign-in from `address` (the peer's IP address). Resolves to
// {user} when the name and the password match, {user: null} when they do
// not, {user: null, slowed: true} when the account or the address failed
// too often lately and the password was not even looked at.
function checkPassword(ctx, username, password, address) {
  const g = guard(ctx);
  const name = String(username || '').slice(0, MAX_NAME);
  const addressKey = `a:${String(address || '')}`;
  // JSON keeps the name and the address apart whatever either holds.
  const accountKey = `u:${JSON.stringify([name, String(address || '')])}`;
  return new Promise((resolve) => {
    const queued = whenFree(g, addressKey, async () => {
      const now = Date.now();
      if (blocked(g, accountKey, now) || blocked(g, addressKey, now)) {
        resolve({ user: null, slowed: true });
        return;
      }
      const user = byName(ctx, String(username || ''));
      const ok = await verifyPassword(user ? user.password : DUMMY_HASH, String(password || ''));
      const later = Date.now();
      if (user && ok && password) {
        g.failures.delete(accountKey);
        resolve({ user });
        return;
      }
      noteFailure(g, accountKey, FREE_ACCOUNT_FAILURES, later);
      noteFailure(g, addressKey, FREE_ADDRESS_FAILURES, later);
      resolve({ user: null });
    });
    if (!queued) resolve({ user: null, slowed: true });
  });
}

const MAX_TOKENS_PER_ACCOUNT = 64;
const SWEEP_MS = 60 * 1000;

function idleMs() {
  return Number(process.env.LC_SERVICE_SESSION_IDLE_MS) || 2 * 3600 * 1000;
}

function lifetimeMs() {
  return Number(process.env.LC_SERVICE_SESSION_MAX_MS) || 24 * 3600 * 1000;
}

function expired(s, now) {
  return now - s.used > idleMs() || now - s.issued > lifetimeMs();
}

// token -> {uid, issued, used}; shared with the socket.io namespaces
// through ctx.sessions. Expired tokens are swept once a minute as well.
function sessions(ctx) {
  if (!(ctx.sessions instanceof Map)) {
    ctx.sessions = new Map();
    const map = ctx.sessions;
    const timer = setInterval(() => {
      const now = Date.now();
      for (const [token, s] of map) if (expired(s, now)) map.delete(token);
    }, SWEEP_MS);
    timer.unref();
  }
  return ctx.sessions;
}

function revokeTokens(ctx, userId) {
  const map = sessions(ctx);
  for (const [token, s] of map) {
    if (String(s.uid) === String(userId)) map.delete(token);
  }
}

// Ends one session (a sign-out).
function revokeToken(ctx, token) {
  if (typeof token === 'string') sessions(ctx).delete(token);
}

function issueToken(ctx, userId, revokeOlder) {
  if (revokeOlder) revokeTokens(ctx, userId);
  const map = sessions(ctx);
  const own = [...map].filter(([, s]) => String(s.uid) === String(userId));
  if (own.length >= MAX_TOKENS_PER_ACCOUNT) {
    own.sort((a, b) => a[1].used - b[1].used);
    for (const [token] of own.slice(0, own.length - MAX_TOKENS_PER_ACCOUNT + 1)) map.delete(token);
  }
  const token = crypto.randomBytes(16).toString('hex');
  const now = Date.now();
  map.set(token, { uid: userId, issued: now, used: now });
  return token;
}

// The account of a live token handed out here, else null. Each use keeps
// the session from going idle.
function userOfToken(ctx, token) {
  if (typeof token !== 'string' || token === '') return null;
  const map = sessions(ctx);
  const s = map.get(token);
  if (!s) return null;
  const now = Date.now();
  if (expired(s, now)) {
    map.delete(token);
    return null;
  }
  s.used = now;
  return byId(ctx, s.uid);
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
  hashPassword, verifyPassword, checkPassword, byId, byName, issueToken, revokeTokens, revokeToken, userOfToken,
  userOfCookie, cookieValue,
};
