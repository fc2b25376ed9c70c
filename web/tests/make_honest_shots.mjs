// Writes the honest shots of the check's unit tests (web/tests/unit/fixtures/honest_shots_*.csv): a grid of
// shots fired by the native beamshot built with a class kit's apparatus as arguments (its own aiming error
// drawn from the clock), logged as the page logs them. Run once from web/tests:
//   node make_honest_shots.mjs BUILD_DIR/web/tests/beamshot_kit
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

import { ShotLog, shotsCsv } from '../core/shots.js';

// The apparatus of the fixtures: a strong charge near the screen and a weak one far from it (m, C).
export const FIXTURE_APPARATUS = {
  strong: { charge_x_m: 0.0123, charge_y_m: -0.0345, charge_z_m: -0.0612, charge_C: -1.391e-10 },
  weak: { charge_x_m: -0.0701, charge_y_m: 0.0456, charge_z_m: -0.1534, charge_C: -5.12e-11 },
};

const aims = [];
for (const voltage of [30, 100, 300, 1000, 3000, 10000]) {
  for (const x of [-19.9, -12, -6, -2, 0, 2, 6, 12, 19.9]) {
    for (const y of [-19.9, -6, 0, 3, 19.9]) aims.push([voltage, x, y]);
  }
}

if (process.argv[1].endsWith('make_honest_shots.mjs')) {
  const program = process.argv[2];
  for (const [name, a] of Object.entries(FIXTURE_APPARATUS)) {
    const input = aims.map((aim) => `${aim.join('\n')}\n`).join('');
    const run = spawnSync(program, [a.charge_x_m, a.charge_y_m, a.charge_z_m, a.charge_C].map(String), { input, encoding: 'utf8' });
    if (run.status !== 0) throw new Error(run.stderr);
    const log = new ShotLog(() => {});
    log.output(run.stdout);
    writeFileSync(new URL(`unit/fixtures/honest_shots_${name}.csv`, import.meta.url), shotsCsv(log.shots));
    console.log(name, log.shots.length, 'shots');
  }
}
