// Writes the honest springbox results files of the check's unit tests (web/tests/unit/fixtures/honest_run_*.txt):
// experiment sequences typed into the native springbox built with a class kit's apparatus as arguments (its
// own sensor noise drawn from the clock), each results file as the program wrote it. Run once from web/tests:
//   node make_honest_runs.mjs BUILD_DIR/web/tests/springbox_kit
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { sequenceOf } from '../core/check/replay.js';
import { SENTENCES } from '../core/check/results_check.js';
import { programArguments } from '../core/kit/variant.js';

// The apparatus of the fixtures, as a kit draws them (the springs' coefficients in N/m and N/m^2, the masses
// in kg); only springbox's values are given.
const apparatus = (k1, l1, k2, l2, box, upper, lower) => ({
  upper_spring_k_constant_N_per_m: k1, upper_spring_k_linear_N_per_m2: l1, lower_spring_k_constant_N_per_m: k2,
  lower_spring_k_linear_N_per_m2: l2, box_kg: box, upper_mass_kg: upper, lower_mass_kg: lower,
});
export const RUN_APPARATUS = {
  ada: apparatus(37.03, 29.7, 20.58, 24, 1.196, 0.316, 0.295),
  bo: apparatus(38.38, 13.8, 21.53, 23.2, 0.962, 0.3, 0.397),
  cy: apparatus(30.18, 12.5, 18.28, 18.1, 1.057, 0.214, 0.413),
  di: apparatus(43.53, 28.1, 30.8, 16.3, 1.12, 0.261, 0.501),
};

// The runs: the teachers' guide's first run, one from rest, repeat blocks (one left open), changes of the
// sampling, accelerations typed with three decimals (the file lists two), a collision and no steps at all.
export const HONEST_RUNS = [
  { name: 'guide', apparatus: 'ada', lines: ['0.5 2'] },
  { name: 'from_rest', apparatus: 'bo', lines: ['1 0', '0.5 2 0.5 -2'] },
  { name: 'repeats', apparatus: 'cy', lines: ['sample 0.05', 'repeat 3 0.3 1.5 0.3 -1.5 endrepeat', '0.2 0'] },
  { name: 'collision', apparatus: 'di', lines: ['2 10'] },
  { name: 'three_decimals', apparatus: 'bo', lines: ['0.6 0.125', '0.6 -1.237'] },
  { name: 'sampling', apparatus: 'cy', lines: ['0.5 1 sample 0.03 0.5 -1'] },
  { name: 'empty', apparatus: 'ada', lines: [] },
  { name: 'open_repeat', apparatus: 'di', lines: ['0.2 1 repeat 2 0.2 -1'] },
];

// The results files of springbox (program) on one apparatus for experiment sequences typed line by line
// (each sequence an array of lines), one experiment after the other, in order.
export function typedRuns(program, a, sequences) {
  const dir = mkdtempSync(join(tmpdir(), 'honest-runs-'));
  try {
    const input = sequences.map((lines, i) => [...lines, 'begin', `run${i}`].join('\n')).join('\n') + '\nquit\n';
    const run = spawnSync(program, programArguments(a).springbox, { input, encoding: 'utf8', cwd: dir });
    if (run.status !== 0) throw new Error(`${program} ended with ${run.status}: ${run.stderr}`);
    return sequences.map((_, i) => readFileSync(join(dir, `run${i}.txt`), 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A results file as springbox writes it, made without the native program, for tests of the check's flow: the
// sequence of a listing (its lines as the file shows them) played by the check's replay on one apparatus
// (play, replay(apparatus)), each force with the sensor's noise of 0.005 N drawn from random (handins.mjs
// randomSource) and printed to two decimals.
export function replayedRun(play, listing, random) {
  const { rows, ended } = play(sequenceOf(listing).steps, 1e7);
  const table = rows.map(({ time, force, acceleration }) => {
    const a = `${acceleration < 0 ? '-' : '+'}${Math.abs(acceleration).toFixed(2)}`;
    return `| ${(time / 1000).toFixed(2).padStart(8)} | ${(force + 0.005 * random.normal()).toFixed(2).padStart(9)} | ${a.padStart(13)} |`;
  });
  return ['Varno 2020 - Experiment 2', '', 'Experiment sequence:', ...listing, '', '| Time (s) | Force (N) | Accel (m/s^2) |',
    ...table, '', SENTENCES[ended]].join('\n');
}

if (process.argv[1].endsWith('make_honest_runs.mjs')) {
  const program = process.argv[2];
  for (const { name, apparatus: who, lines } of HONEST_RUNS) {
    const [text] = typedRuns(program, RUN_APPARATUS[who], [lines]);
    writeFileSync(new URL(`unit/fixtures/honest_run_${name}.txt`, import.meta.url), text);
    console.log(name, text.split('\n').filter((line) => line.startsWith('| ') && !line.startsWith('| Time')).length, 'rows');
  }
}
