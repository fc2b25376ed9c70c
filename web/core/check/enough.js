// Whether a zip's data can support its answers: for each quantity a kit's level asks for, whether the zip's
// shots and springbox results files hold what it takes to find it at all, and the quantities a student
// answered without such data, with a note that names them and says what is missing.

import facts from '../../kit-facts.json' with { type: 'json' };
import { QUANTITIES, quantitiesOf } from '../quantities.js';
import { parseResults } from '../results.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../shots.js').Shot} Shot */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */

/**
 * A quantity the data cannot support, and why: a clause that follows "it holds".
 * @typedef {object} Unsupported
 * @property {string} id
 * @property {string} why
 */

// A shot the charge bent: its hit at least four aiming errors (0.2 cm) from its aim. Aimed on the printed
// tenth of a centimetre, an unbent electron is printed that far off about once in two hundred shots (the
// aiming error must reach 0.15 cm in x or in y, three deviations), so a bend that size is the charge's.
const AIMING_ERROR_CM = facts.beamshot_aiming_error_m * 100;
export const BENT_CM = 4 * AIMING_ERROR_CM;
// Each bent hit lies on the line from the charge through its aim, so two lines locate the charge where they
// cross: they must cross at an angle larger than the aiming error and the rounding turn a bend of 0.2 cm by
// (their deviation, 0.058 cm across the bend, turns it by about 16°).
export const CROSSING_DEGREES = 20;
// A point charge at L in front of the screen bends an electron aimed at a distance b from it, through the
// voltage V, by about k·q·(L + √(b² + L²)) / (2·V·b), and the path depends on q/V only (a voltage changes
// what a charge would: the voltage alone cannot tell the charge's size from its distance). The size and the
// distance apart need bends at different distances from the charge: the farthest at least twice the nearest.
export const DISTANCE_SPREAD = 2;
// A change of the box's acceleration the force shows: the lightest box (0.6 kg) jumps 0.06 N at 0.1 m/s²,
// twelve times the force sensor's noise (0.005 N a reading) and six times the table's rounding (0.01 N).
export const LEAST_CHANGE = 0.1;
// The time the rows must go on after such a change to show the masses' ringing, which tells the two masses
// and the two springs apart: over the kit's ranges the slower ringing has a period of 0.84 to 1.18 s, so rows
// over a shorter time than half a second hold less than 60 % of one cycle of it.
export const RINGING_S = 0.5;

// Why each quantity cannot be supported, as clauses after "it holds".
export const WHY = {
  noShots: 'no shots',
  noCrossing: `no two detected shots bent by the charge (each hit at least ${BENT_CM.toFixed(1)} cm, four aiming errors, from its aim) in directions at least ${CROSSING_DEGREES}° apart, so no two lines back from the hits cross at the charge`,
  noSpread: 'no shots bent by the charge at two distances from it, the farther at least twice the nearer; at one distance from it, at any voltage, the bends do not tell the charge\'s size from its distance to the screen',
  noRows: 'no springbox results file with a row of its table',
  noChange: `no run in which the box's acceleration changes by ${LEAST_CHANGE} m/s² or more (the box's own mass shows in the jump of the force there; at rest the force is the weight of the whole rig)`,
  noRinging: `no run that goes on for ${RINGING_S} s after the box's acceleration changes by ${LEAST_CHANGE} m/s² or more, long enough for the ringing of the masses that tells the two masses and the two springs apart`,
};

/**
 * A detected shot as numbers (cm): its aim and its bend, the hit less the aim.
 * @typedef {object} Bend
 * @property {number} x
 * @property {number} y
 * @property {number} dx
 * @property {number} dy
 */

// The shots the charge bent (BENT_CM); shots not detected and numbers that are none are left out.
/**
 * @param {Shot[]} shots
 * @returns {Bend[]}
 */
function bentShots(shots) {
  /** @type {Bend[]} */
  const bent = [];
  for (const shot of shots) {
    const [x, y, hitX, hitY] = [shot.aimX, shot.aimY, shot.hitX, shot.hitY].map((text) => (text === '' ? NaN : Number(text)));
    if (![x, y, hitX, hitY].every(Number.isFinite)) continue;
    const [dx, dy] = [hitX - x, hitY - y];
    // The hits' tenths of a centimetre less their aims' are not exact in binary: a hair of slack.
    if (Math.hypot(dx, dy) >= BENT_CM - 1e-9) bent.push({ x, y, dx, dy });
  }
  return bent;
}

// Whether two of the bends lie along lines that cross at CROSSING_DEGREES or more (a line's direction taken
// from 0 to 180°: bends on either side of the charge along one line do not cross).
/** @type {(bent: Bend[]) => boolean} */
function crossing(bent) {
  const angles = bent.map((b) => ((Math.atan2(b.dy, b.dx) * 180) / Math.PI + 180) % 180);
  for (let i = 0; i < angles.length; i++) {
    for (let j = i + 1; j < angles.length; j++) {
      const apart = Math.abs(angles[i] - angles[j]);
      if (Math.min(apart, 180 - apart) >= CROSSING_DEGREES) return true;
    }
  }
  return false;
}

// Whether the bends were aimed at distances from the charge (cm) of which the farthest is at least
// DISTANCE_SPREAD times the nearest.
/**
 * @param {Bend[]} bent
 * @param {Pick<Apparatus, 'charge_x_m' | 'charge_y_m'>} apparatus
 * @returns {boolean}
 */
function spread(bent, apparatus) {
  const distances = bent.map((b) => Math.hypot(b.x - apparatus.charge_x_m * 100, b.y - apparatus.charge_y_m * 100));
  return distances.length >= 2 && Math.max(...distances) >= DISTANCE_SPREAD * Math.min(...distances);
}

// Why the shots cannot tell the charge's x and y, and its distance and size: a clause for each, or null.
/**
 * @param {Shot[]} shots
 * @param {Pick<Apparatus, 'charge_x_m' | 'charge_y_m'>} apparatus
 * @returns {{ across: string | null, along: string | null }}
 */
function shotsLack(shots, apparatus) {
  if (shots.length === 0) return { across: WHY.noShots, along: WHY.noShots };
  const bent = bentShots(shots);
  if (!crossing(bent)) return { across: WHY.noCrossing, along: WHY.noCrossing };
  return { across: null, along: spread(bent, apparatus) ? null : WHY.noSpread };
}

// What one results file shows: rows at all, a change of the acceleration by LEAST_CHANGE (a run starts at
// rest, so its first row's acceleration is a change from 0), and rows for RINGING_S after the first change.
// Times and accelerations are compared in the table's hundredths.
/**
 * @param {Uint8Array} bytes
 * @returns {{ rows: boolean, change: boolean, ringing: boolean }}
 */
function runShows(bytes) {
  const { rows } = parseResults(new TextDecoder().decode(bytes));
  const hundredths = (/** @type {number} */ v) => Math.round(v * 100);
  let before = 0;
  let changed = -1;
  for (const [time, , acceleration] of rows) {
    if (changed < 0 && Math.abs(hundredths(acceleration) - before) >= hundredths(LEAST_CHANGE)) changed = hundredths(time);
    before = hundredths(acceleration);
  }
  const last = rows.length > 0 ? hundredths(rows[rows.length - 1][0]) : -1;
  return { rows: rows.length > 0, change: changed >= 0, ringing: changed >= 0 && last - changed >= hundredths(RINGING_S) };
}

// Why the results files cannot tell the total mass, the box's mass, and the hanging masses and the springs:
// a clause for each, or null.
/**
 * @param {Archive['files']} files
 * @returns {{ total: string | null, box: string | null, ringing: string | null }}
 */
function runsLack(files) {
  const shown = files.map((file) => runShows(file.bytes));
  if (!shown.some((s) => s.rows)) return { total: WHY.noRows, box: WHY.noRows, ringing: WHY.noRows };
  if (!shown.some((s) => s.change)) return { total: null, box: WHY.noChange, ringing: WHY.noChange };
  return { total: null, box: null, ringing: shown.some((s) => s.ringing) ? null : WHY.noRinging };
}

// Which group of the data each quantity needs: the charge across the beam, along it, the total mass, the box,
// the ringing (the hanging masses and the springs).
/** @type {Record<string, 'across' | 'along' | 'total' | 'box' | 'ringing'>} */
const NEEDS = {
  charge_x_cm: 'across', charge_y_cm: 'across', charge_distance_cm: 'along', charge_C: 'along',
  total_mass_kg: 'total', box_kg: 'box', upper_mass_kg: 'ringing', lower_mass_kg: 'ringing',
  upper_k0_N_per_m: 'ringing', upper_k1_N_per_m2: 'ringing', lower_k0_N_per_m: 'ringing', lower_k1_N_per_m2: 'ringing',
};

// The quantities of the level that the zip's data cannot support, in the level's order, each with why. The
// apparatus (the student's) gives where the charge is, for the distances of the aims from it.
/**
 * @param {Pick<Archive, 'shots' | 'files'>} zip
 * @param {number} level
 * @param {Pick<Apparatus, 'charge_x_m' | 'charge_y_m'>} apparatus
 * @returns {Unsupported[]}
 */
export function unsupported(zip, level, apparatus) {
  /** @type {Record<string, string | null>} */
  const lack = { ...shotsLack(zip.shots, apparatus), ...runsLack(zip.files) };
  /** @type {Unsupported[]} */
  const missing = [];
  for (const q of quantitiesOf(level)) {
    const why = lack[NEEDS[q.id]];
    if (why) missing.push({ id: q.id, why });
  }
  return missing;
}

// The quantities of the level the student answered (a number in answers.csv) that the zip's data cannot
// support; none when the zip holds no answers.
/**
 * @param {Pick<Archive, 'answers' | 'shots' | 'files'>} zip
 * @param {number} level
 * @param {Pick<Apparatus, 'charge_x_m' | 'charge_y_m'>} apparatus
 * @returns {Unsupported[]}
 */
export function unsupportedAnswers(zip, level, apparatus) {
  const { answers } = zip;
  if (answers === null) return [];
  return unsupported(zip, level, apparatus).filter(({ id }) => typeof answers.get(id)?.answer === 'number');
}

const labels = new Map(QUANTITIES.map((q) => [q.id, q.label]));

// The notes of the flag too-little-data: one sentence for each reason, naming the quantities it holds back.
/**
 * @param {Unsupported[]} missing
 * @returns {string[]}
 */
export function tooLittleDataNotes(missing) {
  /** @type {Map<string, string[]>} */
  const byWhy = new Map();
  for (const { id, why } of missing) {
    const label = /** @type {string} */ (labels.get(id));
    byWhy.set(why, [...(byWhy.get(why) ?? []), label.charAt(0).toLowerCase() + label.slice(1)]);
  }
  return [...byWhy].map(([why, names]) => {
    const named = names.length === 1 ? names[0] : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
    return `The zip's data cannot support the answer${names.length === 1 ? '' : 's'} for ${named}: it holds ${why}.`;
  });
}
