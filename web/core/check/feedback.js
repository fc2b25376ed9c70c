// A student's feedback sheet from the class check: one self-contained HTML document (no script; its style and
// figures inline) with the student's answers against their own true values, their shots on the detector
// beside the true charge, each springbox results file beside the apparatus's own force, and what the check
// noted, in words for the student. Nothing of another student's is on it: neither a name nor a value.

import { safeName } from '../labfile.js';
import { quantitiesOf } from '../quantities.js';
import { parseResults } from '../results.js';
import { readable } from '../spoken.js';
import { esc, tableBox, valueHtml, withUnit } from './feedback_html.js';
import { detectorFigure, resultsFigure } from './feedback_plots.js';
import { DEFAULT_TOLERANCES, toleranceOf } from './grading.js';
import { sequenceOf } from './replay.js';
import { MAX_REPLAY, MAX_STEPS } from './results_check.js';
import { decimal } from '../spoken.js';

/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */
/** @typedef {import('./grading.js').Tolerances} Tolerances */
/** @typedef {import('./replay.js').ReplayRow} ReplayRow */
/** @typedef {import('./replay.js').Play} Play */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('../quantities.js').Quantity} Quantity */

/**
 * A graded answer with what a grading may add: the student's stated uncertainty (± in the quantity's unit)
 * and whether the true value lies within it, and the answer's credit (0 to 1).
 * @typedef {import('./grading.js').GradedAnswer & { uncertainty?: number | null, withinUncertainty?: boolean | null,
 *   credit?: number | null }} SheetAnswer
 */

/**
 * What a sheet is made with: the level graded, the tolerances graded with, and the apparatus's own rows
 * (without the sensor's noise) for each results file of the hand-in, by file name (playsOf).
 * @typedef {{ level: number, tolerances?: Tolerances, plays?: Map<string, ReplayRow[]> }} SheetOptions
 */

// Each flag as the student reads it: what the check found and what it means, never naming anyone else.
/** @type {Record<string, string>} */
export const STUDENT_SENTENCES = {
  'no-hand-in': 'No hand-in of yours was among those checked, so every answer counts as missing. If you did hand one in, tell your teacher.',
  'other-student-file': 'The zip handed in under your name was not saved from your own lab file but from another one. Your answers were graded against your own apparatus, whose true values are on this sheet.',
  'data-not-from-apparatus': 'Some of your data could not have come from your apparatus: it was edited, made up or measured with another apparatus. The detector and the plots below show your data beside what your apparatus gives.',
  'two-hand-ins': 'More than one zip was handed in under your name; one of them was graded.',
  'too-little-data': 'Some of your answers are not backed by the data you handed in (not enough shots bent by the charge, or no springbox results file that can tell that quantity). An answer should come from measurements that you hand in with it.',
  'same-data-as': 'Your hand-in holds mostly the same data as another student\'s. Every apparatus is different and every reading has its own noise, so two students\' measurements do not agree by chance.',
  'uncertainty-too-small': 'An uncertainty you stated is far smaller than any measurement with your apparatus can give: think again about how large the errors of your measurements really are.',
};

// The student's sentence of a flag as it stands in a row: by its name alone (what follows a colon may name
// another student).
/** @type {(flag: string) => string} */
export function studentSentence(flag) {
  const name = flag.split(':')[0];
  return STUDENT_SENTENCES[name] ?? `The check noted "${name}" about your hand-in: ask your teacher what it means.`;
}

// The apparatus's own rows without the sensor's noise for each springbox results file of a row's hand-in
// (the files whose names end in .txt), by file name: the file's experiment sequence, as it lists it, played
// on the student's apparatus by replay(apparatus) (replay.js) up to the file's last row, as the check plays
// it. A file without rows, or whose sequence springbox cannot have written, has none.
/**
 * @param {GradebookRow} row
 * @param {(apparatus: Apparatus) => Play} replay
 * @returns {Map<string, ReplayRow[]>}
 */
export function playsOf(row, replay) {
  /** @type {Map<string, ReplayRow[]>} */
  const plays = new Map();
  if (!row.handIn || !row.apparatus) return plays;
  const play = replay(row.apparatus);
  for (const file of row.handIn.files.filter((f) => f.name.endsWith('.txt'))) {
    const { listing, rows } = parseResults(new TextDecoder().decode(file.bytes));
    const read = sequenceOf(listing);
    if (rows.length === 0 || 'line' in read || read.steps.length > MAX_STEPS) continue;
    const longest = Math.max(10, ...read.steps.map((step) => (step.type === 'sample' ? step.interval : 0)));
    const limit = Math.min(MAX_REPLAY, Math.round(rows[rows.length - 1][0] * 100) * 10 + longest);
    plays.set(file.name, play(read.steps, limit).rows);
  }
  return plays;
}

// A tolerance as the sheet shows it: ± a distance in the quantity's unit, or ± a percentage of the true value.
/** @type {(tolerances: Tolerances, q: Quantity) => { html: string, relative: boolean }} */
function toleranceText(tolerances, q) {
  const tolerance = toleranceOf(tolerances, q.id);
  if (tolerance.relative !== undefined) return { html: `±\u00a0${esc(String(Number((tolerance.relative * 100).toPrecision(6))))}\u00a0%`, relative: true };
  return { html: `±\u00a0${valueHtml(withUnit(tolerance.absolute, q.unit))}`, relative: false };
}

/** @type {(value: boolean) => string} */
const yesNo = (value) => (value ? 'yes' : 'no');

// The row of one quantity in the table of answers.
/**
 * @param {Quantity} q
 * @param {SheetAnswer} a
 * @param {Tolerances} tolerances
 * @param {{ uncertainty: boolean, credit: boolean }} columns which of the optional columns the table has
 * @returns {string[]}
 */
function answerCells(q, a, tolerances, columns) {
  const tolerance = toleranceText(tolerances, q);
  const given = a.answer !== null;
  let answer = 'no answer';
  if (a.answer !== null) {
    answer = a.uncertainty == null ? valueHtml(withUnit(a.answer, q.unit))
      : `${valueHtml(readable(a.answer, q.unit))} ± ${valueHtml(readable(a.uncertainty, q.unit))} ${esc(q.unit)}`;
  }
  let error = '—';
  if (given && a.error !== null) {
    error = valueHtml(withUnit(a.error, q.unit, true));
    if (tolerance.relative && a.relativeError !== null) {
      const percent = decimal(a.relativeError * 100, 1);
      error += ` (${a.relativeError > 0 && percent.shown !== '0.0' ? '+' : ''}${esc(percent.shown)}\u00a0%)`;
    }
  }
  const cells = [`${esc(q.label)} (${esc(q.unit)})`, answer, valueHtml(withUnit(a.truth, q.unit)), error, tolerance.html, given ? yesNo(a.within) : '—'];
  if (columns.uncertainty) cells.push(!given ? '—' : a.withinUncertainty == null ? 'none stated' : yesNo(a.withinUncertainty));
  if (columns.credit) cells.push(typeof a.credit === 'number' ? `${Number((a.credit * 100).toFixed(1))} %` : '—');
  return cells;
}

// The table of the student's answers against the true values, one row per quantity of the level.
/**
 * @param {GradebookRow} row
 * @param {number} level
 * @param {Tolerances} tolerances
 * @returns {string}
 */
function answersTable(row, level, tolerances) {
  const quantities = quantitiesOf(level);
  /** @type {SheetAnswer[]} */
  const answers = quantities.map((q) => row.answers[q.id]);
  // The uncertainty's column where the student stated one, the credit's where some answer has partial credit.
  const columns = {
    uncertainty: answers.some((a) => a.uncertainty != null),
    credit: answers.some((a) => typeof a.credit === 'number' && a.credit > 0 && a.credit < 1),
  };
  const head = ['Quantity', 'Your answer', 'True value', 'Error', 'Tolerance', 'Within tolerance'];
  if (columns.uncertainty) head.push('True value within your ±');
  if (columns.credit) head.push('Credit');
  return tableBox({
    caption: `Your answers at level ${level} against the true values of your apparatus: the error is your answer minus the true value.`,
    head, rows: quantities.map((q, i) => answerCells(q, answers[i], tolerances, columns)),
  }, 'Table of your answers', 'keep answers');
}

// What the check noted, a sentence per flag for the student (the teacher's notes stay the teacher's: they
// may name others).
/** @type {(row: GradebookRow) => string} */
function notesSection(row) {
  const sentences = [...new Set(row.flags.map(studentSentence))];
  const body = sentences.length === 0
    ? '<p>The check found nothing to note: your data fits your apparatus.</p>'
    : `<ul>\n${sentences.map((s) => `<li>${esc(s)}</li>`).join('\n')}\n</ul>`;
  return `<section>\n<h2>What the check noted</h2>\n${body}\n</section>`;
}

// The beamshot section: the detector with the shots and the true charge.
/** @type {(row: GradebookRow, apparatus: Apparatus) => string} */
function beamshotSection(row, apparatus) {
  const shots = row.handIn?.shots ?? [];
  const none = shots.length === 0 ? `<p>${row.handIn ? 'Your hand-in holds no shots.' : 'No hand-in of yours was checked, so there are no shots to show.'} The detector shows where your charge is.</p>\n` : '';
  return `<section>\n<h2>beamshot: your shots on the detector</h2>\n${none}${detectorFigure(shots, apparatus)}\n</section>`;
}

// The springbox section: each results file plotted beside the apparatus's own force.
/** @type {(row: GradebookRow, plays: Map<string, ReplayRow[]>) => string} */
function springboxSection(row, plays) {
  const files = (row.handIn?.files ?? []).filter((f) => f.name.endsWith('.txt'));
  const body = files.length === 0
    ? `<p>${row.handIn ? 'Your hand-in holds no springbox results files.' : 'No hand-in of yours was checked, so there are no results files to show.'}</p>`
    : files.map((file, i) => resultsFigure({
      name: file.name, text: new TextDecoder().decode(file.bytes), played: plays.get(file.name) ?? null, n: i + 1,
    })).join('\n');
  return `<section>\n<h2>springbox: your results files</h2>\n${body}\n</section>`;
}

// The style element's end tag, put together, as the sheet's code is inlined in the page's own <script> blocks
// where that text would end the block early.
const END_STYLE = ['<', '/style>'].join('');

// The sheet's style: fluid on a phone, tables scrolling in their boxes, and A4 pages in print with no figure,
// table row or heading cut from what follows it.
const STYLE = `
:root { color-scheme: light; }
body { margin: 0; font-family: system-ui, -apple-system, "Segoe UI", sans-serif; font-size: 1rem; line-height: 1.5; color: #1a1a1a; background: #fff; }
main { max-width: 56rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; margin: 0.5rem 0; }
h2 { font-size: 1.3rem; margin: 2rem 0 0.5rem; border-bottom: 1px solid #bbb; }
h3 { font-size: 1.1rem; margin: 1.5rem 0 0.5rem; overflow-wrap: anywhere; }
.box { position: relative; max-width: 100%; overflow: auto; margin: 0.5rem 0 1rem; }
.box:focus-visible { outline: 2px solid #1f4f96; outline-offset: 2px; }
.tall { max-height: 24rem; }
table { border-collapse: collapse; font-size: 0.9rem; }
caption { text-align: left; font-weight: 600; padding: 0.2rem 0; }
th, td { border: 1px solid #8a8a8a; padding: 0.2rem 0.45rem; text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
thead th, tbody th { text-align: left; }
thead th { white-space: normal; vertical-align: bottom; }
tbody th { white-space: normal; }
.answers tbody th { min-width: 8rem; }
figure { margin: 1rem 0; }
svg { display: block; width: 100%; height: auto; font-family: system-ui, sans-serif; }
svg.detector { max-width: 36rem; }
svg.plot { max-width: 44rem; }
figcaption { font-size: 0.95rem; margin-top: 0.4rem; }
.end { margin-top: 2rem; padding-top: 0.5rem; border-top: 1px solid #bbb; font-size: 0.95rem; }
.visually-hidden { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; border: 0; }
@page { size: A4; margin: 14mm; }
@media print {
  main { max-width: none; padding: 0; }
  .box, .tall { overflow: visible; max-height: none; }
  table { font-size: 0.8rem; }
  th, td { white-space: normal; }
  details { display: none; }
  figure, tr, .keep, li { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
  svg.detector { max-width: 13cm; }
  svg.plot { max-width: 16cm; }
}
`;

// The sheet of one roster student (a row of checkClass's result): an HTML document as text, every piece of
// text in it escaped. The level and tolerances are those graded with; plays: the apparatus's own rows for each
// results file of the hand-in (playsOf), which need the replay's WebAssembly and so are made by the caller.
/**
 * @param {GradebookRow} row
 * @param {SheetOptions} options
 * @returns {string}
 */
export function feedbackSheet(row, { level, tolerances = DEFAULT_TOLERANCES, plays = new Map() }) {
  const apparatus = /** @type {Apparatus} */ (row.apparatus);
  const name = esc(row.student);
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Feedback for ${name}: bench experiments, level ${level}</title>
<style>${STYLE}${END_STYLE}
</head>
<body>
<main>
<h1>Feedback for ${name}</h1>
<p>Bench experiments, level ${level}. Score: <strong>${esc(String(row.score))} %</strong>.</p>
<p>This sheet sets what you handed in beside your own apparatus. Every student's apparatus is different: the true values below are those of yours.</p>
<section>
<h2>Your answers</h2>
${answersTable(row, level, tolerances)}
</section>
${notesSection(row)}
${beamshotSection(row, apparatus)}
${springboxSection(row, plays)}
<p class="end">The true values are here for you to see how close your measurements and your method came, and where they went wrong. This sheet is yours alone: the values on it are your apparatus's, and no one else's.</p>
</main>
</body>
</html>
`;
}

// Every roster student's sheet of a checked class: { name: the student's lab file's name, html }, the
// apparatus's own rows played by replay(apparatus) (replay.js's replayOf).
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @param {Tolerances | undefined} tolerances those graded with
 * @param {(apparatus: Apparatus) => Play} replay
 * @returns {{ name: string, html: string }[]}
 */
export function feedbackSheets({ level, rows }, tolerances, replay) {
  return rows.map((row) => ({
    name: row.fileName ?? `${safeName(row.student) || 'student'}.html`,
    html: feedbackSheet(row, { level, tolerances, plays: playsOf(row, replay) }),
  }));
}
