// The live view of a class: for each student whether signed in and when last active (from the sessions and
// the record), the shots fired, the springbox runs and the answers so far; and its page, whose script
// (pages/live.js) reads the rows again every 5 seconds. The answers are shown as typed, as text only.

import { uncertaintyKey } from '../../web/core/answers.js';
import { QUANTITIES } from '../../web/core/quantities.js';
import { html, page } from './html.js';

/**
 * A student's row of the live view.
 * @typedef {object} LiveRow
 * @property {string} name
 * @property {boolean} signedIn a session of the student's is still valid
 * @property {string | null} lastActive when a session of the student's was last used (ISO 8601), null for never
 * @property {number} shots
 * @property {number} runs
 * @property {Record<string, string>} answers as typed, by quantity (and its uncertainty's key)
 * @property {string} answered the answers as one text (answersText), '' for none
 */

/**
 * The answers typed, as one text in the brief's order: "x of the charge: 4.5 cm ± 0.3 cm; Charge: 1e-9 C",
 * an uncertainty typed as a percentage after the unit ("± 5%").
 * @param {Record<string, string>} answers
 * @returns {string}
 */
export function answersText(answers) {
  return QUANTITIES.filter((q) => (answers[q.id] ?? '').trim() !== '').map((q) => {
    const plusMinus = (answers[uncertaintyKey(q.id)] ?? '').trim();
    const spread = plusMinus === '' ? '' : ` ± ${plusMinus}${plusMinus.endsWith('%') ? '' : ` ${q.unit}`}`;
    return `${q.label}: ${answers[q.id].trim()} ${q.unit}${spread}`;
  }).join('; ');
}

/**
 * The live view's rows of a class, in roster order: the sessions' activity, and the record's (the later of
 * the two is when the student was last active).
 * @param {any} store
 * @param {number} classId
 * @returns {LiveRow[]}
 */
export function liveView(store, classId, now = new Date()) {
  const activity = new Map(store.sessionActivity(classId, now.toISOString()).map((/** @type {any} */ a) => [a.studentId, a]));
  const work = store.record.activity(classId);
  return store.students(classId).map((/** @type {any} */ s) => {
    const done = work[s.id] ?? { shots: 0, runs: 0, lastActive: null };
    const answers = store.record.answers(s.id);
    return {
      name: s.name,
      signedIn: activity.get(s.id)?.signedIn ?? false,
      lastActive: [activity.get(s.id)?.lastSeen, done.lastActive].filter(Boolean).sort().pop() ?? null,
      shots: done.shots,
      runs: done.runs,
      answers,
      answered: answersText(answers),
    };
  });
}

/**
 * A row as the page first shows it (the script shows the times in the browser's own zone after).
 * @param {LiveRow} row
 */
const rowHtml = (row) => html`<tr><th scope="row">${row.name}</th><td>${row.signedIn ? 'yes' : 'no'}</td>
<td>${row.lastActive ? html`<time datetime="${row.lastActive}">${row.lastActive.slice(0, 16).replace('T', ' ')} UTC</time>` : 'never'}</td>
<td>${row.shots}</td><td>${row.runs}</td><td>${row.answered || 'none'}</td></tr>
`;

/**
 * The live view's page.
 * @param {any} stored the class
 * @param {LiveRow[]} rows
 */
export const livePage = (stored, rows) => page({
  title: `Live view of ${stored.name}`,
  teacher: true,
  scripts: ['/static/live.js'],
  main: html`<h1>Live view of ${stored.name}</h1>
<p><a href="/teacher/classes/${stored.id}">Back to the class</a></p>
<p id="live-status">Read every 5 seconds.</p>
<div class="table">
<table id="live" data-source="/teacher/classes/${stored.id}/live.json" aria-describedby="live-status">
<caption>Students of ${stored.name} now</caption>
<thead><tr><th scope="col">Name</th><th scope="col">Signed in</th><th scope="col">Last active</th>
<th scope="col">Shots</th><th scope="col">Runs</th><th scope="col">Answers so far</th></tr></thead>
<tbody>
${rows.map(rowHtml)}</tbody>
</table>
</div>`,
});
