// The teacher's password page: set it (after the one-time link) or change it (the current one asked
// first), kept only as a memory-hard hash.

import { hashPassword, passwordMatches } from '../secrets.js';
import { html, page } from './html.js';

// The teacher's shortest password, in characters.
export const MIN_PASSWORD_LENGTH = 12;

/**
 * The password form, with a message.
 * @param {{passwordSet: boolean, error?: string}} state
 */
const passwordPage = ({ passwordSet, error = '' }) => page({
  title: passwordSet ? 'Change your password' : 'Set your password',
  teacher: true,
  main: html`<h1>${passwordSet ? 'Change your password' : 'Set your password'}</h1>
${error ? html`<p class="error" role="alert">${error}</p>` : ''}
<p>At least ${MIN_PASSWORD_LENGTH} characters; a few words are easy to type and hard to guess.</p>
<form method="post" action="/teacher/password">
${passwordSet ? html`<p><label for="current">Current password</label>
<input id="current" name="current" type="password" autocomplete="current-password" required></p>` : ''}
<p><label for="password">New password</label>
<input id="password" name="password" type="password" autocomplete="new-password" minlength="${MIN_PASSWORD_LENGTH}" required></p>
<p><label for="again">New password again</label>
<input id="again" name="again" type="password" autocomplete="new-password" minlength="${MIN_PASSWORD_LENGTH}" required></p>
<p><button type="submit">Keep this password</button></p>
</form>`,
});

// Why a new password is refused, or '' when it is taken.
async function refusal(/** @type {any} */ body, /** @type {string | null} */ stored) {
  const password = String(body?.password ?? '');
  if (stored !== null && !(await passwordMatches(String(body?.current ?? ''), stored))) return 'The current password is not right.';
  if ([...password].length < MIN_PASSWORD_LENGTH) return `The password must have at least ${MIN_PASSWORD_LENGTH} characters.`;
  if (password !== String(body?.again ?? '')) return 'The two new passwords differ: type the same one twice.';
  return '';
}

/**
 * The routes of the password page (a teacher's session needed).
 * @param {any} app
 * @param {any} context
 */
export function passwordRoutes(app, { store, limitSignIn }) {
  const teacher = { config: { access: 'teacher' } };
  app.get('/teacher/password', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    reply.type('text/html; charset=utf-8').send(passwordPage({ passwordSet: store.setting('teacher_password') !== null }));
  });
  // Counted as a sign-in attempt: it checks the current password.
  app.post('/teacher/password', { ...teacher, preHandler: limitSignIn }, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = store.setting('teacher_password');
    const error = await refusal(request.body, stored);
    if (error) return reply.code(400).type('text/html; charset=utf-8').send(passwordPage({ passwordSet: stored !== null, error }));
    store.setSetting('teacher_password', await hashPassword(String(request.body.password)));
    return reply.redirect('/teacher', 303);
  });
}
