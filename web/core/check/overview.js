// The class at a glance, from a check of the class: for each quantity of the level graded, how many students
// answered, the share within tolerance, the spread of the errors and the students farthest off; the flags
// counted; the sentences that say so; and all of it as a self-contained HTML file for the teacher. No DOM: the
// page builds its section from the same overview, sentences and plots.

import { decimal, scientific } from '../spoken.js';
import { quantitiesOf } from '../quantities.js';
import { FLAG_SENTENCES } from './gradebook.js';
import { DEFAULT_TOLERANCES, toleranceOf } from './grading.js';
import { halfRange, stripPlot } from './overview_plot.js';

/** @typedef {import('./gradebook.js').GradebookRow} GradebookRow */
/** @typedef {import('./grading.js').Tolerances} Tolerances */
/** @typedef {import('./overview_plot.js').Plot} Plot */

/**
 * One answer's error: the student, the error (a fraction of the true value, or in the quantity's unit for
 * a quantity told in its unit), whether it is within tolerance, the answer and the student's stated ± (null
 * when none).
 * @typedef {{ student: string, error: number, within: boolean, answer: number, uncertainty: number | null }} AnswerError
 */

/**
 * A quantity at a glance. relative: errors as fractions of the true value, else in the unit; tolerance: the
 * tolerance as typed, with ±; band: its half-width on the errors' scale (null when the tolerance is of the
 * other kind: then it is no one width there); answered: students with an answer; within: students within
 * tolerance; share: within / the students who handed in (null when none did); errors in roster order;
 * spread: quartiles as a spreadsheet's QUARTILE.INC gives them (linear between the sorted errors) and the
 * extremes (null without an answer); farthest: up to three answers, the largest |error| first.
 * @typedef {object} QuantityOverview
 * @property {string} id
 * @property {string} label
 * @property {string} unit
 * @property {boolean} relative
 * @property {string} tolerance
 * @property {number | null} band
 * @property {number} answered
 * @property {number} within
 * @property {number | null} share
 * @property {AnswerError[]} errors
 * @property {{ min: number, q1: number, median: number, q3: number, max: number } | null} spread
 * @property {AnswerError[]} farthest
 */

/**
 * The class at a glance: the level, the roster's students, those who handed in a zip (no no-hand-in flag),
 * each quantity of the level, and how many students carry each flag (same-data-as:NAME counted as
 * same-data-as; every flag the gradebook knows, 0 included, then any other in the order met).
 * @typedef {object} ClassOverview
 * @property {number} level
 * @property {number} students
 * @property {number} handedIn
 * @property {QuantityOverview[]} quantities
 * @property {{ flag: string, students: number, sentence: string }[]} flags
 */

// The quantities whose errors are told in their unit (cm), not as a share of the true value: the charge's x
// and y, whose true value may lie near 0, where a share of it grows without bound for a small miss (and their
// tolerance is a distance). Every other quantity is positive and well away from 0.
const IN_UNIT = new Set(['charge_x_cm', 'charge_y_cm']);

// The value of quantile p (0 to 1) of sorted values, linear between neighbours (QUARTILE.INC's way).
/** @type {(sorted: number[], p: number) => number} */
function quantile(sorted, p) {
  const h = (sorted.length - 1) * p;
  const low = Math.floor(h);
  const high = Math.min(low + 1, sorted.length - 1);
  return sorted[low] + (h - low) * (sorted[high] - sorted[low]);
}

/**
 * @param {import('../quantities.js').Quantity} q
 * @param {GradebookRow[]} rows
 * @param {number} handedIn
 * @param {Tolerances} tolerances
 * @returns {QuantityOverview}
 */
function quantityOverview(q, rows, handedIn, tolerances) {
  const relative = !IN_UNIT.has(q.id);
  const typed = String(tolerances[q.id] ?? DEFAULT_TOLERANCES[q.id]).trim();
  const tolerance = toleranceOf(tolerances, q.id);
  /** @type {AnswerError[]} */
  const errors = [];
  let answered = 0;
  let within = 0;
  for (const row of rows) {
    const a = row.answers[q.id];
    if (a?.within) within += 1;
    if (a?.answer == null) continue;
    answered += 1;
    const error = relative ? a.relativeError : a.error;
    const uncertainty = /** @type {{ uncertainty?: number | null }} */ (a).uncertainty ?? null;
    if (error != null) errors.push({ student: row.student, error, within: a.within, answer: a.answer, uncertainty });
  }
  const sorted = errors.map((e) => e.error).sort((a, b) => a - b);
  const spread = sorted.length === 0 ? null : {
    min: sorted[0], q1: quantile(sorted, 0.25), median: quantile(sorted, 0.5), q3: quantile(sorted, 0.75), max: sorted[sorted.length - 1],
  };
  return {
    id: q.id, label: q.label, unit: q.unit, relative,
    tolerance: `±${typed}${typed.endsWith('%') ? '' : ` ${q.unit}`}`,
    band: (relative ? tolerance.relative : tolerance.absolute) ?? null,
    answered, within, share: handedIn > 0 ? within / handedIn : null, errors, spread,
    // sort is stable: of equal errors, the first on the roster comes first.
    farthest: [...errors].sort((a, b) => Math.abs(b.error) - Math.abs(a.error)).slice(0, 3),
  };
}

// How many students carry each flag.
/** @type {(rows: GradebookRow[]) => ClassOverview['flags']} */
function flagCounts(rows) {
  /** @type {Map<string, number>} */
  const counts = new Map(Object.keys(FLAG_SENTENCES).map((name) => [name, 0]));
  for (const row of rows) {
    for (const name of new Set(row.flags.map((flag) => flag.split(':')[0]))) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts].map(([flag, students]) => ({ flag, students, sentence: FLAG_SENTENCES[flag] ?? '' }));
}

// The class at a glance from checkClass's result and the tolerances it was graded with.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result
 * @param {Tolerances} [tolerances]
 * @returns {ClassOverview}
 */
export function classOverview({ level, rows }, tolerances = DEFAULT_TOLERANCES) {
  const handedIn = rows.filter((row) => !row.flags.includes('no-hand-in')).length;
  return {
    level, students: rows.length, handedIn,
    quantities: quantitiesOf(level).map((q) => quantityOverview(q, rows, handedIn, tolerances)),
    flags: flagCounts(rows),
  };
}

// An error as a person reads it, with its sign: a share as a percentage (two decimals below 1 %, one below
// 10 %, none above), an error in centimetres to two decimals; a no-break space before the unit.
/**
 * @param {number} value
 * @param {QuantityOverview} q
 * @returns {string}
 */
export function errorText(value, q) {
  const shown = q.relative ? value * 100 : value;
  const size = Math.abs(shown);
  const decimals = q.relative ? (size < 1 ? 2 : size < 10 ? 1 : 0) : (size < 10 ? 2 : 1);
  const text = decimal(shown, decimals).shown;
  const sign = shown > 0 && Math.round(size * 10 ** decimals) > 0 ? '+' : '';
  return `${sign}${text}\u00a0${q.relative ? '%' : q.unit}`;
}

// A width (never negative) as errorText writes it, without a sign.
/** @type {(value: number, q: QuantityOverview) => string} */
const widthText = (value, q) => errorText(Math.abs(value), q).replace(/^\+/, '');

// An answer as the gradebook shows it: a charge to three significant digits with its power of ten, anything
// else with the decimals it has (to six significant digits); with the student's stated ± where there is one; a
// no-break space before the unit.
/**
 * @param {AnswerError} entry
 * @param {QuantityOverview} q
 * @returns {string}
 */
export function answerText({ answer, uncertainty }, q) {
  const plain = (/** @type {number} */ value) => {
    if (q.unit === 'C' && value !== 0) return scientific(value, Math.floor(Math.log10(Math.abs(value))) - 2).shown;
    const text = String(Number(value.toPrecision(6)));
    return decimal(value, text.includes('e') ? 6 : (text.split('.')[1] || '').length).shown;
  };
  return `${plain(answer)}${uncertainty == null ? '' : ` ± ${plain(uncertainty)}`}\u00a0${q.unit}`;
}

// What the errors are, in words.
/** @type {(q: QuantityOverview) => string} */
const errorsWord = (q) => (q.relative ? 'relative errors, (answer − true value) / |true value|' : `errors in ${q.unit}, answer − true value`);

// The sentences that open the overview: the class, and what the shares and the errors are.
/** @type {(overview: ClassOverview) => string[]} */
export function introSentences(overview) {
  const s = (/** @type {number} */ n) => (n === 1 ? '' : 's');
  return [
    `Graded at level ${overview.level}: ${overview.students} student${s(overview.students)} on the roster, ${overview.handedIn} of whom handed in a zip.`,
    'For each quantity: how many students answered it; the share within tolerance, counted among the students who handed in a zip (a blank answer counts as off); '
      + 'and the spread of the answers\' errors. The errors are relative errors, (answer − true value) / |true value|, as a percentage, except for the charge\'s x and y, '
      + 'whose true value may lie near 0: their errors are in centimetres, answer − true value. The quartiles are those of a spreadsheet\'s QUARTILE.INC.',
    'In each plot, a dot is one answer: filled when within tolerance, an open ring when off; dots at the same place are stacked; the shaded band between dashed lines is the tolerance.',
  ];
}

// The sentences of one quantity: who answered, who is within tolerance, the spread of the errors.
/** @type {(q: QuantityOverview, overview: ClassOverview) => string[]} */
export function quantitySentences(q, overview) {
  const sentences = [`Answered by ${q.answered} of ${overview.students} student${overview.students === 1 ? '' : 's'}.`];
  sentences.push(q.share === null
    ? `Within tolerance (${q.tolerance}): nobody, as no student handed in a zip.`
    : `Within tolerance (${q.tolerance}): ${q.within} of the ${overview.handedIn} student${overview.handedIn === 1 ? '' : 's'} who handed in a zip (${Math.round(q.share * 100)} %).`);
  if (q.spread) {
    const { min, q1, median, q3, max } = q.spread;
    sentences.push(`The ${errorsWord(q)}: median ${errorText(median, q)}; interquartile range ${widthText(q3 - q1, q)} `
      + `(from ${errorText(q1, q)} to ${errorText(q3, q)}); extremes ${errorText(min, q)} and ${errorText(max, q)}.`);
  }
  if (q.band === null) sentences.push(`The tolerance, ${q.tolerance}, is not one width on the scale of the ${q.relative ? 'relative errors' : 'errors'}: the plot marks no band, but each dot still says whether its answer is within.`);
  return sentences;
}

// A quantity's plot of its errors (null without an error to plot).
/** @type {(q: QuantityOverview) => Plot | null} */
export function quantityPlot(q) {
  if (q.errors.length === 0) return null;
  const range = halfRange(q.errors.map((e) => e.error), q.band, q.relative ? 0.01 : 0.1);
  return stripPlot({ errors: q.errors, band: q.band, range }, (value) => errorText(value, q));
}

// The plot's accessible name: what it shows, in brief (its table gives every value).
/** @type {(q: QuantityOverview) => string} */
export function plotName(q) {
  const inside = q.errors.filter((e) => e.within).length;
  return `${q.label}: dot strip of ${q.errors.length} answer${q.errors.length === 1 ? '\'s' : 's\''} ${q.relative ? 'relative errors' : `errors in ${q.unit}`}, `
    + `${inside} within tolerance (${q.tolerance}) and ${q.errors.length - inside} off`
    + `${q.spread ? `, median ${errorText(q.spread.median, q)}` : ''}.`;
}

// The caption under a plot, and its table's caption.
/** @type {(q: QuantityOverview) => string} */
export const plotCaption = (q) => `${q.label}: each answer's ${q.relative ? 'relative error' : `error in ${q.unit}`}; filled dots within tolerance, `
  + `open rings off${q.band === null ? '' : `; the shaded band is the tolerance, ${q.tolerance}`}. The table below lists the same answers.`;
/** @type {(q: QuantityOverview) => string} */
export const errorsCaption = (q) => `${q.label}: each answer's ${q.relative ? 'relative error' : 'error'}, from the most negative to the most positive`;
/** @type {(q: QuantityOverview) => string} */
export const farthestCaption = (q) => `${q.label}: the ${q.farthest.length === 1 ? 'answer' : `${q.farthest.length} answers`} farthest from the true value`;

// The rows of a quantity's table of errors, sorted by error: [student, error, within] as text.
/** @type {(q: QuantityOverview) => string[][]} */
export const errorRows = (q) => [...q.errors].sort((a, b) => a.error - b.error)
  .map((e) => [e.student, errorText(e.error, q), e.within ? 'yes' : 'no']);

// The rows of a quantity's table of the answers farthest off: [student, answer, error] as text.
/** @type {(q: QuantityOverview) => string[][]} */
export const farthestRows = (q) => q.farthest.map((e) => [e.student, answerText(e, q), errorText(e.error, q)]);

// Text made safe in HTML, inside an element or an attribute's quotes.
/** @type {(text: string | number) => string} */
const escape = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// A plot as SVG text, with its accessible name.
/**
 * @param {Plot} plot
 * @param {string} name
 * @returns {string}
 */
export function svgText(plot, name) {
  const shapes = plot.shapes.map(({ tag, attrs, text }) => {
    const written = Object.entries(attrs).map(([key, value]) => ` ${key}="${escape(value)}"`).join('');
    return text === undefined ? `<${tag}${written}/>` : `<${tag}${written}>${escape(text)}</${tag}>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${plot.width} ${plot.height}" width="${plot.width}" `
    + `height="${plot.height}" role="img" aria-label="${escape(name)}">\n${shapes.join('\n')}\n</svg>`;
}

// A table as HTML text in a box that scrolls (and takes the keyboard's focus to scroll): its caption, its
// column headers, its rows, the first cell of each the row's header.
/**
 * @param {string} caption
 * @param {string[]} head
 * @param {string[][]} rows
 * @returns {string}
 */
function tableHtml(caption, head, rows) {
  const body = rows.map(([first, ...rest]) => `<tr><th scope="row">${escape(first)}</th>${rest.map((cell) => `<td>${escape(cell)}</td>`).join('')}</tr>`);
  return `<div class="box" tabindex="0" role="region" aria-label="${escape(caption)}">\n<table>\n<caption>${escape(caption)}</caption>\n`
    + `<thead><tr>${head.map((h) => `<th scope="col">${escape(h)}</th>`).join('')}</tr></thead>\n<tbody>\n${body.join('\n')}\n</tbody>\n</table>\n</div>`;
}

// The overview file's styles: fluid, tables scrolling in their box on a narrow screen, whole when printed.
const STYLE = `:root { color-scheme: light dark; }
body { font-family: system-ui, sans-serif; line-height: 1.4; margin: 0 auto; padding: 0 1rem 2rem; max-width: 52rem; }
h1 { font-size: 1.4rem; } h2 { font-size: 1.15rem; margin-top: 2rem; }
svg { display: block; max-width: 100%; height: auto; }
figure { margin: 1rem 0; }
.box { overflow: auto; max-height: 18rem; margin: 0.5rem 0; }
table { border-collapse: collapse; font-size: 0.9rem; }
caption { text-align: left; font-weight: 600; padding: 0.2rem 0; }
th, td { border: 1px solid #767676; padding: 0.15rem 0.5rem; text-align: left; vertical-align: top; }
td { font-variant-numeric: tabular-nums; }
:focus-visible { outline: 3px solid #1a55a0; outline-offset: 2px; }
@media (prefers-color-scheme: dark) { :focus-visible { outline-color: #8cb8ff; } }
@media print { .box { max-height: none; overflow: visible; } section { break-inside: avoid-page; } }`;

// The end tag of the style element, put together when the file is written: the page inlines this module in
// a script element of its own, whose text may not hold an end tag (tools/bundle.mjs refuses it).
const END_STYLE = ['<', '/style>'].join('');

// A quantity's part of the overview file: its heading, its sentences, its plot with the table of the same
// answers, and the answers farthest off.
/** @type {(q: QuantityOverview, overview: ClassOverview) => string} */
function quantityHtml(q, overview) {
  const plot = quantityPlot(q);
  const parts = [`<section aria-labelledby="q-${q.id}">`, `<h2 id="q-${q.id}">${escape(`${q.label} (${q.unit})`)}</h2>`,
    ...quantitySentences(q, overview).map((s) => `<p>${escape(s)}</p>`)];
  if (plot) {
    parts.push('<figure>', svgText(plot, plotName(q)), `<figcaption>${escape(plotCaption(q))}</figcaption>`,
      tableHtml(errorsCaption(q), ['Student', q.relative ? 'Relative error' : 'Error', 'Within tolerance'], errorRows(q)), '</figure>',
      tableHtml(farthestCaption(q), ['Student', 'Answer', q.relative ? 'Relative error' : 'Error'], farthestRows(q)));
  }
  parts.push('</section>');
  return parts.join('\n');
}

// The class at a glance as a self-contained HTML file (no script; styles inline; every text escaped), for the
// teacher: it names the students.
/**
 * @param {{ level: number, rows: GradebookRow[] }} result checkClass's
 * @param {Tolerances} [tolerances] those the class was graded with
 * @returns {string}
 */
export function overviewHtml(result, tolerances = DEFAULT_TOLERANCES) {
  const overview = classOverview(result, tolerances);
  const flags = overview.flags.map(({ flag, students, sentence }) => [flag, String(students), sentence]);
  return ['<!DOCTYPE html>', '<html lang="en">', '<head>', '<meta charset="utf-8">',
    '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; style-src \'unsafe-inline\'; img-src data:">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>The class at a glance, level ${overview.level}</title>`, `<style>\n${STYLE}\n${END_STYLE}`, '</head>', '<body>', '<main>',
    '<h1>The class at a glance</h1>', ...introSentences(overview).map((s) => `<p>${escape(s)}</p>`),
    ...overview.quantities.map((q) => quantityHtml(q, overview)),
    '<section aria-labelledby="flags">', '<h2 id="flags">Flags</h2>',
    tableHtml('How many students carry each flag', ['Flag', 'Students', 'What it means'], flags), '</section>',
    '</main>', '</body>', '</html>', ''].join('\n');
}
