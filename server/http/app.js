// The class server's web side: the teacher's pages, the students' sign-in, the student's page and its
// WebSocket, on one Fastify app that the serve command and the tests share (makeServer).

import { readFileSync } from 'node:fs';
import { hostname } from 'node:os';

import fastifyCookie from '@fastify/cookie';
import fastifyFormbody from '@fastify/formbody';
import fastifyRateLimit from '@fastify/rate-limit';
import fastifyWebsocket from '@fastify/websocket';
import Fastify from 'fastify';

import { accessCheck, refusal } from './access.js';
import { messagePage } from './html.js';
import { liveView } from './live.js';
import { securityHeaders } from './security.js';
import { cookieName, cookieOptions } from './sessions.js';
import { recordRoutes } from './record_routes.js';
import { oneTimeLinks, signInRoutes } from './sign_in.js';
import { studentRoutes } from './student.js';
import { teacherRoutes } from './teacher.js';

// The largest message a student's page may send over its WebSocket, in bytes.
export const MAX_SOCKET_MESSAGE = 64 * 1024;

// Sign-in attempts (password, code, one-time link) allowed a minute: from one address, and in all.
export const SIGN_IN_LIMIT = { perAddress: 10, overall: 100, window: 60 * 1000 };

// The pages' style sheet and scripts, served at /static/NAME to anyone (they hold no secret).
const ASSETS = {
  'style.css': 'text/css; charset=utf-8',
  'live.js': 'text/javascript; charset=utf-8',
};
const PAGES = new URL('../pages/', import.meta.url);

const TITLES = { 400: 'Not taken', 401: 'Not signed in', 403: 'Refused', 404: 'Not found', 413: 'Too large', 429: 'Too many attempts', 500: 'Server error', 503: 'Not available' };

// Without the web build's checkers, the check from the record cannot run.
const noCheckers = async () => { throw new Error('the check\'s solver is not on this server'); };

// By default a student's WebSocket is closed at once: "try again later".
const closeSocket = (/** @type {any} */ ws) => ws.close(1013, 'not available on this server');

/**
 * The server. store: the record (openStore); studentPage: the path of the student's page (an HTML file,
 * read again when it changes); onStudentSocket(ws, student, session): called with each WebSocket that a
 * signed-in student's page opens at /lab/socket (by default closed at once); liveOf(classId): the live
 * view's rows (by default liveView's); checkers(): {landing, replay} for the check from the record (loaded
 * from the web build's programs); log(line): the server's messages (the one-time sign-in link among them);
 * https: {key, cert} to serve over TLS.
 * @param {{store: any, studentPage?: string, onStudentSocket?: (ws: any, student: any, session: any) => void,
 *   liveOf?: (classId: number) => any, checkers?: () => Promise<{landing: any, replay: any}>, log?: (line: string) => void,
 *   https?: {key: string | Buffer, cert: string | Buffer}}} options
 */
export async function makeServer({ store, studentPage, onStudentSocket = closeSocket, liveOf, checkers = noCheckers, log = (line) => console.log(line), https }) {
  const secure = Boolean(https);
  const app = Fastify({ logger: false, https: https ?? null, bodyLimit: 256 * 1024 });
  const cookie = cookieName(secure);
  const setSession = (/** @type {any} */ reply, /** @type {string} */ token, /** @type {'teacher' | 'student'} */ kind) => reply.setCookie(cookie, token, cookieOptions(secure, kind));
  const clearSession = (/** @type {any} */ reply) => reply.clearCookie(cookie, { path: '/', secure, httpOnly: true, sameSite: 'strict' });

  await app.register(fastifyCookie);
  await app.register(fastifyFormbody);
  await app.register(fastifyRateLimit, { global: false });
  await app.register(fastifyWebsocket, { options: { maxPayload: MAX_SOCKET_MESSAGE } });
  store.deleteExpiredSessions(new Date().toISOString());
  app.decorateRequest('session', null);
  app.addHook('onRequest', accessCheck({ store, cookie, setSession, clearSession }));
  const addHeaders = securityHeaders({ secure });
  app.addHook('onSend', async (request, reply, payload) => {
    addHeaders(request, reply);
    return payload;
  });
  app.setErrorHandler((error, request, reply) => {
    const status = /** @type {any} */ (error).statusCode ?? 500;
    if (status >= 500) log(`error on ${request.method} ${request.url}: ${error.stack ?? error.message}`);
    const retryAfter = /** @type {any} */ (error).retryAfter;
    if (retryAfter) reply.header('retry-after', String(retryAfter));
    const message = status >= 500 ? 'The server could not do that: its console tells more.' : error.message;
    reply.code(status).type('text/html; charset=utf-8').send(messagePage(TITLES[status] ?? 'Refused', message));
  });
  app.setNotFoundHandler((request, reply) => {
    reply.code(404).type('text/html; charset=utf-8').send(messagePage('Not found', 'There is no such page here.'));
  });
  for (const [name, type] of Object.entries(ASSETS)) {
    const bytes = readFileSync(new URL(name, PAGES));
    app.get(`/static/${name}`, { config: { access: 'asset' } }, (request, reply) => {
      reply.type(type).header('cache-control', 'no-cache').send(bytes);
    });
  }

  const firstSignIn = oneTimeLinks();
  const context = { store, setSession, clearSession, cookie, limitSignIn: signInLimit(app), firstSignIn, liveOf: liveOf ?? ((/** @type {number} */ id) => liveView(store, id)) };
  signInRoutes(app, context);
  teacherRoutes(app, context);
  studentRoutes(app, { ...context, studentPage, onStudentSocket });
  recordRoutes(app, { store, checkers });

  return {
    // Starts listening; prints the server's address, and the one-time sign-in link while the teacher has
    // no password. Returns the server's base URL.
    async listen({ port = 8080, host = '127.0.0.1' } = {}) {
      await app.listen({ port, host });
      const address = /** @type {import('node:net').AddressInfo} */ (app.server.address());
      const shown = ['0.0.0.0', '::'].includes(address.address) ? hostname() : address.address;
      const base = `${secure ? 'https' : 'http'}://${shown.includes(':') ? `[${shown}]` : shown}:${address.port}`;
      log(`serving ${base}/`);
      if (store.setting('teacher_password') === null) {
        log(`the teacher has no password yet: open this link (once, within an hour) to set it: ${base}/t/${firstSignIn.issue()}`);
      }
      return base;
    },
    close: () => app.close(),
    app,
  };
}

// The preHandler of the sign-in routes: 429 once the attempts from the request's address, or all of them,
// reach their limit within the minute.
function signInLimit(/** @type {any} */ app) {
  const limits = [
    app.createRateLimit({ max: SIGN_IN_LIMIT.perAddress, timeWindow: SIGN_IN_LIMIT.window }),
    app.createRateLimit({ max: SIGN_IN_LIMIT.overall, timeWindow: SIGN_IN_LIMIT.window, keyGenerator: () => 'all' }),
  ];
  return async (/** @type {any} */ request) => {
    for (const limit of limits) {
      const { isExceeded, ttlInSeconds } = await limit(request);
      if (isExceeded) throw Object.assign(refusal(`Too many sign-in attempts: wait ${ttlInSeconds} seconds, then try again.`, 429), { retryAfter: ttlInSeconds });
    }
  };
}
