// Browser test of "The class at a glance" and "Grades for course platforms" in the lab file's "Check hand-ins",
// in headless Chromium or Firefox with every file opened from disk: a level-1 kit of four whose roster gives two
// e-mail addresses, a student number and no id, and the class's zips as handins.mjs makes them (the first
// honest with right answers, the second saved from the third's file, the third with a shot moved, the fourth
// none). The page's overview counts the answers, the students within tolerance and the flags as worked out here
// from the kit's values and the command's gradebook; its tables hold a row per answer, the farthest first where
// the hand puts it; axe finds nothing against WCAG 2.1 AA in "Check hand-ins" nor in the overview file; the overview file and Canvas's
// file that the page saves are the class-check command's, byte for byte, and the page names the student left out.
//
//   node overview_test.mjs --build DIR --case class_overview [--engine chromium|firefox] [--shots DIR]
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { loadLanding } from '../commands/landing.mjs';
import { loadReplay } from '../commands/replay.mjs';
import { FLAG_SENTENCES } from '../core/check/gradebook.js';
import { parseCsv } from '../core/csv.js';
import { makeKit } from '../core/kit/kit.js';
import { quantitiesOf } from '../core/quantities.js';
import { classHandins, rightAnswers } from './handins.mjs';
import {
  AXE_SOURCE, check, downloadedBytes, equal, inTemporaryFolder, launch, newPage, openPage, parseOptions, runCase, testPage, waitUntil,
} from './lab.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();
const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen,anna.virtanen@school.example\nBo Ek,20231234\nZoë Ðorđević,zoe@school.example\nLi Wei\n';
const ASSIGNMENT = 'Lab 1, "charges"';

// Each quantity's answers as the zips hold them, worked out from the kit: [student, error], the error in cm for
// x and y, relative for the total mass. Anna and Zoë typed their own true values (rightAnswers); Bo's zip holds
// Zoë's answers; Li handed in nothing.
function expectedErrors(kit) {
  const [anna, bo, zoe] = kit;
  const typed = (student) => rightAnswers(student.apparatus, 1);
  const number = (text) => Number(text.replace(',', '.'));
  return quantitiesOf(1).map((q) => [[anna, anna], [bo, zoe], [zoe, zoe]].map(([who, from]) => {
    const truth = q.truth(who.apparatus);
    const error = number(typed(from)[q.id]) - truth;
    return [who.name, q.unit === 'cm' ? error : error / Math.abs(truth)];
  }));
}

// axe-core's violations of WCAG 2.1 A and AA in the element of that id (null: the whole document).
async function axeViolations(page, id) {
  await page.evaluate(AXE_SOURCE);
  return page.evaluate(async (within) => {
    const r = await window.axe.run(within ? document.getElementById(within) : document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'],
    });
    return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  }, id);
}

async function classOverview(browser, url, { dir }) {
  const kit = await makeKit(KEY, ROSTER, { level: 1, code: '7k2m-q9xd-4hwn-b3tc' });
  const programs = join(options.build, 'programs');
  const { handins } = classHandins(kit, await loadLanding(join(programs, 'landing.js')), await loadReplay(join(programs, 'replay.js')), 1);
  mkdirSync(join(dir, 'zips'));
  const paths = handins.map(({ fileName, bytes }) => {
    writeFileSync(join(dir, 'zips', fileName), bytes);
    return join(dir, 'zips', fileName);
  });
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  const command = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_check.mjs'), '--landing', join(programs, 'landing.js'),
    'roster.txt', 'zips', '--level', '1', '--out', 'gradebook.csv', '--overview', 'class-overview.html', '--canvas', 'canvas-grades.csv',
    '--assignment', ASSIGNMENT], { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: KEY } });
  equal(command.status, 0, `class-check: ${command.stderr}`);
  check(command.stderr.includes('class-check: canvas-grades.csv leaves out 1 student whose roster line gives no student number or e-mail address, to be entered by hand: Li Wei.'),
    `the command names the student left out: ${command.stderr}`);
  const [header, ...rows] = parseCsv(readFileSync(join(dir, 'gradebook.csv'), 'utf8'));

  const lab = join(dir, 'bench-experiments.html');
  writeFileSync(lab, readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  const page = await openPage(browser, `file://${lab}`);
  await page.evaluate((names, classKey) => {
    document.getElementById('check-details').open = true;
    document.getElementById('check-roster').value = names;
    document.getElementById('check-key').value = classKey;
  }, ROSTER, KEY);
  await page.select('#check-level', '1');
  await (await page.$('#check-files')).uploadFile(...paths);
  await page.click('#check-run');
  await waitUntil(page, () => document.querySelectorAll('#overview-body .overview-quantity').length === 3 || null, [], { what: 'the class at a glance' });

  // Each quantity: 3 of 4 answered; within tolerance, counted from the gradebook's _within columns, of the 3
  // who handed in; a table row per answer in the order of the errors worked out above; the farthest first.
  const shown = await page.evaluate(() => [...document.querySelectorAll('#overview-body .overview-quantity')].map((section) => ({
    texts: [...section.querySelectorAll('p')].map((p) => p.textContent),
    dots: section.querySelectorAll('svg[role="img"] circle').length,
    named: section.querySelector('svg[role="img"]').getAttribute('aria-label'),
    tables: [...section.querySelectorAll('table')].map((t) => [...t.tBodies[0].rows].map((tr) => [...tr.cells].map((c) => c.textContent))),
  })));
  const expected = expectedErrors(kit);
  for (const [i, q] of quantitiesOf(1).entries()) {
    const { texts, dots, named, tables: [errors, farthest] } = shown[i];
    const within = rows.filter((row) => row[header.indexOf(`${q.id}_within`)] === 'yes').length;
    equal(texts[0], 'Answered by 3 of 4 students.', `${q.id}: answered`);
    check(texts[1].endsWith(`: ${within} of the 3 students who handed in a zip (${Math.round((within / 3) * 100)} %).`), `${q.id}: within: ${texts[1]}`);
    equal(dots, 3, `${q.id}: a dot per answer`);
    check(named.startsWith(`${q.label}: dot strip of 3 answers'`), `${q.id}: the plot's name: ${named}`);
    const order = [...expected[i]].sort((a, b) => a[1] - b[1]).map(([name]) => name);
    equal(errors.map((r) => r[0]).join(' | '), order.join(' | '), `${q.id}: the table of errors`);
    const far = [...expected[i]].sort((a, b) => Math.abs(b[1]) - Math.abs(a[1]))[0][0];
    equal(farthest[0][0], far, `${q.id}: the farthest`);
  }
  // The flags counted, against the gradebook's flags column.
  const flagged = (name) => rows.filter((row) => row[header.indexOf('flags')].split('; ').some((f) => f.split(':')[0] === name)).length;
  const flags = await page.evaluate(() => [...document.querySelectorAll('#overview-body > section:last-child tbody tr')].map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
  for (const [flag, count] of flags) equal(count, String(flagged(flag)), `the count of ${flag}`);
  equal(flags.length, Object.keys(FLAG_SENTENCES).length, 'every flag listed');

  await page.click('#overview-download');
  check((await downloadedBytes(page, 'class-overview.html')).equals(readFileSync(join(dir, 'class-overview.html'))), 'the page\'s overview against the command\'s, byte for byte');
  await page.evaluate((name) => { document.getElementById('platform-assignment').value = name; }, ASSIGNMENT);
  await page.click('#platform-canvas');
  check((await downloadedBytes(page, 'canvas-grades.csv')).equals(readFileSync(join(dir, 'canvas-grades.csv'))), 'the page\'s Canvas file against the command\'s, byte for byte');
  const status = await page.evaluate(() => document.getElementById('platform-status').textContent);
  equal(status, 'Saved canvas-grades.csv: the grades of 3 students for Canvas. canvas-grades.csv leaves out 1 student whose roster line gives no '
    + 'student number or e-mail address, to be entered by hand: Li Wei.', 'the platform\'s status line');

  const violations = await axeViolations(page, 'check-details');
  check(violations.length === 0, `axe in "Check hand-ins":\n  ${violations.join('\n  ')}`);
  // The overview file on its own, as the teacher opens it.
  const file = await newPage(browser);
  await file.goto(`file://${join(dir, 'class-overview.html')}`);
  const inFile = await axeViolations(file, null);
  check(inFile.length === 0, `axe in the overview file:\n  ${inFile.join('\n  ')}`);
  await file.close();
  if (options.shots) {
    await page.evaluate(() => document.getElementById('platforms').scrollIntoView());
    await page.screenshot({ path: join(options.shots, 'overview-desktop.png') });
    await page.setViewport({ width: 375, height: 800 });
    await page.evaluate(() => document.querySelector('#overview .overview-quantity').scrollIntoView());
    await page.screenshot({ path: join(options.shots, 'overview-375.png') });
  }
  return page;
}

runCase(options, { class_overview: classOverview }, {
  script: 'overview_test.mjs',
  modes: ['file'],
  defaultMode: 'file',
  serve: inTemporaryFolder('overview-test-'),
  start: (engine) => launch(engine),
});
