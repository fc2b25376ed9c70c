// The teacher's pages: the classes and a new class from a roster and a class key, a class's students with
// their codes and links, the slips to hand out, the live view, signing out.

import { wordlist } from '@scure/bip39/wordlists/english.js';

import { suggestKey } from '../../web/core/kit/kit.js';
import { DEFAULT_LEVEL, LEVELS } from '../../web/core/quantities.js';
import { MIN_KEY_LENGTH, addClass } from '../classes.js';
import { refusal } from './access.js';
import { html, page } from './html.js';
import { livePage } from './live.js';
import { passwordRoutes } from './password.js';
import { endSession } from './sessions.js';
import { slipsPage } from './slips.js';

const HTML = 'text/html; charset=utf-8';
const teacher = { config: { access: 'teacher' } };

// The server's address as the teacher's browser reached it: the base of the students' links.
export const baseOf = (/** @type {any} */ request) => `${request.protocol}://${request.host}`;

/**
 * The classes page: the list, and the form of a new class (its values kept when it was refused).
 * @param {any[]} classes
 * @param {{error?: string, name?: string, roster?: string, level?: number}} form
 */
const classesPage = (classes, { error = '', name = '', roster = '', level = DEFAULT_LEVEL } = {}) => page({
  title: 'Classes',
  teacher: true,
  main: html`<h1>Classes</h1>
${classes.length === 0 ? html`<p>No class yet: add one below.</p>` : html`<ul class="classes">
${classes.map((c) => html`<li><a href="/teacher/classes/${c.id}">${c.name}</a> (level ${c.level})</li>\n`)}</ul>`}
<h2 id="new-class">A new class</h2>
${error ? html`<p class="error" role="alert">${error}</p>` : ''}
<form method="post" action="/teacher/classes" aria-labelledby="new-class">
<p><label for="name">Name of the class</label>
<input id="name" name="name" value="${name}" required maxlength="100"></p>
<p><label for="roster">Roster</label>
<span class="hint" id="roster-hint">One student or group a line; a line may end in a comma and the student's number or e-mail address.</span>
<textarea id="roster" name="roster" rows="10" required aria-describedby="roster-hint">${roster}</textarea></p>
<p><label for="key">Class key</label>
<span class="hint" id="key-hint">At least ${MIN_KEY_LENGTH} characters. Keep it: with the roster it makes the same apparatus again, as the class kit does.
This key is drawn at random for you and shown only here: <code class="key">${suggestKey(wordlist, (array) => crypto.getRandomValues(array))}</code></span>
<input id="key" name="key" required autocomplete="off" spellcheck="false" aria-describedby="key-hint"></p>
<p><label for="level">Level</label>
<select id="level" name="level">
${LEVELS.map((l) => html`<option value="${l}"${l === level ? html` selected` : ''}>${l}</option>\n`)}</select></p>
<p><button type="submit">Add the class</button></p>
</form>`,
});

/**
 * A class's page: its students with code and link.
 * @param {any} stored the class
 * @param {any[]} students
 * @param {string} base
 */
const classPage = (stored, students, base) => page({
  title: stored.name,
  teacher: true,
  main: html`<h1>${stored.name}</h1>
<p>Level ${stored.level}, kit code <code>${stored.kitCode}</code>.</p>
<ul class="actions">
<li><a href="/teacher/classes/${stored.id}/slips">Slips to print</a> (name, code, link and its QR code for each student)</li>
<li><a href="/teacher/classes/${stored.id}/live">Live view</a></li>
<li><a href="/teacher/classes/${stored.id}/check">Check from the record</a> (the gradebook) and the students' work as zips</li>
</ul>
<p>Each link signs its student in: hand it to that student only.</p>
<div class="table">
<table>
<caption>Students of ${stored.name}</caption>
<thead><tr><th scope="col">Name</th><th scope="col">Code</th><th scope="col">Link</th><th scope="col">Work</th></tr></thead>
<tbody>
${students.map((s, i) => html`<tr><th scope="row">${s.name}</th><td><code>${s.code}</code></td><td class="link">${base}/s/${s.link}</td>
<td><a href="/teacher/classes/${stored.id}/students/${i}/work.zip" download>zip<span class="visually-hidden"> of ${s.name}'s work</span></a></td></tr>\n`)}</tbody>
</table>
</div>`,
});

// A class by the id in a path, or a 404.
export function classOf(/** @type {any} */ store, /** @type {string} */ id) {
  const found = store.classes().find((/** @type {any} */ c) => String(c.id) === id);
  if (!found) throw refusal('There is no such class.', 404);
  return found;
}

/**
 * The teacher's routes.
 * @param {any} app
 * @param {any} context
 */
export function teacherRoutes(app, context) {
  const { store, clearSession, cookie, liveOf } = context;
  passwordRoutes(app, context);

  app.get('/teacher', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    reply.type(HTML).send(classesPage(store.classes()));
  });

  app.post('/teacher/classes', teacher, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const form = { name: String(request.body?.name ?? '').trim(), roster: String(request.body?.roster ?? ''), level: Number(request.body?.level) };
    try {
      if (form.name === '') throw new Error('Give the class a name.');
      if (!LEVELS.includes(form.level)) throw new Error(`The level is one of ${LEVELS.join(', ')}.`);
      const added = await addClass(store, { name: form.name, key: String(request.body?.key ?? ''), roster: form.roster, level: form.level });
      return reply.redirect(`/teacher/classes/${added.id}`, 303);
    } catch (error) {
      return reply.code(400).type(HTML).send(classesPage(store.classes(), { ...form, error: /** @type {Error} */ (error).message }));
    }
  });

  app.get('/teacher/classes/:id', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    reply.type(HTML).send(classPage(stored, store.students(stored.id), baseOf(request)));
  });

  app.get('/teacher/classes/:id/slips', teacher, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    reply.type(HTML).send(await slipsPage(stored, store.students(stored.id), baseOf(request)));
  });

  app.get('/teacher/classes/:id/live', teacher, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    reply.type(HTML).send(livePage(stored, await liveOf(stored.id)));
  });

  app.get('/teacher/classes/:id/live.json', teacher, async (/** @type {any} */ request) => {
    const stored = classOf(store, request.params.id);
    return { students: await liveOf(stored.id) };
  });

  app.post('/teacher/sign-out', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    endSession(store, request.cookies[cookie]);
    clearSession(reply);
    return reply.redirect('/', 303);
  });
}
