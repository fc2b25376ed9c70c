// A springbox results file checked against a student's apparatus: its force at rest must be the apparatus's
// weight.

import { parseResults } from '../results.js';
import { LIMIT_IN_SIGMAS } from './shots_check.js';

const G = 9.81;
const FORCE_NOISE = 0.005; // N, standard deviation of a reading
const FORCE_ROUNDING = 0.005; // N, the table's two decimals

// Whether a springbox results file can have come from an apparatus of this total mass (kg): null when it
// can (or has no rows at rest), else a sentence. At rest, before the first commanded acceleration, the motor
// holds the whole rig: the mean force there must be the total weight within the readings' noise (shrinking
// with the number of rows, LIMIT_IN_SIGMAS standard deviations of the mean), the table's rounding and an
// epsilon for the rounding of the sum's last bits.
/**
 * @param {string} name the file's name, for the sentence
 * @param {string} text the file's text
 * @param {number} totalMass kg
 * @returns {string | null}
 */
export function resultsVerdict(name, text, totalMass) {
  const { rows } = parseResults(text);
  const first = rows.findIndex((row) => row[2] !== 0);
  const resting = first < 0 ? rows : rows.slice(0, first);
  if (resting.length === 0) return null;
  const mean = resting.reduce((sum, row) => sum + row[1], 0) / resting.length;
  const weight = totalMass * G;
  const allowed = FORCE_ROUNDING + (LIMIT_IN_SIGMAS * FORCE_NOISE) / Math.sqrt(resting.length) + 1e-9;
  if (Math.abs(mean - weight) <= allowed) return null;
  return `The results file ${name} shows a force at rest of ${mean.toFixed(3)} N on average over ${resting.length} row${resting.length === 1 ? '' : 's'}; this apparatus weighs ${weight.toFixed(3)} N.`;
}
