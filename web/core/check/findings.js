// What in a zip's data cannot have come from an apparatus: the class check flags a zip for it, and "Bring
// back work" refuses such a zip. No DOM.

import { resultsVerdict } from './results_check.js';
import { shotVerdict } from './shots_check.js';
import { unprintable } from '../shots.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../kit/variant.js').Apparatus} Apparatus */
/** @typedef {import('./shots_check.js').Solve} Solve */
/** @typedef {import('./replay.js').Play} Play */

// A sentence for each copy in the zip that is not what it copies, each shot beamshot cannot have printed or
// the apparatus cannot have fired, and each results file refused.
/**
 * @param {Archive} zip
 * @param {Apparatus} apparatus
 * @param {(apparatus: Apparatus) => Solve} landing
 * @param {(apparatus: Apparatus) => Play} replay
 * @param {() => Promise<void>} breathe
 * @returns {Promise<string[]>}
 */
export async function wrongData(zip, apparatus, landing, replay, breathe) {
  const wrong = [...zip.mismatches];
  if (zip.shots.length > 0) {
    const solve = landing(apparatus);
    for (const [i, shot] of zip.shots.entries()) {
      // A shot beamshot cannot have printed is not traced; once a shot is refused, the slow grid is spared
      // for the rest: the flag stands already.
      const verdict = unprintable(shot, i + 1) ?? shotVerdict(solve, shot, { scan: wrong.length === 0 });
      if (verdict) wrong.push(verdict);
      await breathe();
    }
  }
  for (const file of zip.files) {
    const verdict = resultsVerdict(file.name, new TextDecoder().decode(file.bytes), apparatus, replay);
    if (verdict) wrong.push(verdict);
    await breathe();
  }
  return wrong;
}
