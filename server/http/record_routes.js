// The teacher's routes on the class's record: each student's work as the zip that "Download all" saves (one
// student's, or the whole class's in one zip), and the class checked from the record with the class check's
// own code: the gradebook as CSV or as a spreadsheet, with the tolerances, partial credit and grading the
// teacher sets on the check page.

import { zipSync } from 'fflate';

import { downloadName } from '../../web/core/labfile.js';
import { gradebookCsv, gradebookXlsx } from '../../web/core/check/gradebook.js';
import { GRADE_ON, SUGGESTED_LIMITS, readGradingCsv } from '../../web/core/check/grading.js';
import { checkFromRecord, studentZip } from '../lab/export.js';
import { refusal } from './access.js';
import { html, page } from './html.js';
import { classOf } from './teacher.js';

const HTML = 'text/html; charset=utf-8';
const teacher = { config: { access: 'teacher' } };

// The name a student's zip is saved under: as "Download all" names it in their own file.
const zipName = (/** @type {any} */ student) => downloadName(student.name, 'bench-experiments.zip');
// A file name for the Content-Disposition header: its ASCII form, and the name itself encoded.
const disposition = (/** @type {string} */ name) => `attachment; filename="${name.replace(/[^\x20-\x7e]|["\\]/g, '_')}"; filename*=UTF-8''${encodeURIComponent(name)}`;

/**
 * The check page: what the gradebook is graded with, and the buttons that download it.
 * @param {any} stored the class
 * @param {string} error
 */
const checkPage = (stored, error = '') => page({
  title: `Check ${stored.name}`,
  teacher: true,
  main: html`<h1>Check ${stored.name} from the record</h1>
<p><a href="/teacher/classes/${stored.id}">Back to the class</a></p>
<p>Every shot and results file on the record was measured on the student's own apparatus by this server, so the
check finds nothing forged here: it grades the answers, and notes a student with no work, or with too little data for
an answer. Graded at the class's level, ${stored.level}.</p>
${error ? html`<p class="error" role="alert">${error}</p>` : ''}
<form method="post" action="/teacher/classes/${stored.id}/check">
<p><label for="tolerances">Tolerances (CSV, as for the class check's --tolerances; empty for the defaults)</label>
<textarea id="tolerances" name="tolerances" rows="6" spellcheck="false"></textarea></p>
<p><label class="inline"><input type="checkbox" name="partial" value="yes"> Partial credit beyond the tolerance, to the suggested limits</label></p>
<p><label for="grade-on">Grade answers on</label>
<select id="grade-on" name="gradeOn">
${GRADE_ON.map((g) => html`<option value="${g}">${g}</option>\n`)}</select></p>
<p><label for="format">Gradebook as</label>
<select id="format" name="format"><option value="csv">CSV</option><option value="xlsx">spreadsheet (.xlsx)</option></select></p>
<p><button type="submit">Check and download the gradebook</button></p>
</form>
<h2>The students' work</h2>
<p><a href="/teacher/classes/${stored.id}/work.zip" download>All students' work</a>: a zip of each student's zip, as
"Download all" saves it in a lab file, for the class check of the files or to keep.</p>`,
});

/**
 * The routes.
 * @param {any} app
 * @param {{store: any, checkers: () => Promise<{landing: any, replay: any}>}} context
 */
export function recordRoutes(app, { store, checkers }) {
  app.get('/teacher/classes/:id/check', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    reply.type(HTML).send(checkPage(classOf(store, request.params.id)));
  });

  app.post('/teacher/classes/:id/check', teacher, async (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    const body = request.body ?? {};
    let grading;
    try {
      grading = readGradingCsv(String(body.tolerances ?? ''));
      if (!GRADE_ON.includes(String(body.gradeOn ?? 'tolerance'))) throw new Error('Grade answers on tolerance, uncertainty or both.');
    } catch (error) {
      return reply.code(400).type(HTML).send(checkPage(stored, /** @type {Error} */ (error).message));
    }
    const limits = body.partial === 'yes' ? { ...SUGGESTED_LIMITS, ...grading.limits } : grading.limits;
    const scheme = { limits, weights: grading.weights, gradeOn: String(body.gradeOn ?? 'tolerance') };
    const result = await checkFromRecord(store, stored, { ...(await checkers()), tolerances: grading.tolerances, scheme });
    const xlsx = body.format === 'xlsx';
    const name = `${stored.name} gradebook.${xlsx ? 'xlsx' : 'csv'}`;
    return reply.type(xlsx ? 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' : 'text/csv; charset=utf-8')
      .header('content-disposition', disposition(name))
      .send(xlsx ? Buffer.from(await gradebookXlsx(result)) : gradebookCsv(result));
  });

  app.get('/teacher/classes/:id/work.zip', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    const now = Date.now();
    const entries = Object.fromEntries(store.students(stored.id)
      .map((/** @type {any} */ s) => [s.fileName.replace(/\.html$/, '.zip'), [studentZip(store.record, s, stored, now), { level: 0 }]]));
    return reply.type('application/zip').header('content-disposition', disposition(`${stored.name} work.zip`))
      .send(Buffer.from(zipSync(entries)));
  });

  app.get('/teacher/classes/:id/students/:position/work.zip', teacher, (/** @type {any} */ request, /** @type {any} */ reply) => {
    const stored = classOf(store, request.params.id);
    const student = store.students(stored.id)[Number(request.params.position)];
    if (!/^\d+$/.test(request.params.position) || !student) throw refusal('There is no such student in this class.', 404);
    return reply.type('application/zip').header('content-disposition', disposition(zipName(student)))
      .send(Buffer.from(studentZip(store.record, student, stored)));
  });
}
