// The answers graded against the true values: the tolerances as the teacher types them (or their file), whether
// an answer is within its tolerance, and one student's answers graded with the score.

import defaults from '../../tolerances.json' with { type: 'json' };
import { parseAnswer } from '../answers.js';
import { parseCsv } from '../csv.js';
import { QUANTITIES, quantitiesOf } from '../quantities.js';

/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('../answers.js').Answer} Answer */

/**
 * Each quantity's tolerance as typed, by quantity id: "0.2" (in the quantity's unit) or "15%".
 * @typedef {Record<string, string>} Tolerances
 */

/**
 * A tolerance read: a distance in the quantity's unit, or a share of the true value (a fraction).
 * @typedef {{ absolute: number, relative?: undefined } | { relative: number, absolute?: undefined }} Tolerance
 */

/**
 * One answer graded: the answer (null when none), the true value, the error and the relative error (null
 * without an answer, or for a true value of 0), and whether it is within tolerance.
 * @typedef {object} GradedAnswer
 * @property {number | null} answer
 * @property {number} truth
 * @property {number | null} error
 * @property {number | null} relativeError
 * @property {boolean} within
 */

/**
 * One student's answers graded, by quantity id, and the score (whole percent).
 * @typedef {object} Grade
 * @property {Record<string, GradedAnswer>} answers
 * @property {number} score
 */

// The tolerance of each quantity when the teacher gives none: { id: "0.2" or "15%" }.
/** @type {Tolerances} */
export const DEFAULT_TOLERANCES = defaults.tolerances;

// A tolerance as typed: a distance in the quantity's unit ("0.2", "1e-11") or a share of the true value
// ("15%"): { absolute } or { relative } (a fraction). Throws with a sentence when it is neither.
/**
 * @param {string} text
 * @returns {Tolerance}
 */
export function parseTolerance(text) {
  const typed = String(text).trim();
  const percent = typed.endsWith('%');
  const { value, error } = parseAnswer(percent ? typed.slice(0, -1) : typed);
  if (error || value == null || value < 0) {
    throw new Error(`"${text}" is not a tolerance: give a distance from the true value in the quantity's unit (for example 0.2) or a percentage of it (for example 15%).`);
  }
  return percent ? { relative: value / 100 } : { absolute: value };
}

const QUANTITY_IDS = new Set(QUANTITIES.map((q) => q.id));

// A tolerances file: CSV rows "quantity,tolerance" (a header row of those words may come first). Returns the
// defaults with the file's values over them; throws with a sentence on a row of another number of fields (an
// unquoted decimal comma: charge_x_cm,0,2), a quantity that does not exist or a value that is no tolerance.
/**
 * @param {string} text
 * @returns {Tolerances}
 */
export function readTolerancesCsv(text) {
  const tolerances = { ...DEFAULT_TOLERANCES };
  for (const [i, row] of parseCsv(text).entries()) {
    const [id = '', value = ''] = row.map((field) => field.trim());
    if (i === 0 && id === 'quantity') continue;
    if (row.length !== 2) {
      throw new Error(`Line ${i + 1} of the tolerances has ${row.length} field${row.length === 1 ? '' : 's'}, not 2: write the quantity, a comma and the tolerance, with a decimal point or the tolerance in quotes ("0,2").`);
    }
    if (!QUANTITY_IDS.has(id)) {
      throw new Error(`Line ${i + 1} of the tolerances names "${id}", which is no quantity: the quantities are ${[...QUANTITY_IDS].join(', ')}.`);
    }
    try {
      parseTolerance(value);
    } catch (error) {
      throw new Error(`Line ${i + 1} of the tolerances (${id}): ${/** @type {Error} */ (error).message}`, { cause: error });
    }
    tolerances[id] = value;
  }
  return tolerances;
}

// Whether an answer is within the tolerance of the true value, plus a tolerance epsilon (1e-9 of the larger
// magnitude) for the rounding of a decimal answer's last bits: 5.63 against 5.43 with 0.2 is within.
/**
 * @param {number} answer
 * @param {number} truth
 * @param {Tolerance} tolerance
 * @returns {boolean}
 */
export function withinTolerance(answer, truth, tolerance) {
  const limit = tolerance.absolute ?? /** @type {number} */ (tolerance.relative) * Math.abs(truth);
  return Math.abs(answer - truth) <= limit + 1e-9 * Math.max(Math.abs(truth), Math.abs(answer));
}

// A number to twelve significant digits, so that 5.430000000000001 is written 5.43.
/** @type {(value: number) => number} */
const clean = (value) => Number(value.toPrecision(12));

// A quantity's tolerance: the teacher's, else the default.
/**
 * @param {Tolerances} tolerances
 * @param {string} id
 * @returns {Tolerance}
 */
export const toleranceOf = (tolerances, id) => parseTolerance(tolerances[id] ?? DEFAULT_TOLERANCES[id]);

// One student's answers graded: { id: { answer, truth, error, relativeError, within } } and the score, the
// share of the level's quantities within tolerance as a whole percent. answers: Map(id -> { answer }) or null.
/**
 * @param {Apparatus} apparatus
 * @param {number} level
 * @param {Map<string, Answer> | null} answers
 * @param {Tolerances} tolerances
 * @returns {Grade}
 */
export function grade(apparatus, level, answers, tolerances) {
  /** @type {Record<string, GradedAnswer>} */
  const graded = {};
  let right = 0;
  const quantities = quantitiesOf(level);
  for (const q of quantities) {
    const truth = clean(q.truth(apparatus));
    const answer = answers?.get(q.id)?.answer ?? null;
    /** @type {GradedAnswer} */
    const entry = { answer, truth, error: null, relativeError: null, within: false };
    if (answer !== null) {
      entry.error = clean(answer - truth);
      entry.relativeError = truth === 0 ? null : clean((answer - truth) / Math.abs(truth));
      entry.within = withinTolerance(answer, truth, toleranceOf(tolerances, q.id));
    }
    if (entry.within) right += 1;
    graded[q.id] = entry;
  }
  return { answers: graded, score: Math.round((100 * right) / quantities.length) };
}
