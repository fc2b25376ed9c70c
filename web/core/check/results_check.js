// A springbox results file checked against a student's apparatus: its experiment sequence, as the file lists
// it, played again on the apparatus without the sensor's noise must give the file's rows, each force within
// the noise and the table's rounding.

import { parseResults } from '../results.js';
import { sequenceOf } from './replay.js';

/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('../results.js').ResultsRow} ResultsRow */
/** @typedef {import('./replay.js').Accelerate} Accelerate */
/** @typedef {import('./replay.js').Play} Play */
/** @typedef {import('./replay.js').Replayed} Replayed */
/** @typedef {import('./replay.js').Step} Step */

export const FORCE_NOISE = 0.005; // N, standard deviation of a reading
export const FORCE_ROUNDING = 0.005; // N, half the table's last digit
// The share of honest files flagged by chance: the bound on a file's forces is set so that the noise takes
// even one row of an honest file beyond it in at most one file in a million.
export const FALSE_ALARMS = 1e-6;
// The longest run played (ms): rows after ten minutes of a run are not checked.
export const MAX_REPLAY = 600000;
// The longest sequence played (steps as listed), far more than anyone types.
export const MAX_STEPS = 10000;
// What the fit of the accelerations may play in all (ms of runs): a run's length times its steps, and one.
const FIT_BUDGET = 1000000;
// How far an acceleration may lie from the one listed, which shows two decimals (m/s^2).
const LISTED_ROUNDING = 0.005;

// The closing sentence of a run by springbox's status.
export const SENTENCES = ['Experiment ended successfully.', 'The box hit the ceiling. Experiment ended.',
  'The box hit the floor. Experiment ended.', 'Masses and/or the box collided. Experiment ended.',
  'Masses and/or the box collided. Experiment ended.', 'Masses and/or the box collided. Experiment ended.'];

// The complementary error function, erfc(x) for x >= 0, with a relative error below 1.2e-7 (the Chebyshev
// fit of Numerical Recipes' erfcc): enough for a bound in standard deviations.
/** @type {(x: number) => number} */
function erfc(x) {
  const t = 1 / (1 + x / 2);
  const poly = -1.26551223 + t * (1.00002368 + t * (0.37409196 + t * (0.09678418 + t * (-0.18628806
    + t * (0.27886807 + t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
  return t * Math.exp(-x * x + poly);
}

// The number of standard deviations z that a Gaussian value lies beyond (either side) with probability p.
/** @type {(p: number) => number} */
function sigmasBeyond(p) {
  let low = 0;
  let high = 40;
  for (let i = 0; i < 100; i++) {
    const z = (low + high) / 2;
    if (erfc(z / Math.SQRT2) > p) low = z;
    else high = z;
  }
  return (low + high) / 2;
}

// How far (N) any force of an honest file of n rows may lie from the apparatus's own: the table's rounding and
// as many standard deviations of the noise as keep all n rows within with probability 1 - FALSE_ALARMS
// (Šidák: each row beyond with probability 1 - (1 - FALSE_ALARMS)^(1/n)), and an epsilon for the last bits.
/** @type {(n: number) => number} */
export function allowedOff(n) {
  const perRow = -Math.expm1(Math.log1p(-FALSE_ALARMS) / Math.max(1, n));
  return FORCE_ROUNDING + sigmasBeyond(perRow) * FORCE_NOISE + 1e-9;
}

/** @type {(seconds: number) => number} */
const ms = (seconds) => Math.round(seconds * 100) * 10;
/** @type {(value: number) => string} the acceleration as the table shows it */
const signed = (value) => `${value < 0 || Object.is(value, -0) ? '-' : '+'}${Math.abs(value).toFixed(2)}`;
/** @type {(n: number, what: string) => string} */
const count = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;

// Where the file's rows part from the replay's, row by row: a clause, or null where they agree. Their
// times and accelerations follow from the sequence alone, whatever the apparatus, up to where a collision
// ends the run.
/**
 * @param {ResultsRow[]} rows
 * @param {Replayed} replayed
 * @returns {string | null}
 */
function rowsProblem(rows, replayed) {
  const played = replayed.rows;
  const n = Math.min(rows.length, played.length);
  for (let i = 0; i < n; i++) {
    const [time, , acceleration] = rows[i];
    const { time: t, acceleration: a } = played[i];
    if (ms(time) !== t || Math.abs(acceleration - a) > 1e-9) {
      return `its row ${i + 1} is at ${time.toFixed(2)} s with ${signed(acceleration)} m/s^2, where the sequence gives ${(t / 1000).toFixed(2)} s with ${signed(a)} m/s^2`;
    }
  }
  return null;
}

// Where the file's end parts from the replay's: its closing sentence and its number of rows; a clause, or
// null where they agree. A file without its closing sentence (a run cut short) may stop early. The last row
// of a collision may come or go with an acceleration a little off the one listed.
/**
 * @param {ResultsRow[]} rows
 * @param {string} sentence
 * @param {Replayed} replayed
 * @param {number} limit
 * @returns {string | null}
 */
function endProblem(rows, sentence, replayed, limit) {
  const { rows: played, ended } = replayed;
  const checked = rows.filter((row) => ms(row[0]) <= limit).length;
  if (sentence !== '' && ended >= 0 && sentence !== SENTENCES[ended]) {
    return `it ends with "${sentence}", where the sequence ends with "${SENTENCES[ended]}"`;
  }
  if (sentence !== '' && ended < 0 && checked === rows.length) {
    return `it ends with "${sentence}" after ${rows[rows.length - 1][0].toFixed(2)} s, where the sequence goes on`;
  }
  // The rows the replay speaks for: all of them once it has ended, else those up to its limit; all of those
  // are due unless the run was cut short.
  const extra = (ended >= 0 ? rows.length : checked) - played.length;
  const complete = sentence !== '' || checked < rows.length;
  const slack = sentence !== '' && ended > 0 ? 1 : 0;
  if (extra > slack || (complete && extra < -slack)) {
    return `its table has ${count(rows.length, 'row')}, where the sequence gives ${played.length}`;
  }
  return null;
}

/**
 * The forces of a file against a replay's: the rows compared, the bound on them, the row farthest off and
 * how many lie beyond the bound.
 * @typedef {object} Fit
 * @property {number} n
 * @property {number} bound
 * @property {number} worst index of the row farthest off
 * @property {number} off its distance (N)
 * @property {number} beyond
 */

// The forces of the rows that both have, against each other.
/**
 * @param {ResultsRow[]} rows
 * @param {Replayed} replayed
 * @returns {Fit}
 */
function forceFit(rows, replayed) {
  const n = Math.min(rows.length, replayed.rows.length);
  const bound = allowedOff(n);
  let worst = 0;
  let off = 0;
  let beyond = 0;
  for (let i = 0; i < n; i++) {
    const d = Math.abs(rows[i][1] - replayed.rows[i].force);
    if (d > off) [worst, off] = [i, d];
    if (d > bound) beyond++;
  }
  return { n, bound, worst, off, beyond };
}

// Whether the file's end and forces are the replay's: null when they are, else the end's problem (a clause)
// or the fit of the forces.
/**
 * @param {ResultsRow[]} rows
 * @param {string} sentence
 * @param {Replayed} replayed
 * @param {number} limit
 * @returns {{ order: string } | { fit: Fit } | null}
 */
function judge(rows, sentence, replayed, limit) {
  const order = endProblem(rows, sentence, replayed, limit);
  if (order) return { order };
  const fit = forceFit(rows, replayed);
  return fit.beyond > 0 ? { fit } : null;
}

// The accelerations, each within the listing's rounding of the one listed, whose replay comes nearest the
// file's forces (least squares, linearised about the listed ones, each acceleration's effect from a replay
// with it changed by LISTED_ROUNDING); null when that is more than FIT_BUDGET of replays or nothing changes.
/**
 * @param {ResultsRow[]} rows
 * @param {Step[]} steps
 * @param {Play} play
 * @param {number} limit
 * @param {Replayed} listed
 * @returns {Step[] | null}
 */
function fittedSteps(rows, steps, play, limit, listed) {
  /** @type {{ k: number, step: Accelerate }[]} */
  const free = [];
  steps.forEach((step, k) => { if (step.type === 'accelerate') free.push({ k, step }); });
  if (free.length === 0 || (free.length + 1) * limit > FIT_BUDGET) return null;
  /** @type {(changes: Map<number, number>) => Step[]} */
  const shifted = (changes) => steps.map((step, k) => (step.type === 'accelerate' && changes.has(k)
    ? { ...step, acceleration: step.acceleration + /** @type {number} */ (changes.get(k)) } : step));
  const effects = free.map(({ k }) => play(shifted(new Map([[k, LISTED_ROUNDING]])), limit).rows);
  const n = Math.min(rows.length, listed.rows.length, ...effects.map((r) => r.length));
  const columns = effects.map((r) => Array.from({ length: n }, (_, i) => (r[i].force - listed.rows[i].force) / LISTED_ROUNDING));
  const residual = Array.from({ length: n }, (_, i) => rows[i][1] - listed.rows[i].force);
  const changes = leastSquaresInBox(columns, residual, free.map(({ step }) => rangeOf(step)));
  if (changes.every((c) => c === 0)) return null;
  return shifted(new Map(free.map(({ k }, j) => [k, changes[j]])));
}

// The changes an acceleration listed may hide: half the last digit either way, on the side of its sign when
// it shows none, within the command language's 30 m/s^2.
/** @type {(step: Accelerate) => [number, number]} */
function rangeOf({ acceleration, listed }) {
  const low = listed === '+0.00' ? 0 : Math.max(-LISTED_ROUNDING, -30 - acceleration);
  const high = listed === '-0.00' ? 0 : Math.min(LISTED_ROUNDING, 30 - acceleration);
  return [low, high];
}

// Least squares with each unknown in its range: the x minimising |residual - sum of x_k columns_k|, by
// coordinate descent (each step the exact minimum along one unknown, held in its range).
/**
 * @param {number[][]} columns
 * @param {number[]} residual
 * @param {[number, number][]} ranges
 * @returns {number[]}
 */
function leastSquaresInBox(columns, residual, ranges) {
  const x = columns.map(() => 0);
  const e = [...residual];
  const norms = columns.map((c) => c.reduce((sum, v) => sum + v * v, 0));
  for (let sweep = 0; sweep < 200; sweep++) {
    let moved = 0;
    columns.forEach((c, k) => {
      if (!(norms[k] > 0)) return;
      const along = c.reduce((sum, v, i) => sum + v * e[i], 0) / norms[k];
      const next = Math.min(ranges[k][1], Math.max(ranges[k][0], x[k] + along));
      const change = next - x[k];
      if (change === 0) return;
      for (let i = 0; i < e.length; i++) e[i] -= change * c[i];
      x[k] = next;
      moved = Math.max(moved, Math.abs(change));
    });
    if (moved < 1e-9) break;
  }
  return x;
}

// The verdict's sentence on a file whose rows are not the replay's.
/**
 * @param {string} about
 * @param {ResultsRow[]} rows
 * @param {Replayed} replayed
 * @param {{ order: string } | { fit: Fit }} problem
 * @returns {string}
 */
function sentenceOf(about, rows, replayed, problem) {
  if ('order' in problem) return `${about} does not follow its own experiment sequence on this apparatus: ${problem.order}.`;
  const { n, bound, worst, beyond } = problem.fit;
  const [time, force] = rows[worst];
  const others = beyond === 1 ? 'no other row is' : `${beyond - 1} more of its rows are`;
  // The apparatus's own force is left out: the sentence may reach the student, and the force tells a mass.
  return `${about} does not fit this apparatus: at ${time.toFixed(2)} s it shows ${force.toFixed(2)} N, more than ${bound.toFixed(3)} N from what this apparatus, run through the file's own experiment sequence, reads there before the sensor's noise. `
    + `In an honest file of ${count(n, 'row')} the sensor's noise (${FORCE_NOISE} N) and the table's rounding put a row that far off at most once in a million files; ${others} that far off.`;
}

// Whether a springbox results file can have come from this apparatus: null when it can (or has no table),
// else a sentence. Its experiment sequence, as listed at its head, is played again on the apparatus by
// replay(apparatus) (springbox's own, without the sensor's noise, up to MAX_REPLAY), and the rows must be the
// replay's: the same times and accelerations, the same closing sentence, and every force within allowedOff
// of the replay's (the noise and the rounding). The file lists each acceleration to two decimals only: where
// the listed ones do not fit, the accelerations within that rounding that fit best are played and judged
// the same way.
/**
 * @param {string} name the file's name, for the sentence
 * @param {string} text the file's text
 * @param {Apparatus} apparatus the student's
 * @param {(apparatus: Apparatus) => Play} replay
 * @returns {string | null}
 */
export function resultsVerdict(name, text, apparatus, replay) {
  const { listing, rows, sentence } = parseResults(text);
  if (rows.length === 0) return null;
  const about = `The results file ${name}`;
  if (!text.split('\n').includes('Experiment sequence:')) {
    return `${about} has a results table but no experiment sequence above it, which springbox writes above every table.`;
  }
  const read = sequenceOf(listing);
  if ('line' in read) return `${about} lists "${read.line.trim()}" in its experiment sequence, which springbox does not write.`;
  const { steps } = read;
  if (steps.length > MAX_STEPS) return `${about} lists ${steps.length} steps in its experiment sequence, more than the check plays (${MAX_STEPS}): its rows were not checked.`;
  const longest = Math.max(10, ...steps.map((step) => (step.type === 'sample' ? step.interval : 0)));
  const limit = Math.min(MAX_REPLAY, ms(rows[rows.length - 1][0]) + longest);
  const play = replay(apparatus);
  const listed = play(steps, limit);
  const order = rowsProblem(rows, listed);
  if (order) return sentenceOf(about, rows, listed, { order });
  const problem = judge(rows, sentence, listed, limit);
  if (problem === null) return null;
  const fitted = fittedSteps(rows, steps, play, limit, listed);
  if (fitted && judge(rows, sentence, play(fitted, limit), limit) === null) return null;
  return sentenceOf(about, rows, listed, problem);
}
