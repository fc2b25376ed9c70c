// Sign-in sessions: a random token in an HttpOnly cookie, only its SHA-256 in the record; the teacher's
// session ends after 12 hours unused, a student's after 30 days unused; signing out deletes it.

import { createHash, randomBytes } from 'node:crypto';

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;

// How long a session lasts unused, by kind, in milliseconds.
export const SESSION_LIFE = { teacher: 12 * HOUR, student: 30 * 24 * HOUR };

// A session seen again within this time is not written again (its expiry moves by a minute at most less).
const TOUCH_EVERY = MINUTE;

/** @typedef {import('../store.js').StoredSession} StoredSession */

// The name of the session's cookie: with the __Host- prefix when served over TLS (the browser then keeps
// it to this host, path / and HTTPS), plain otherwise (the prefix needs Secure).
export const cookieName = (/** @type {boolean} */ secure) => (secure ? '__Host-session' : 'session');

// The cookie's settings for a session of a kind: the browser forgets it when the session would expire.
export const cookieOptions = (/** @type {boolean} */ secure, /** @type {'teacher' | 'student'} */ kind) => ({
  httpOnly: true, sameSite: /** @type {const} */ ('strict'), path: '/', secure, maxAge: SESSION_LIFE[kind] / 1000,
});

const hashOf = (/** @type {string} */ token) => createHash('sha256').update(token).digest('hex');
const iso = (/** @type {number} */ ms) => new Date(ms).toISOString();

/**
 * Starts a session of a kind (a student's with the student's id); returns the token for the cookie.
 * @param {any} store
 * @param {'teacher' | 'student'} kind
 * @param {number | null} studentId
 */
export function startSession(store, kind, studentId, now = Date.now()) {
  const token = randomBytes(32).toString('base64url');
  store.addSession({ tokenHash: hashOf(token), kind, studentId, createdAt: iso(now), seenAt: iso(now), expiresAt: iso(now + SESSION_LIFE[kind]) });
  return token;
}

/**
 * The session of a cookie's token, and whether its expiry was moved on just now (the cookie is then given
 * again, to last as long); null for no token, an unknown one or an expired one (which is deleted).
 * @param {any} store
 * @param {string | undefined} token
 * @returns {{session: StoredSession, renewed: boolean} | null}
 */
export function sessionOfToken(store, token, now = Date.now()) {
  if (!token) return null;
  const tokenHash = hashOf(token);
  /** @type {StoredSession | null} */
  const session = store.session(tokenHash);
  if (!session) return null;
  if (Date.parse(session.expiresAt) <= now) {
    store.deleteSession(tokenHash);
    return null;
  }
  const renewed = now - Date.parse(session.seenAt) >= TOUCH_EVERY;
  if (renewed) {
    session.seenAt = iso(now);
    session.expiresAt = iso(now + SESSION_LIFE[session.kind]);
    store.touchSession(tokenHash, session.seenAt, session.expiresAt);
  }
  return { session, renewed };
}

// Ends the session of a cookie's token, if there is one.
export const endSession = (/** @type {any} */ store, /** @type {string | undefined} */ token) => {
  if (token) store.deleteSession(hashOf(token));
};
