// Who reaches what: every request's session read from its cookie, forms and WebSockets from other sites
// refused, and each route's config.access enforced (public, teacher, student; asset for the static files).

import { html, page } from './html.js';
import { fromThisServer } from './security.js';
import { sessionOfToken } from './sessions.js';

// Shown instead of the sign-in page when a browser comes to /lab from another site's link (or from a
// student's link followed from another site): the browser held the session cookie back (SameSite=Strict),
// and goes on to /lab from this page of the server's own, which sends it.
const onwardPage = () => page({
  title: 'Open the lab',
  refresh: '/lab',
  main: html`<h1>Open the lab</h1>
<p><a href="/lab">Open the lab</a></p>`,
});

// An error that the server answers with its status and message.
/** @type {(message: string, statusCode: number) => Error} */
export const refusal = (message, statusCode) => Object.assign(new Error(message), { statusCode });

/**
 * The check of every request (an onRequest hook): the request's session in request.session (the cookie
 * cleared when its session is gone, given again when its expiry moved), then the route's access. Without a
 * session, a page asked for goes to the sign-in page (303 to /), anything else is 401; a session of the
 * other kind gets 403.
 * @param {{store: any, cookie: string, setSession: Function, clearSession: Function}} context
 */
export const accessCheck = ({ store, cookie, setSession, clearSession }) => async (/** @type {any} */ request, /** @type {any} */ reply) => {
  const access = request.routeOptions.config.access ?? 'public';
  if (access === 'asset') return undefined;
  if (request.method !== 'GET' && request.method !== 'HEAD' && !fromThisServer(request)) {
    throw refusal('This form was sent from a page of another site: open the class server\'s page and send it from there.', 403);
  }
  const token = request.cookies[cookie];
  const found = sessionOfToken(store, token);
  if (token && !found) clearSession(reply);
  if (found?.renewed && !request.ws) setSession(reply, token, found.session.kind);
  request.session = found?.session ?? null;
  if (access === 'public') return undefined;
  if (request.ws && !fromThisServer(request, { required: false })) throw refusal('This connection comes from a page of another site.', 403);
  if (!found) return unsigned(request, reply, access);
  if (found.session.kind !== access) {
    throw refusal(access === 'teacher' ? 'This page is the teacher\'s.' : 'This page is for a signed-in student.', 403);
  }
  return undefined;
};

// A request without a session: a student's page asked for from another site's link gets the page that goes
// on to it (the browser held the cookie back); any other page the sign-in page; the rest 401.
function unsigned(/** @type {any} */ request, /** @type {any} */ reply, /** @type {string} */ access) {
  if ((request.method !== 'GET' && request.method !== 'HEAD') || request.ws) throw refusal('Sign in first.', 401);
  if (access === 'student' && request.headers['sec-fetch-site'] === 'cross-site') return reply.type('text/html; charset=utf-8').send(onwardPage());
  return reply.redirect('/', 303);
}
