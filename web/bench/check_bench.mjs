// Speed of the class check (a benchmark, not a test): a class of N students' zips (classHandins: grids of 18
// shots and a springbox run each, with answers) checked by the class-check command, timed from start to end
// of the process, key stretch included; and with --page, by the lab file's "Check hand-ins" in headless
// Chromium and Firefox from disk, timed from the click on Check to the gradebook shown, with the longest
// time the page did not paint (the gap between two animation frames) meanwhile.
//
//   node web/bench/check_bench.mjs --build DIR [--students N] [--page]
//
// DIR is the web edition's build folder (programs/landing.js and replay.js, test-page/). CTest runs it once with four
// students and no browser, so that a break shows in every test run.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { loadLanding } from '../commands/landing.mjs';
import { loadReplay } from '../commands/replay.mjs';
import { checkClass } from '../core/check/class_check.js';
import { makeKit } from '../core/kit/kit.js';
import { classHandins } from '../tests/handins.mjs';
import { ENGINES, launch, openPage, testPage, waitUntil } from '../tests/lab.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const { values } = parseArgs({ options: { build: { type: 'string' }, students: { type: 'string', default: '30' }, page: { type: 'boolean' } } });
const count = Number(values.students);
if (!values.build || !(count >= 4)) {
  console.error('usage: node check_bench.mjs --build DIR [--students N (at least 4)] [--page]');
  process.exit(2);
}
const KEY = 'Physics 7b, spring term';
const CODE = '7k2m-q9xd-4hwn-b3tc';
const roster = Array.from({ length: count }, (_, i) => `Student ${i + 1}`).join('\n');
const landingFile = resolve(values.build, 'programs', 'landing.js');
const replayFile = resolve(values.build, 'programs', 'replay.js');
const dir = mkdtempSync(join(tmpdir(), 'check-bench-'));
try {
  const kit = await makeKit(KEY, roster, { code: CODE });
  const { handins } = classHandins(kit, await loadLanding(landingFile), await loadReplay(replayFile));
  mkdirSync(join(dir, 'zips'));
  for (const { fileName, bytes } of handins) writeFileSync(join(dir, 'zips', fileName), bytes);
  writeFileSync(join(dir, 'roster.txt'), roster);

  const started = performance.now();
  const command = (...more) => spawnSync(process.execPath, [join(web, 'commands', 'class_check.mjs'), '--landing', landingFile, 'roster.txt', 'zips',
    '--out', 'gradebook.csv', ...more], { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: KEY } });
  const run = command();
  const seconds = (performance.now() - started) / 1000;
  if (run.status !== 0) throw new Error(`class-check failed: ${run.stderr}`);
  console.log(`class-check, ${count} students (${handins.length} zips): ${seconds.toFixed(2)} s, key stretch included`);
  // The same with the class overview and every student's feedback sheet written too.
  const withSheets = performance.now();
  const more = command('--overview', 'overview.html', '--feedback', 'sheets');
  if (more.status !== 0) throw new Error(`class-check --overview --feedback failed: ${more.stderr}`);
  console.log(`  with --overview and --feedback: ${((performance.now() - withSheets) / 1000).toFixed(2)} s`);
  // The same in this process, in its parts: the kit made again (the key's stretch), the check itself.
  const t0 = performance.now();
  const again = await makeKit(KEY, roster, { code: CODE });
  const t1 = performance.now();
  await checkClass({ kit: again, handins, landing: await loadLanding(landingFile), replay: await loadReplay(replayFile) });
  const t2 = performance.now();
  console.log(`  of which (in this process): the kit made again ${((t1 - t0) / 1000).toFixed(2)} s, the check ${((t2 - t1) / 1000).toFixed(2)} s`);

  if (values.page) {
    const lab = join(dir, 'bench-experiments.html');
    writeFileSync(lab, readFileSync(join(testPage(values.build), 'bench-experiments.html')));
    for (const engine of ENGINES) {
      const browser = await launch(engine);
      try {
        const page = await openPage(browser, `file://${lab}`);
        await page.evaluate((names, classKey) => {
          document.getElementById('check-details').open = true;
          document.getElementById('check-roster').value = names;
          document.getElementById('check-key').value = classKey;
        }, roster, KEY);
        // The kit's level (classHandins' zips are of level 3): the page has none chosen until the teacher does.
        await page.select('#check-level', '3');
        await (await page.$('#check-files')).uploadFile(...handins.map((h) => join(dir, 'zips', h.fileName)));
        // The longest gap between animation frames from the click on until the gradebook shows.
        await page.evaluate(() => {
          window.benchGap = 0;
          let last = performance.now();
          const frame = (now) => {
            window.benchGap = Math.max(window.benchGap, now - last);
            last = now;
            if (document.getElementById('check-result').hidden) requestAnimationFrame(frame);
          };
          window.benchStart = performance.now();
          requestAnimationFrame(frame);
          document.getElementById('check-run').click();
        });
        await waitUntil(page, () => !document.getElementById('check-result').hidden || null, [], { what: 'the gradebook' });
        const { total, gap } = await page.evaluate(() => ({ total: performance.now() - window.benchStart, gap: window.benchGap }));
        console.log(`page (${engine}), ${count} students: ${(total / 1000).toFixed(2)} s from Check to the gradebook, key stretch included; `
          + `longest time without a frame ${gap.toFixed(0)} ms`);
      } finally {
        await browser.close();
      }
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
