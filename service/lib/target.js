'use strict';
// The URL of a request target in origin form ("/path?query"), else null: an
// absolute or authority form, a target starting with "//" and anything the
// URL parser refuses are no request of this service.
function targetOf(target) {
  if (typeof target !== 'string' || !target.startsWith('/') || target.startsWith('//')) return null;
  try {
    return new URL(`http://127.0.0.1${target}`);
  } catch (e) {
    return null;
  }
}

module.exports = { targetOf };
