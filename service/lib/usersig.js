'use strict';
// The user's SDK signature that the sign-in replies carry ("qcloudSign"):
//
//   base64url(payload) "." base64url(HMAC-SHA256(key, payload))
//   payload = identifier "\n" application id "\n" expiry (Unix seconds)
//
// The IM SDK checks it at its login. The key is shared by this service and
// the IM SDK only (LC_USERSIG_KEY, the same built-in default on both sides);
// it never goes to the client. LC_SDK_APP_ID is the application the
// signatures are issued for, LC_USERSIG_TTL their lifetime in seconds.
const crypto = require('crypto');

const DEFAULT_KEY = 'liveclass-stand-in-usersig-key';
const DEFAULT_APP_ID = '1400000001';
const DEFAULT_TTL = 180 * 24 * 3600;

function b64url(buf) {
  return Buffer.from(buf).toString('base64').replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
}

function settings() {
  return {
    key: process.env.LC_USERSIG_KEY || DEFAULT_KEY,
    appId: process.env.LC_SDK_APP_ID || DEFAULT_APP_ID,
    ttl: Number(process.env.LC_USERSIG_TTL) || DEFAULT_TTL,
  };
}

// identifier: the user id as decimal text. opts may name another appId, ttl
// (seconds, negative for an expired signature) or key: for tests.
function makeUserSig(identifier, opts) {
  const o = Object.assign(settings(), opts || {});
  const expiry = Math.floor(Date.now() / 1000) + Number(o.ttl);
  const payload = Buffer.from(`${identifier}\n${o.appId}\n${expiry}`, 'utf8');
  const mac = crypto.createHmac('sha256', o.key).update(payload).digest();
  return `${b64url(payload)}.${b64url(mac)}`;
}

module.exports = { makeUserSig };

// node service/lib/usersig.js <identifier> [ttl seconds] [app id]: prints one
// signature (for tests that need one without a sign-in).
if (require.main === module) {
  const [id, ttl, appId] = process.argv.slice(2);
  const opts = {};
  if (ttl !== undefined && ttl !== '') opts.ttl = Number(ttl);
  if (appId) opts.appId = appId;
  process.stdout.write(makeUserSig(id || '', opts) + '\n');
}
