// The answers graded against the true values: the tolerances as the teacher types them (or their file), the
// limits of partial credit and the weights, whether an answer is within its tolerance and within the uncertainty
// the student stated, and one student's answers graded with the score.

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
 * How answers earn credit beside their tolerances, each setting by quantity id: limits, a distance as a
 * tolerance is written, beyond which an answer outside its tolerance gets no credit (credit falls linearly
 * from full at the tolerance to none at the limit; a quantity without a limit: full or none); weights (1
 * where none is given); and what an answer must lie within for credit: its tolerance ('tolerance', the
 * default), the uncertainty the student stated ('uncertainty') or both ('both').
 * @typedef {object} Scheme
 * @property {Record<string, string>} [limits]
 * @property {Record<string, number>} [weights]
 * @property {'tolerance' | 'uncertainty' | 'both'} [gradeOn]
 */

/**
 * One answer graded: the answer (null when none), the true value, the error and the relative error (null
 * without an answer, or for a true value of 0), whether it is within tolerance; the uncertainty the student
 * stated (null when none), whether the true value lies within it (null without an answer and uncertainty),
 * whether it is far smaller than any measurement gives (uncertaintyFloorOf); the credit (0 to 1) and weight.
 * @typedef {object} GradedAnswer
 * @property {number | null} answer
 * @property {number} truth
 * @property {number | null} error
 * @property {number | null} relativeError
 * @property {boolean} within
 * @property {number | null} uncertainty
 * @property {boolean | null} withinUncertainty
 * @property {boolean} uncertaintyTooSmall
 * @property {number} credit
 * @property {number} weight
 */

/**
 * One student's answers graded, by quantity id, and the score: the weighted share of credit, in percent to
 * one decimal.
 * @typedef {object} Grade
 * @property {Record<string, GradedAnswer>} answers
 * @property {number} score
 */

// What an answer may be graded on (Scheme's gradeOn), in the words of the page and the command.
export const GRADE_ON = ['tolerance', 'uncertainty', 'both'];

// The tolerance of each quantity when the teacher gives none: { id: "0.2" or "15%" }.
/** @type {Tolerances} */
export const DEFAULT_TOLERANCES = defaults.tolerances;

// The limits of partial credit suggested (twice each tolerance), written as tolerances are.
/** @type {Record<string, string>} */
export const SUGGESTED_LIMITS = defaults.partial_credit_limits;

// The least uncertainty a measurement with the apparatus supports, per quantity: a tenth of the plain
// strategy's error for nine students in ten (the guide's table of tolerances), written as tolerances are.
/** @type {Record<string, string>} */
export const UNCERTAINTY_FLOORS = defaults.uncertainty_floors;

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

// A weight as typed: a number of 0 or more ("1", "2", "0,5"). Throws with a sentence on anything else.
/**
 * @param {string} text
 * @returns {number}
 */
export function parseWeight(text) {
  const { value, error } = parseAnswer(String(text));
  if (error || value == null || value < 0) throw new Error(`"${text}" is not a weight: give a number of 0 or more, such as 1 or 2.`);
  return value;
}

// One field of a tolerances file's row read with its reader, or a sentence naming the line and quantity.
/** @type {<T>(read: (text: string) => T, text: string, line: number, id: string) => T} */
function fieldOf(read, text, line, id) {
  try {
    return read(text);
  } catch (error) {
    throw new Error(`Line ${line} of the tolerances (${id}): ${/** @type {Error} */ (error).message}`, { cause: error });
  }
}

// The columns a tolerances file may have, in order: the first two always, the others when its header row
// names them.
const GRADING_COLUMNS = ['quantity', 'tolerance', 'no_credit_beyond', 'weight'];

// How many fields each row of a tolerances file has: 2, or as many as its header row names (GRADING_COLUMNS
// from the first on), so that an unquoted decimal comma (charge_x_cm,0,2) is still refused in a file of two
// columns. Throws on a header that names other columns.
/** @type {(header: string[] | undefined) => number} */
function columnsOf(header) {
  if (!header || header[0]?.trim() !== 'quantity') return 2;
  const names = header.map((field) => field.trim());
  if (names.length < 2 || names.some((name, i) => name !== GRADING_COLUMNS[i])) {
    throw new Error(`The header of the tolerances names ${names.join(', ')}: it may name ${GRADING_COLUMNS.join(', ')}, in that order, the first two at least.`);
  }
  return names.length;
}

// A tolerances file: CSV rows "quantity,tolerance"; with a header row "quantity,tolerance,no_credit_beyond,weight"
// (or its first three), each row also gives the limit of partial credit and the weight (blank: none given).
// Returns the tolerances (the defaults with the file's over them) and the scheme's limits and weights given.
// Throws with a sentence on a row of another number of fields (an unquoted decimal comma: charge_x_cm,0,2), a
// quantity that does not exist or a value that cannot be read.
/**
 * @param {string} text
 * @returns {{ tolerances: Tolerances, limits: Record<string, string>, weights: Record<string, number> }}
 */
export function readGradingCsv(text) {
  const tolerances = { ...DEFAULT_TOLERANCES };
  /** @type {Record<string, string>} */
  const limits = {};
  /** @type {Record<string, number>} */
  const weights = {};
  const rows = parseCsv(text);
  const columns = columnsOf(rows[0]);
  for (const [i, row] of rows.entries()) {
    const [id = '', value = '', limit = '', weight = ''] = row.map((field) => field.trim());
    if (i === 0 && id === 'quantity') continue;
    if (row.length !== columns) {
      const what = columns > 2 ? ' and the columns the header names, with a decimal point or each number' : ', with a decimal point or the tolerance';
      throw new Error(`Line ${i + 1} of the tolerances has ${row.length} field${row.length === 1 ? '' : 's'}, not ${columns}: write the quantity, a comma and the tolerance${what} in quotes ("0,2").`);
    }
    if (!QUANTITY_IDS.has(id)) {
      throw new Error(`Line ${i + 1} of the tolerances names "${id}", which is no quantity: the quantities are ${[...QUANTITY_IDS].join(', ')}.`);
    }
    fieldOf(parseTolerance, value, i + 1, id);
    tolerances[id] = value;
    if (limit !== '') {
      fieldOf((t) => limitCheck(t, value), limit, i + 1, id);
      limits[id] = limit;
    }
    if (weight !== '') weights[id] = fieldOf(parseWeight, weight, i + 1, id);
  }
  return { tolerances, limits, weights };
}

// The tolerances of a tolerances file (readGradingCsv), without its limits and weights.
/**
 * @param {string} text
 * @returns {Tolerances}
 */
export const readTolerancesCsv = (text) => readGradingCsv(text).tolerances;

// A limit of partial credit as typed, against its tolerance: read as a tolerance is, and of the same kind
// (both distances or both percentages) and not smaller. Throws with a sentence otherwise.
/**
 * @param {string} text
 * @param {string} toleranceText
 * @returns {Tolerance}
 */
export function limitCheck(text, toleranceText) {
  const limit = parseTolerance(text);
  const tolerance = parseTolerance(toleranceText);
  const kind = (/** @type {Tolerance} */ t) => (t.absolute === undefined ? 'relative' : 'absolute');
  if (kind(limit) !== kind(tolerance)) throw new Error(`the limit "${text}" must be written as its tolerance "${toleranceText}" is: both in the quantity's unit or both as a percentage.`);
  if ((limit.absolute ?? limit.relative ?? 0) < (tolerance.absolute ?? tolerance.relative ?? 0)) {
    throw new Error(`the limit "${text}" is smaller than its tolerance "${toleranceText}": an answer gets full credit within the tolerance and none beyond the limit.`);
  }
  return limit;
}

// A tolerance as a distance from the true value.
/** @type {(tolerance: Tolerance, truth: number) => number} */
const distanceOf = (tolerance, truth) => tolerance.absolute ?? /** @type {number} */ (tolerance.relative) * Math.abs(truth);

// The allowance for the rounding of a decimal answer's last bits: 1e-9 of the larger magnitude.
/** @type {(answer: number, truth: number) => number} */
const slack = (answer, truth) => 1e-9 * Math.max(Math.abs(truth), Math.abs(answer));

// Whether an answer is within the tolerance of the true value, plus a tolerance epsilon (1e-9 of the larger
// magnitude) for the rounding of a decimal answer's last bits: 5.63 against 5.43 with 0.2 is within.
/**
 * @param {number} answer
 * @param {number} truth
 * @param {Tolerance} tolerance
 * @returns {boolean}
 */
export function withinTolerance(answer, truth, tolerance) {
  return Math.abs(answer - truth) <= distanceOf(tolerance, truth) + slack(answer, truth);
}

// The credit of an answer by its tolerance: 1 within it; with a limit (a distance as a tolerance is), falling
// linearly from 1 at the tolerance to 0 at the limit; 0 beyond (or outside the tolerance without a limit).
/**
 * @param {number} answer
 * @param {number} truth
 * @param {Tolerance} tolerance
 * @param {Tolerance | null} limit
 * @returns {number}
 */
export function creditOf(answer, truth, tolerance, limit) {
  if (withinTolerance(answer, truth, tolerance)) return 1;
  if (limit === null) return 0;
  const [full, none] = [distanceOf(tolerance, truth), distanceOf(limit, truth)];
  const off = Math.abs(answer - truth) - slack(answer, truth);
  if (none <= full || off >= none) return 0;
  return (none - off) / (none - full);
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

// Whether a stated uncertainty is far below what a measurement with the apparatus supports
// (UNCERTAINTY_FLOORS, a share of the true value or a distance), the floor itself allowed to its last bits.
/** @type {(uncertainty: number, truth: number, id: string) => boolean} */
const tooSmall = (uncertainty, truth, id) => {
  const floor = distanceOf(parseTolerance(UNCERTAINTY_FLOORS[id]), truth);
  return uncertainty < floor - 1e-9 * floor;
};

// One answer graded under the tolerance, the scheme's limit and weight and what it is graded on.
/**
 * @param {string} id
 * @param {number} truth
 * @param {Answer | undefined} given
 * @param {Tolerances} tolerances
 * @param {Scheme} scheme
 * @returns {GradedAnswer}
 */
function gradedAnswer(id, truth, given, tolerances, scheme) {
  const answer = given?.answer ?? null;
  const uncertainty = answer === null ? null : given?.uncertainty ?? null;
  /** @type {GradedAnswer} */
  const entry = {
    answer, truth, error: null, relativeError: null, within: false, uncertainty, withinUncertainty: null,
    uncertaintyTooSmall: false, credit: 0, weight: scheme.weights?.[id] ?? 1,
  };
  if (answer === null) return entry;
  const tolerance = toleranceOf(tolerances, id);
  entry.error = clean(answer - truth);
  entry.relativeError = truth === 0 ? null : clean((answer - truth) / Math.abs(truth));
  entry.within = withinTolerance(answer, truth, tolerance);
  if (uncertainty !== null) {
    entry.withinUncertainty = withinTolerance(answer, truth, { absolute: uncertainty });
    entry.uncertaintyTooSmall = tooSmall(uncertainty, truth, id);
  }
  const limit = scheme.limits?.[id] ? parseTolerance(scheme.limits[id]) : null;
  const byTolerance = creditOf(answer, truth, tolerance, limit);
  const gradeOn = scheme.gradeOn ?? 'tolerance';
  const credit = gradeOn === 'tolerance' ? byTolerance : (entry.withinUncertainty ? 1 : 0) * (gradeOn === 'both' ? byTolerance : 1);
  entry.credit = Number(credit.toFixed(3));
  return entry;
}

// One student's answers graded: { id: GradedAnswer } and the score, the weighted share of credit in percent
// to one decimal (by default: the share of the level's quantities within tolerance). answers: Map(id ->
// { answer, uncertainty }) or null.
/**
 * @param {Apparatus} apparatus
 * @param {number} level
 * @param {Map<string, Answer> | null} answers
 * @param {Tolerances} tolerances
 * @param {Scheme} [scheme]
 * @returns {Grade}
 */
export function grade(apparatus, level, answers, tolerances, scheme = {}) {
  /** @type {Record<string, GradedAnswer>} */
  const graded = {};
  let earned = 0;
  let total = 0;
  for (const q of quantitiesOf(level)) {
    const entry = gradedAnswer(q.id, clean(q.truth(apparatus)), answers?.get(q.id), tolerances, scheme);
    earned += entry.weight * entry.credit;
    total += entry.weight;
    graded[q.id] = entry;
  }
  return { answers: graded, score: total === 0 ? 0 : Math.round((1000 * earned) / total) / 10 };
}

// A note for each answer whose stated uncertainty is far smaller than a measurement with the apparatus gives
// (GradedAnswer's uncertaintyTooSmall), naming the quantity, the uncertainty and the least one supported; no
// true value.
/**
 * @param {Record<string, GradedAnswer>} answers
 * @param {number} level
 * @returns {string[]}
 */
export function uncertaintyNotes(answers, level) {
  return quantitiesOf(level).filter((q) => answers[q.id]?.uncertaintyTooSmall).map((q) => {
    const stated = Number(/** @type {number} */ (answers[q.id].uncertainty).toPrecision(6));
    const floor = UNCERTAINTY_FLOORS[q.id];
    const least = floor.endsWith('%') ? `${floor.slice(0, -1)} % of the value` : `${floor} ${q.unit}`;
    return `The uncertainty stated for ${q.label} (±${stated} ${q.unit}) is far smaller than a measurement with this apparatus gives: `
      + `less than ${least}, a tenth of what the plain strategy reaches.`;
  });
}
