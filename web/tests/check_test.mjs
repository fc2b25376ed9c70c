// Browser test of the class check, end to end, in headless Chromium or Firefox with every file opened from
// disk: a level-1 kit of four; two students use their own files as a person would (shots typed, one a short
// springbox run, answers typed in their fields, "Download all"); a third hands in the first one's zip with
// its manifest made to name them, the second's zip has one shot's hit moved, the fourth hands in nothing, and
// a file that is no zip comes along. The lab file's "Check hand-ins", at the kit's level chosen by the
// teacher, grades them with the gradebook's very
// bytes of the class-check command's for the same key, roster and zips, the flags as expected; the table
// shows each flag with its sentence and passes axe's WCAG 2.1 AA rules.
//
//   node check_test.mjs --build DIR --case class_from_files [--engine chromium|firefox] [--shots DIR]
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { strFromU8, strToU8, unzipSync, zipSync } from 'fflate';

import { makeKit, studentFile } from '../core/kit/kit.js';
import { parseCsv } from '../core/csv.js';
import { shotsCsv } from '../core/shots.js';
import {
  AXE_SOURCE, check, downloadedBytes, equal, HELP_END, inTemporaryFolder, launch, openPage, parseOptions, runCase, testPage, type, VOLTAGE, waitForPrompt, waitUntil,
} from './lab.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();
const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen\nBo Ek\nZoë Ðorđević\nLi Wei\n';


// cm to one decimal, kept on the detector.
const onDetector = (cm) => Math.round(Math.max(-19, Math.min(19, cm)) * 10) / 10;

// A student at work in their own file: three shots at 300 V aimed 8 cm from their charge (bent about 0.4 cm
// there, far beyond the aiming error, so that they tell where the charge is: typed into
// beamshot), a springbox run of 0.3 s at rest when asked for, their answers typed into the fields as a
// person types them; then Download all. Returns the zip's bytes.
async function studentWork(browser, file, student, typed, run) {
  const page = await openPage(browser, `file://${file}`);
  const [x, y] = [student.apparatus.charge_x_m * 100, student.apparatus.charge_y_m * 100];
  const aims = [[x + 8, y], [x, y + 8], [x - 8, y]].map(([ax, ay]) => [onDetector(ax), onDetector(ay)]);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await type(page, 'beamshot', aims.map(([ax, ay]) => `300 ${ax} ${ay}\r`).join(''));
  await waitUntil(page, () => window.lab.beamshot.log.shots.length === 3 || null, [], { what: 'three shots logged' });
  if (run) {
    await page.click('[data-tab="springbox"]');
    await waitForPrompt(page, 'springbox', HELP_END);
    await type(page, 'springbox', '0.3 0\rbegin\rrest\r');
    await waitUntil(page, () => {
      const f = window.lab.springbox.files.get('/rest.txt');
      return (f && !f.open) || null;
    }, [], { what: 'rest.txt written' });
  }
  await page.evaluate(() => { for (const d of document.querySelectorAll('details.about')) d.open = true; });
  for (const [id, text] of Object.entries(typed)) {
    await page.click(`[data-tab="${id.startsWith('charge_') ? 'beamshot' : 'springbox'}"]`);
    await page.click(`#answer-${id}`);
    await page.type(`#answer-${id}`, text);
    await page.keyboard.press('Tab');
  }
  await waitUntil(page, (n) => document.querySelectorAll('.your-answers .answer-field:not(.uncertainty-field) input:not([aria-invalid])').length === n
    && [...document.querySelectorAll('.answer-status')].some((e) => e.textContent.startsWith('Answer saved')) || null,
  [Object.keys(typed).filter((id) => !id.endsWith('-uncertainty')).length], { what: 'the answers kept' });
  await page.click('#download-all');
  const bytes = await downloadedBytes(page, `${student.fileName.replace(/\.html$/, '')}_bench-experiments.zip`);
  await page.close();
  return bytes;
}

// A zip with some of its entries rewritten: edit(entries) changes the texts it is given, by name.
function rezipped(bytes, edit) {
  const entries = unzipSync(bytes);
  const texts = Object.fromEntries(Object.entries(entries).map(([name, data]) => [name, strFromU8(data)]));
  edit(texts);
  for (const [name, text] of Object.entries(texts)) entries[name] = strToU8(text);
  return zipSync(entries);
}

async function classFromFiles(browser, url, { dir }) {
  const kit = await makeKit(KEY, ROSTER, { level: 1, code: '7k2m-q9xd-4hwn-b3tc' });
  const [anna, bo, , li] = kit;
  const labText = readFileSync(join(testPage(options.build), 'bench-experiments.html'), 'utf8');
  const fileOf = (student) => {
    const file = join(dir, student.fileName);
    writeFileSync(file, studentFile(labText, student.name, student.seed, student.version, student.level, student.code));
    return file;
  };
  // Anna's answers are the key's own values (a decimal comma in y); Bo's y is 1 cm off.
  const truths = (a) => ({ charge_x_cm: a.charge_x_m * 100, charge_y_cm: a.charge_y_m * 100, total_mass_kg: a.box_kg + a.upper_mass_kg + a.lower_mass_kg });
  const typedOf = (t, dy = 0) => ({
    charge_x_cm: t.charge_x_cm.toFixed(2), charge_y_cm: (t.charge_y_cm + dy).toFixed(2).replace('.', ','), total_mass_kg: t.total_mass_kg.toFixed(3),
  });
  // Anna states an uncertainty for x (its true value within it: her x is the true one to 0.005 cm).
  const annaZip = await studentWork(browser, fileOf(anna), anna, { ...typedOf(truths(anna.apparatus)), 'charge_x_cm-uncertainty': '0.05' }, true);
  const boZip = await studentWork(browser, fileOf(bo), bo, typedOf(truths(bo.apparatus), 1), false);

  // Li hands in Anna's zip, its manifest made to name Li; Bo's zip comes with a hit moved 3 cm towards the middle.
  const liZip = rezipped(annaZip, (t) => {
    t['manifest.json'] = JSON.stringify({ ...JSON.parse(t['manifest.json']), student: li.name });
  });
  const boEdited = rezipped(boZip, (t) => {
    const shots = JSON.parse(t['beamshot/shots.json']);
    const hit = Number(shots[0].hitX);
    shots[0].hitX = (hit + (hit > 0 ? -3 : 3)).toFixed(1);
    t['beamshot/shots.json'] = `${JSON.stringify(shots)}\n`;
    t['beamshot/shots.csv'] = `\uFEFF${shotsCsv(shots)}`;
  });
  mkdirSync(join(dir, 'zips'));
  const paths = [['Anna-Virtanen', annaZip], ['Bo-Ek', boEdited], ['Li-Wei', liZip]].map(([name, bytes]) => {
    const path = join(dir, 'zips', `${name}_bench-experiments.zip`);
    writeFileSync(path, bytes);
    return path;
  });
  writeFileSync(join(dir, 'notes.zip'), 'not a zip at all');
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  const command = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_check.mjs'), '--landing', join(options.build, 'programs', 'landing.js'),
    'roster.txt', 'zips', 'notes.zip', '--out', 'gradebook.csv'], { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: KEY } });
  equal(command.status, 0, `class-check: ${command.stderr}`);

  // The gradebook as expected: Anna right and sharing her data with Li; Bo's edited shot found, his total
  // mass answered without a springbox run, and his y wrong (2 of 3 right: 66.7); Zoë missing; Li's zip from
  // Anna's file, with Anna's answers, none near Li's values (the key's x -2.95 cm, y -2.35 cm, 1.655 kg
  // against Anna's -4.03 cm, -1.90 cm, 1.318 kg).
  const [header, ...rows] = parseCsv(readFileSync(join(dir, 'gradebook.csv'), 'utf8'));
  const cell = (row, column) => row[header.indexOf(column)];
  equal(JSON.stringify(rows.map((row) => [cell(row, 'student'), cell(row, 'score')])),
    JSON.stringify([['Anna Virtanen', '100'], ['Bo Ek', '66.7'], ['Zoë Ðorđević', '0'], ['Li Wei', '0']]), 'students and scores');
  equal(JSON.stringify(['charge_x_cm_uncertainty', 'charge_x_cm_within_uncertainty', 'charge_y_cm_within_uncertainty'].map((c) => cell(rows[0], c))),
    JSON.stringify(['0.05', 'yes', '']), 'Anna\'s uncertainty of x, and none for y');
  const flags = rows.map((row) => cell(row, 'flags').split('; '));
  equal(flags[0].join('; '), 'same-data-as:Li Wei', 'Anna\'s flags');
  equal(flags[1].join(' '), 'data-not-from-apparatus too-little-data', 'Bo\'s flags');
  check(cell(rows[1], 'notes').includes('The zip\'s data cannot support the answer for total mass (box and both masses): it holds no springbox results file with a row of its table.'),
    `Bo's notes: ${cell(rows[1], 'notes')}`);
  equal(flags[2].join(' '), 'no-hand-in', 'Zoë\'s flags');
  check(flags[3].includes('other-student-file') && flags[3].includes('same-data-as:Anna Virtanen'), `Li's flags: ${flags[3]}`);
  equal(cell(rows[1], 'charge_y_cm_within'), 'no', 'Bo\'s y');
  const expectedFlags = flags.map((f) => f.join(' '));

  const lab = join(dir, 'bench-experiments.html');
  writeFileSync(lab, readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  const page = await openPage(browser, `file://${lab}`);
  await page.evaluate((names, classKey) => {
    document.getElementById('check-details').open = true;
    document.getElementById('check-roster').value = names;
    document.getElementById('check-key').value = classKey;
  }, ROSTER, KEY);
  // The level is the teacher's to choose: the kit's.
  await page.select('#check-level', '1');
  await (await page.$('#check-files')).uploadFile(...paths, join(dir, 'notes.zip'));
  // As in a hidden tab, no frame is painted: the check must not wait for one.
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  await page.click('#check-run');
  await waitUntil(page, () => !document.getElementById('check-result').hidden || null, [], { what: 'the gradebook' });
  const status = await page.evaluate(() => document.getElementById('check-status').textContent);
  equal(status, 'Checked 4 students at level 1: 4 flagged, 1 zip not checked. The gradebook is below. The kit code, 7k2m-q9xd-4hwn-b3tc, is the one the zips state.', 'the status line');
  const shown = await page.evaluate(() => [...document.querySelectorAll('#check-table tbody tr')]
    .map((tr) => [tr.cells[0].textContent, [...tr.querySelectorAll('strong')].map((s) => s.textContent).join(' ')]));
  equal(JSON.stringify(shown), JSON.stringify(kit.map((s, i) => [s.name, expectedFlags[i]])), 'the table\'s students and flags');
  const notes = await page.evaluate(() => document.querySelector('#check-table tbody tr:nth-child(3) td.notes').textContent);
  equal(notes, 'no-hand-in: No zip from this student was among the hand-ins.', 'a missing student\'s flag and sentence');
  const problems = await page.evaluate(() => document.getElementById('check-problem-list').textContent);
  check(problems.startsWith('notes.zip: Not a hand-in: This file is not a zip'), `the zip not checked: ${problems}`);

  await page.click('#check-csv');
  const bytes = await downloadedBytes(page, 'gradebook.csv');

  // The grading table by keyboard alone: from a row's tolerance to its limit and weight, from the last weight
  // to the buttons that fill and empty the limits, then to what answers are graded on; each field named.
  const focused = () => page.evaluate(() => document.activeElement.id);
  await page.focus('#check-tolerance-charge_x_cm');
  await page.keyboard.press('Tab');
  equal(await focused(), 'check-limit-charge_x_cm', 'Tab from x\'s tolerance');
  equal(await page.$eval('#check-limit-charge_x_cm', (e) => e.labels[0].textContent), 'No credit beyond, for x of the charge (cm)', 'the limit\'s name');
  await page.focus('#check-weight-lower_k1_N_per_m2');
  await page.keyboard.press('Tab');
  equal(await focused(), 'check-suggest-limits', 'Tab from the last weight');
  await page.keyboard.press('Enter');
  equal(await page.$eval('#check-limit-charge_x_cm', (e) => e.value), '0.2', 'the suggested limit of x, twice its tolerance');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  equal(await page.$eval('#check-limit-charge_x_cm', (e) => e.value), '', 'no partial credit');
  await page.keyboard.press('Tab');
  equal(await focused(), 'check-grade-on', 'Tab to what answers are graded on');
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

runCase(options, { class_from_files: classFromFiles }, {
  script: 'check_test.mjs',
  modes: ['file'],
  defaultMode: 'file',
  serve: inTemporaryFolder('check-test-'),
  start: (engine) => launch(engine),
});
