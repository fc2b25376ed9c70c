// Signing in: the page at / (the teacher's password, a student's code), the teacher's one-time link that the
// console prints while no password is set, and a student's code; each attempt counted against the limits.

import { createHash } from 'node:crypto';

import { newLink, passwordMatches } from '../secrets.js';
import { refusal } from './access.js';
import { html, page } from './html.js';
import { endSession, startSession } from './sessions.js';

// How long the one-time link lasts, in milliseconds.
const ONE_TIME_LIFE = 60 * 60 * 1000;

const hashOf = (/** @type {string} */ token) => createHash('sha256').update(token).digest('hex');

// The teacher's one-time sign-in link: each issue() makes a new token (130 random bits) and forgets the one
// before; take(token) lets it in once, within an hour of its issue.
export function oneTimeLinks(now = Date.now) {
  /** @type {{hash: string, expires: number} | null} */
  let current = null;
  return {
    issue() {
      const token = newLink();
      current = { hash: hashOf(token), expires: now() + ONE_TIME_LIFE };
      return token;
    },
    take(/** @type {string} */ token) {
      const valid = current !== null && current.hash === hashOf(token) && now() < current.expires;
      if (valid) current = null;
      return valid;
    },
  };
}

// A typed code as the record keeps it: letter case, blanks and hyphens ignored, and the letters that
// Crockford's base 32 reads as digits (o as 0, i and l as 1) taken so; null when it cannot be a code.
export function cleanCode(/** @type {unknown} */ typed) {
  const letters = String(typed ?? '').toLowerCase().replace(/[\s-]/g, '').replace(/o/g, '0').replace(/[il]/g, '1');
  return /^[0-9a-hjkmnp-tv-z]{8}$/.test(letters) ? `${letters.slice(0, 4)}-${letters.slice(4)}` : null;
}

/**
 * The sign-in page: a student's code, the teacher's password (or how to set it), and a message.
 * @param {{passwordSet: boolean, student?: string | null, error?: string, code?: string}} state
 */
export const signInPage = ({ passwordSet, student = null, error = '', code = '' }) => page({
  title: 'Sign in',
  main: html`<h1>Sign in</h1>
${error ? html`<p class="error" role="alert">${error}</p>` : ''}
<section aria-labelledby="students">
<h2 id="students">Students</h2>
${student ? html`<p>You are signed in as ${student}: <a href="/lab">open the lab</a>.</p>` : ''}
<p>Open the link your teacher gave you, or type your code here.</p>
<form method="post" action="/code">
<p><label for="code">Your code</label>
<input id="code" name="code" value="${code}" autocomplete="off" autocapitalize="none" spellcheck="false" required></p>
<p><button type="submit">Open the lab</button></p>
</form>
</section>
<section aria-labelledby="teacher">
<h2 id="teacher">Teacher</h2>
${passwordSet ? html`<form method="post" action="/sign-in">
<p><label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password" required></p>
<p><button type="submit">Sign in</button></p>
</form>` : html`<p>The teacher has no password yet: open the sign-in link that the server printed when it started,
or set one with the server's password command.</p>`}
</section>`,
});

/**
 * The routes of signing in.
 * @param {any} app
 * @param {any} context
 */
export function signInRoutes(app, { store, setSession, limitSignIn, firstSignIn, cookie }) {
  const passwordSet = () => store.setting('teacher_password') !== null;
  const studentName = (/** @type {any} */ session) => (session?.kind === 'student' ? store.studentById(session.studentId)?.name ?? null : null);

  app.get('/', (/** @type {any} */ request, /** @type {any} */ reply) => {
    if (request.session?.kind === 'teacher') return reply.redirect('/teacher', 303);
    return reply.type('text/html; charset=utf-8').send(signInPage({ passwordSet: passwordSet(), student: studentName(request.session) }));
  });

  app.post('/sign-in', { preHandler: limitSignIn }, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const hash = store.setting('teacher_password');
    if (hash === null || !(await passwordMatches(String(request.body?.password ?? ''), hash))) {
      return reply.code(401).type('text/html; charset=utf-8')
        .send(signInPage({ passwordSet: hash !== null, error: hash === null ? 'The teacher has no password yet.' : 'That password is not the teacher\'s.' }));
    }
    endSession(store, request.cookies[cookie]);
    setSession(reply, startSession(store, 'teacher', null), 'teacher');
    return reply.redirect('/teacher', 303);
  });

  app.post('/code', { preHandler: limitSignIn }, (/** @type {any} */ request, /** @type {any} */ reply) => {
    const code = cleanCode(request.body?.code);
    const student = code === null ? null : store.studentByCode(code);
    if (!student) {
      return reply.code(401).type('text/html; charset=utf-8').send(signInPage({
        passwordSet: passwordSet(), code: String(request.body?.code ?? ''),
        error: 'No student has that code: check it (8 letters and digits, as 7k2m-q9xd) or ask your teacher.',
      }));
    }
    endSession(store, request.cookies[cookie]);
    setSession(reply, startSession(store, 'student', student.id), 'student');
    return reply.redirect('/lab', 303);
  });

  app.get('/t/:token', { preHandler: limitSignIn }, (/** @type {any} */ request, /** @type {any} */ reply) => {
    if (passwordSet() || !firstSignIn.take(request.params.token)) {
      throw refusal(passwordSet()
        ? 'The teacher\'s password is set: sign in with it.'
        : 'This sign-in link has been used or is out of date: start the server again for a new one.', 403);
    }
    endSession(store, request.cookies[cookie]);
    setSession(reply, startSession(store, 'teacher', null), 'teacher');
    return reply.redirect('/teacher/password', 303);
  });
}
