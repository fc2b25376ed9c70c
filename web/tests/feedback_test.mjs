// Browser test of the students' feedback sheets, in headless Chromium or Firefox with every file opened from
// disk: a class of four (tests/handins.mjs: one honest, one zip saved from a classmate's file with the
// classmate's data, that classmate with an edited shot, one missing) checked by `class-check --feedback DIR`
// and by the lab file's "Check hand-ins" with "Download feedback sheets (zip)", the same sheets byte for byte;
// two students' sheets opened from disk show their own true values and no classmate's name, pass axe's WCAG
// 2.1 AA rules, fit a phone's width with their tables scrolling in their boxes, and print (Chromium) to a few
// A4 pages.
//
//   node feedback_test.mjs --build DIR --case class_sheets [--engine chromium|firefox] [--shots DIR]
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';

import { loadLanding } from '../commands/landing.mjs';
import { loadReplay } from '../commands/replay.mjs';
import { allowedOff } from '../core/check/results_check.js';
import { makeKit } from '../core/kit/kit.js';
import { classHandins } from './handins.mjs';
import {
  AXE_SOURCE, check, downloadedBytes, equal, inTemporaryFolder, launch, newPage, openPage, parseOptions, runCase, testPage, waitUntil,
} from './lab.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();
const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen\nZoë Ðorđević\n李小龙\nBo Ek\n';
const CODE = '7k2m-q9xd-4hwn-b3tc';
// The width of an A4 page's text at the sheet's margins (210 mm less 2 × 14 mm), in CSS pixels.
const A4_TEXT_WIDTH = Math.floor(((210 - 28) / 25.4) * 96);

// The class's zips and the command's sheets in dir: the kit, the sheets' folder and the command's run.
async function commandSheets(dir) {
  const kit = await makeKit(KEY, ROSTER, { code: CODE });
  const programs = join(options.build, 'programs');
  const { handins } = classHandins(kit, await loadLanding(join(programs, 'landing.js')), await loadReplay(join(programs, 'replay.js')));
  mkdirSync(join(dir, 'zips'));
  const paths = handins.map(({ fileName, bytes }) => {
    writeFileSync(join(dir, 'zips', fileName), bytes);
    return join(dir, 'zips', fileName);
  });
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  const command = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_check.mjs'), '--landing', join(programs, 'landing.js'),
    '--level', '3', 'roster.txt', 'zips', '--out', 'gradebook.csv', '--feedback', 'sheets'], { cwd: dir, encoding: 'utf8', env: { ...process.env, CLASS_KIT_KEY: KEY } });
  equal(command.status, 0, `class-check: ${command.stderr}`);
  check(/; gradebook written to gradebook\.csv; feedback sheets written to sheets\.$/m.test(command.stderr), `the summary: ${command.stderr}`);
  equal(JSON.stringify(readdirSync(join(dir, 'sheets')).sort()), JSON.stringify(kit.map((s) => s.fileName).sort()), 'a sheet for every roster student');
  return { kit, paths };
}

// The lab file's "Check hand-ins" on the same zips, then its feedback sheets: the zip's files by name.
async function pageSheets(browser, dir, paths, count) {
  const lab = join(dir, 'bench-experiments.html');
  writeFileSync(lab, readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  const page = await openPage(browser, pathToFileURL(lab).href);
  await page.evaluate((names, classKey) => {
    document.getElementById('check-details').open = true;
    document.getElementById('check-roster').value = names;
    document.getElementById('check-key').value = classKey;
  }, ROSTER, KEY);
  await page.select('#check-level', '3');
  await (await page.$('#check-files')).uploadFile(...paths);
  await page.click('#check-run');
  await waitUntil(page, () => !document.getElementById('check-result').hidden || null, [], { what: 'the gradebook' });
  await page.click('#feedback-zip');
  const zip = unzipSync(new Uint8Array(await downloadedBytes(page, 'feedback-sheets.zip')));
  const status = await waitUntil(page, () => document.getElementById('feedback-status').textContent.startsWith('feedback-sheets.zip saved')
    && document.getElementById('feedback-status').textContent, [], { what: 'the feedback status line' });
  equal(status, `feedback-sheets.zip saved: a sheet for each of the ${count} students, named as the student's lab file. `
    + 'Hand them out only after the deadline: each sheet holds its student\'s true values.', 'the feedback status line');
  await page.close();
  return zip;
}

// What a sheet shows, read in the page.
function shownOnSheet() {
  const cells = (label) => [...document.querySelectorAll(`[aria-label="${label}"] tbody tr`)].map((tr) => [...tr.cells].map((c) => c.textContent));
  const shown = (td) => [...td.childNodes].filter((n) => !(n.classList && n.classList.contains('visually-hidden'))).map((n) => n.textContent).join('');
  return {
    title: document.title,
    h1: document.querySelector('h1').textContent,
    headings: [...document.querySelectorAll('h1, h2, h3')].map((h) => Number(h.tagName[1])),
    scripts: document.scripts.length,
    text: document.body.innerText,
    truths: [...document.querySelectorAll('[aria-label="Table of your answers"] tbody tr')].map((tr) => shown(tr.cells[2])),
    shots: cells('Table of your shots'),
    rows: cells('Rows of rest.txt'),
    figures: [...document.querySelectorAll('svg')].map((svg) => `${svg.getAttribute('role')} ${document.getElementById(svg.getAttribute('aria-labelledby'))?.tagName}`),
    notes: [...document.querySelectorAll('section li')].map((li) => li.textContent),
    largest: (document.body.innerText.match(/the largest difference is ([+\u2212]?\d+\.\d+) N/) ?? [])[1],
  };
}

// A sheet opened from disk: what it shows for the student's own apparatus, nothing of a classmate's, axe's
// scan, the phone's width, and in Chromium its print on A4. name: a short name for the screenshots.
async function lookAtSheet(browser, file, student, classmates, name) {
  const page = await newPage(browser);
  await page.goto(pathToFileURL(file).href);
  const shown = await page.evaluate(shownOnSheet);
  equal(shown.h1, `Feedback for ${student.name}`, 'the heading');
  check(shown.title.startsWith(`Feedback for ${student.name}: bench experiments, level 3`), `the title: ${shown.title}`);
  equal(shown.scripts, 0, 'scripts on the sheet');
  equal(JSON.stringify(shown.headings), JSON.stringify([1, 2, 2, 2, 2, 3]), 'the headings in order');
  equal(JSON.stringify(shown.figures), JSON.stringify(['img FIGCAPTION', 'img FIGCAPTION']), 'each figure named by its caption');
  // The true values are the student's own: x and y of the charge (cm), its distance, and the total mass.
  const a = student.apparatus;
  const number = (text) => Number(text.replace('\u2212', '-').replace(/\s(cm|kg)$/, ''));
  const truths = [a.charge_x_m * 100, a.charge_y_m * 100, -a.charge_z_m * 100];
  truths.forEach((value, i) => check(Math.abs(number(shown.truths[i]) - value) < 1e-9, `true value ${i + 1}: ${shown.truths[i]} against ${value}`));
  check(Math.abs(number(shown.truths[4]) - (a.box_kg + a.upper_mass_kg + a.lower_mass_kg)) < 1e-9, `the total mass: ${shown.truths[4]}`);
  equal(shown.truths.length, 12, 'a row per quantity of level 3');
  equal(shown.shots.length, 18, 'a row per shot');
  equal(shown.rows[0][0], '0.00', 'the results file\'s first row');
  for (const other of classmates) check(!shown.text.includes(other.name), `${other.name} on ${student.name}'s sheet`);
  await page.evaluate(AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'],
    });
    return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  check(violations.length === 0, `axe on ${name}'s sheet:\n  ${violations.join('\n  ')}`);
  if (options.shots) await page.screenshot({ path: join(options.shots, `feedback-${name}-desktop.png`), fullPage: true });
  // A phone's width: nothing wider than the screen but the tables, which scroll in their boxes.
  await page.setViewport({ width: 375, height: 800 });
  const narrow = await waitUntil(page, () => window.innerWidth === 375 && {
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    scrolling: [...document.querySelectorAll('.box')].filter((box) => box.scrollWidth > box.clientWidth).map((box) => box.getAttribute('aria-label')),
  }, [], { what: 'the phone\'s width' });
  equal(narrow.overflow, 0, 'how far the sheet reaches beyond a phone\'s width (px)');
  check(narrow.scrolling.includes('Table of your answers'), `the answers' table scrolls in its box: ${narrow.scrolling}`);
  if (options.shots) await page.screenshot({ path: join(options.shots, `feedback-${name}-375.png`), fullPage: true });
  if (browser.engine === 'chromium') await printed(page, name);
  await page.close();
  return shown;
}

// The sheet printed on A4 (Chromium): as wide as an A4 page's text, and a few pages.
async function printed(page, name) {
  await page.setViewport({ width: A4_TEXT_WIDTH, height: 1000 });
  await page.emulateMediaType('print');
  const width = await waitUntil(page, (w) => window.innerWidth === w && document.documentElement.scrollWidth, [A4_TEXT_WIDTH], { what: 'the print width' });
  check(width <= A4_TEXT_WIDTH, `the sheet in print is ${width} px wide, more than an A4 page's ${A4_TEXT_WIDTH}`);
  const pdf = await page.pdf({ format: 'A4' });
  const text = Buffer.from(pdf).toString('latin1');
  const pages = (text.match(/\/Type\s*\/Page\b(?!s)/g) ?? []).length;
  check(pages >= 2 && pages <= 6, `${name}'s sheet prints on ${pages} pages`);
  check(/\/MediaBox \[0 0 59[45]\.\d+ 84[12]\.\d+\]/.test(text), 'A4 pages');
  if (options.shots) writeFileSync(join(options.shots, `feedback-${name}.pdf`), pdf);
}

async function classSheets(browser, url, { dir }) {
  const { kit, paths } = await commandSheets(dir);
  const zip = await pageSheets(browser, dir, paths, kit.length);
  equal(JSON.stringify(Object.keys(zip).sort()), JSON.stringify(kit.map((s) => s.fileName).sort()), 'the zip\'s sheets');
  for (const student of kit) {
    check(Buffer.from(zip[student.fileName]).equals(readFileSync(join(dir, 'sheets', student.fileName))), `${student.fileName}: the page's sheet against the command's, byte for byte`);
  }
  // Anna's data is honest: her forces lie within the noise of her apparatus's own. Zoë's zip was saved from
  // 李小龙's file with 李小龙's data: her sheet says so without naming anyone, and the forces lie far from
  // her apparatus's.
  const [anna, zoe] = kit;
  const bound = allowedOff(201);
  const annas = await lookAtSheet(browser, join(dir, 'sheets', anna.fileName), anna, kit.slice(1), 'anna');
  check(Math.abs(Number(annas.largest.replace('\u2212', '-'))) <= bound, `Anna's largest difference ${annas.largest} N, within ${bound}`);
  equal(annas.notes.length, 0, 'Anna\'s sheet notes nothing');
  const zoes = await lookAtSheet(browser, join(dir, 'sheets', zoe.fileName), zoe, [kit[0], ...kit.slice(2)], 'zoe');
  check(Math.abs(Number(zoes.largest.replace('\u2212', '-'))) > 1, `Zoë's largest difference ${zoes.largest} N`);
  check(zoes.notes.length === 3 && zoes.notes[2].startsWith('Your hand-in holds mostly the same data as another student\'s.'), `Zoë's notes: ${zoes.notes.join(' | ')}`);
  check(zoes.notes[0].startsWith('The zip handed in under your name was not saved from your own lab file'), `Zoë's first note: ${zoes.notes[0]}`);
}

runCase(options, { class_sheets: classSheets }, {
  script: 'feedback_test.mjs',
  modes: ['file'],
  defaultMode: 'file',
  serve: inTemporaryFolder('feedback-test-'),
  start: (engine) => launch(engine),
});
