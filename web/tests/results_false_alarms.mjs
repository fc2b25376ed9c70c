// Measures how often the check of springbox results files (web/core/check/results_check.js) flags honest
// files: random experiment sequences typed into the native springbox, built with a kit's apparatus as
// arguments (every kit's apparatus drawn anew), each results file judged against its own apparatus. Prints
// the files flagged, the largest force off against its bound, and the share of rows beyond the rounding and
// 2, 3 and 4 standard deviations of the noise against what the Gaussian noise allows at most.
//   node results_false_alarms.mjs SPRINGBOX_KIT REPLAY_JS [--students N] [--runs N]
import { parseArgs } from 'node:util';

import { loadReplay } from '../commands/replay.mjs';
import { sequenceOf } from '../core/check/replay.js';
import { FORCE_NOISE, FORCE_ROUNDING, allowedOff, resultsVerdict } from '../core/check/results_check.js';
import { apparatusOf, seedOf } from '../core/kit/variant.js';
import { parseResults } from '../core/results.js';
import { randomSource } from './handins.mjs';
import { typedRuns } from './make_honest_runs.mjs';

const { values, positionals: [program, replayFile] } = parseArgs({
  allowPositionals: true, options: { students: { type: 'string', default: '50' }, runs: { type: 'string', default: '4' } },
});
const replay = await loadReplay(replayFile);
const random = randomSource(2024);
const pick = (list) => list[Math.floor(random.uniform() * list.length)];
// An acceleration as a student types it: up to three decimals (the file lists two), now and then a strong one.
let exact = true;
const acceleration = () => {
  const decimals = pick([0, 1, 2, 3]);
  if (decimals === 3) exact = false;
  return Number((random.uniform() * (random.uniform() < 0.1 ? 20 : 4)).toFixed(decimals)) * pick([1, -1]);
};
const duration = () => pick(['0.1', '0.2', '0.25', '0.3', '0.4', '0.125', '0.5']);

// A random sequence of about a second: perhaps a rest first, steps, a change of sampling, a repeat block;
// exact when every acceleration is listed as typed.
function sequence() {
  exact = true;
  const lines = [];
  if (random.uniform() < 0.4) lines.push(`${duration()} 0`);
  if (random.uniform() < 0.3) lines.push(`sample ${pick(['0.02', '0.03', '0.05'])}`);
  const steps = 1 + Math.floor(random.uniform() * 3);
  for (let i = 0; i < steps; i++) lines.push(`${duration()} ${acceleration()}`);
  if (random.uniform() < 0.3) lines.push(`repeat ${pick([2, 3])} 0.1 ${acceleration()} 0.1 ${acceleration()} endrepeat`);
  return { lines, exact };
}

const gaussianBeyond = (k) => {
  // Two-sided Gaussian tail by Simpson's rule on the density from k to k + 12.
  const f = (x) => Math.exp(-x * x / 2) / Math.sqrt(2 * Math.PI);
  let sum = 0;
  const n = 2000;
  const h = 12 / n;
  for (let i = 0; i <= n; i++) sum += f(k + i * h) * (i === 0 || i === n ? 1 : i % 2 ? 4 : 2);
  return 2 * (sum * h) / 3;
};

let files = 0;
let flagged = 0;
let rowsSeen = 0;
let collisions = 0;
let rescued = 0;
let worstAll = 0;
// Over the files whose accelerations are listed as typed: the force farthest off as a share of its file's
// bound, and the rows beyond the rounding and k standard deviations.
let worstShare = 0;
let exactRows = 0;
const beyond = { 2: 0, 3: 0, 4: 0 };
for (let s = 0; s < Number(values.students); s++) {
  const apparatus = apparatusOf(seedOf('false alarms', `student ${s}`));
  const sequences = Array.from({ length: Number(values.runs) }, sequence);
  const texts = typedRuns(program, apparatus, sequences.map((q) => q.lines));
  texts.forEach((text, i) => {
    files++;
    const verdict = resultsVerdict(`run${i}.txt`, text, apparatus, replay);
    if (verdict) {
      flagged++;
      console.log(`flagged: ${sequences[i].lines.join(' | ')}\n  ${verdict}`);
    }
    const { listing, rows, collision } = parseResults(text);
    if (collision) collisions++;
    const played = replay(apparatus)(/** @type {any} */ (sequenceOf(listing)).steps, 1e7).rows;
    const n = Math.min(rows.length, played.length);
    rowsSeen += n;
    let off = 0;
    for (let j = 0; j < n; j++) off = Math.max(off, Math.abs(rows[j][1] - played[j].force));
    worstAll = Math.max(worstAll, off / allowedOff(n));
    if (off > allowedOff(n) && !verdict) rescued++;
    if (!sequences[i].exact) return;
    exactRows += n;
    worstShare = Math.max(worstShare, off / allowedOff(n));
    for (let j = 0; j < n; j++) {
      const d = Math.abs(rows[j][1] - played[j].force);
      for (const k of [2, 3, 4]) if (d > FORCE_ROUNDING + k * FORCE_NOISE) beyond[k]++;
    }
  });
}
console.log(`${files} honest files (${collisions} ended by a collision), ${rowsSeen} rows: ${flagged} flagged; `
  + `the force farthest off, as a share of its file's bound with the accelerations as listed, ${worstAll.toFixed(3)}; `
  + `${rescued} beyond that bound passed with the accelerations that fit best.`);
console.log(`Files with every acceleration listed as typed: ${exactRows} rows; the force farthest off, as a share of its file's bound: ${worstShare.toFixed(3)}.`);
for (const k of [2, 3, 4]) {
  console.log(`Their rows beyond the rounding and ${k} standard deviations: ${(beyond[k] / exactRows).toExponential(2)} (the noise allows at most ${gaussianBeyond(k).toExponential(2)}).`);
}
