// Browser test of the lab file's "Check hand-ins", in headless Chromium or Firefox, the test-only page opened
// from disk: the zips of a kit of four (classHandins: honest, from another student's file, an edited shot, one
// missing) and one that is no zip are checked in the page, and its gradebook has the very bytes of the
// class-check command's for the same key, roster and zips; the table shows each flag with its sentence and
// passes axe's WCAG 2.1 AA rules.
//
//   node check_test.mjs --build DIR --case page_check [--engine chromium|firefox] [--shots DIR]
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { loadLanding } from '../landing.mjs';
import { makeKit } from '../src/kit.js';
import { check, downloadedBytes, equal, launch, openPage, parseOptions, runCase, testPage, waitUntil } from './lab.mjs';
import { classHandins } from './handins.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();
const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen\nZoë Ðorđević\n李小龙\nBo Ek\n';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

async function pageCheck(browser, url, { dir }) {
  const landingFile = resolve(options.build, 'programs', 'landing.js');
  const kit = await makeKit(KEY, ROSTER);
  const { handins, flags } = classHandins(kit, await loadLanding(landingFile));
  mkdirSync(join(dir, 'zips'));
  const paths = handins.map(({ fileName, bytes }) => {
    writeFileSync(join(dir, 'zips', fileName), bytes);
    return join(dir, 'zips', fileName);
  });
  writeFileSync(join(dir, 'notes.zip'), 'not a zip at all');
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  const command = spawnSync(process.execPath, [join(here, '..', 'class_check.mjs'), '--landing', landingFile,
    'roster.txt', 'zips', 'notes.zip', '--out', 'gradebook.csv'], { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: KEY } });
  equal(command.status, 0, `class-check: ${command.stderr}`);

  const lab = join(dir, 'bench-experiments.html');
  writeFileSync(lab, readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  const page = await openPage(browser, `file://${lab}`);
  await page.evaluate((names, classKey) => {
    document.getElementById('check-details').open = true;
    document.getElementById('check-roster').value = names;
    document.getElementById('check-key').value = classKey;
  }, ROSTER, KEY);
  await (await page.$('#check-files')).uploadFile(...paths, join(dir, 'notes.zip'));
  await page.click('#check-run');
  await waitUntil(page, () => !document.getElementById('check-result').hidden || null, [], { what: 'the gradebook' });
  const status = await page.evaluate(() => document.getElementById('check-status').textContent);
  equal(status, 'Checked 4 students at level 3: 3 flagged, 1 zip not checked. The gradebook is below.', 'the status line');
  const rows = await page.evaluate(() => [...document.querySelectorAll('#check-table tbody tr')]
    .map((tr) => [tr.cells[0].textContent, [...tr.querySelectorAll('strong')].map((s) => s.textContent).join(' ')]));
  equal(JSON.stringify(rows), JSON.stringify(kit.map((s, i) => [s.name, flags[i].join(' ')])), 'the table\'s students and flags');
  const notes = await page.evaluate(() => document.querySelector('#check-table tbody tr:nth-child(4) td.notes').textContent);
  equal(notes, 'no-hand-in: No zip from this student was among the hand-ins.', 'a missing student\'s flag and sentence');
  const problems = await page.evaluate(() => document.getElementById('check-problem-list').textContent);
  check(problems.startsWith('notes.zip: Not a hand-in: This file is not a zip'), `the zip not checked: ${problems}`);

  await page.click('#check-csv');
  const bytes = await downloadedBytes(page, 'gradebook.csv');
  check(bytes.equals(readFileSync(join(dir, 'gradebook.csv'))), 'the page\'s gradebook against the command\'s, byte for byte');

  await page.evaluate(AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document.getElementById('check-details'), {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'],
    });
    return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  check(violations.length === 0, `axe in "Check hand-ins":\n  ${violations.join('\n  ')}`);
  if (options.shots) {
    await page.evaluate(() => document.getElementById('check-details').scrollIntoView());
    await page.screenshot({ path: join(options.shots, 'check-desktop.png') });
    await page.setViewport({ width: 375, height: 800 });
    await page.evaluate(() => document.getElementById('check-result').scrollIntoView());
    await page.screenshot({ path: join(options.shots, 'check-375.png') });
  }
  return page;
}

runCase(options, { page_check: pageCheck }, {
  script: 'check_test.mjs',
  modes: ['file'],
  defaultMode: 'file',
  serve: () => {
    const dir = mkdtempSync(join(tmpdir(), 'check-test-'));
    return { url: null, dir, stop: () => rmSync(dir, { recursive: true, force: true }) };
  },
  start: (engine) => launch(engine),
});
