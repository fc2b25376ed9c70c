// Browser tests of each student's work kept apart and nothing lost: copies of the single file in two folders
// (and a class file for a student) keep their own storage; removing asks first; a run never replaces an
// earlier results file; Download all saves everything as one zip; each results file has its CSV.
//
//   node work_test.mjs --build DIR --case NAME[,NAME...] [--engine chromium|firefox] [--mode file|static] [--shots DIR]
//
// DIR is the web edition's build folder (bench-experiments.html). Cases: apart, adopted, kept_apart_by_name,
// confirm, download_all.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import { studentFile } from '../src/kit.js';
import { RESULTS_CSV_HEADER } from '../src/results.js';
import { CSV_HEADER } from '../src/shots.js';
import {
  HELP_END, NAME_PROMPT_END, PATIENCE, ROW, STATIC_HOST, VOLTAGE, check, checkOneStepFile, downloaded, equal,
  openPage, parseOptions, runCase, serve, testPage, type, waitForPrompt,
} from './lab.mjs';

const options = parseOptions();

// A class file of one student, as the class kit writes it.
const withStudent = (html) => studentFile(html, 'Ana Novak', new TextEncoder().encode('seed-for-ana-novak-32-bytes-long'));

// The single file copied into folders a/ and b/ of one root (b/ may hold a class file instead), reached from
// disk or from a plain static host; resolves to { urls: { a, b }, root, stop }.
async function twoCopies(mode, b = (html) => html) {
  const root = mkdtempSync(join(tmpdir(), 'web-test-work-'));
  const html = readFileSync(join(testPage(options.build), 'bench-experiments.html'), 'utf8');
  for (const [folder, text] of [['a', html], ['b', b(html)]]) {
    mkdirSync(join(root, folder));
    writeFileSync(join(root, folder, 'bench-experiments.html'), text);
  }
  const clean = () => rmSync(root, { recursive: true, force: true });
  if (mode === 'file') {
    const url = (f) => `file://${root}/${f}/bench-experiments.html`;
    return { urls: { a: url('a'), b: url('b') }, root, stop: clean };
  }
  const server = await serve(root, '--plain');
  const url = (f) => `http://${STATIC_HOST}:${server.port}/${f}/bench-experiments.html`;
  return { urls: { a: url('a'), b: url('b') }, root, stop: () => { server.stop(); clean(); } };
}

const fileNames = (page) => page.$$eval('#springbox-files .file-name', (es) => es.map((e) => e.textContent));

async function shot(page, keys, count) {
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await type(page, 'beamshot', keys);
  await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n, {}, count);
}

// A springbox run of one step into the file of the name given; waits until the file is listed.
async function run(page, step, name, listed) {
  await waitForPrompt(page, 'springbox', HELP_END, PATIENCE);
  await type(page, 'springbox', `${step} begin\r`);
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  await type(page, 'springbox', `${name}\r`);
  await page.waitForFunction((n) => document.querySelectorAll('#springbox-files li').length === n, { timeout: PATIENCE }, listed);
}

async function reopen(page) {
  await page.reload();
  await page.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
}

// (1) Two copies of the file in two folders, opened in one browser: each shows only its own shots and files,
// after a reload too; the default file's "Your name" starts empty.
async function apart(browser, urls) {
  const a = await openPage(browser, urls.a);
  equal(await a.$eval('#your-name', (e) => e.value), '', 'Your name in the default file');
  await shot(a, '1000 5 3\r', 1);
  await a.click('[data-tab="springbox"]');
  await run(a, '0.1 0', 'mine', 1);
  const b = await openPage(browser, urls.b);
  await waitForPrompt(b, 'beamshot', VOLTAGE);
  equal(await b.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots in the copy in the other folder');
  equal((await fileNames(b)).join(' '), '', 'results files in the copy in the other folder');
  await shot(b, '200 -10 15\r1 20 -20\r', 2);
  await reopen(a);
  equal(await a.evaluate(() => window.lab.beamshot.log.shots.map((s) => Number(s.voltage)).join(' ')), '1000', 'shots of the first copy after a reload');
  equal((await fileNames(a)).join(' '), 'mine.txt', 'files of the first copy after a reload');
  await reopen(b);
  equal(await b.evaluate(() => window.lab.beamshot.log.shots.map((s) => Number(s.voltage)).join(' ')), '200 1', 'shots of the second copy after a reload');
  check(await a.$eval('#storage-note', (e) => e.hidden), 'no note about refused storage');
  for (const page of [a, b]) equal(page.errors.join('\n'), '', 'errors in the page');
  await b.close();
  return a;
}

// (2) A class file put where a default file was (one path, one browser): its storage is its own; "Your name"
// starts with its student's name, which every download's name carries; a name typed in stays.
async function keptApartByName(browser, urls, opened) {
  const a = await openPage(browser, urls.a);
  await shot(a, '1000 5 3\r', 1);
  await a.close();
  const html = readFileSync(join(opened.root, 'a', 'bench-experiments.html'), 'utf8');
  writeFileSync(join(opened.root, 'a', 'bench-experiments.html'), withStudent(html));
  const page = await openPage(browser, urls.a);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  equal(await page.$eval('#your-name', (e) => e.value), 'Ana Novak', 'Your name in the class file');
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots of the default file seen in the class file');
  await shot(page, '500 0 0\r', 1);
  await page.click('#beamshot-csv');
  const csv = await downloaded(page, 'Ana-Novak_shots.csv');
  check(csv.startsWith(`${CSV_HEADER}\n500,0,0,`), `the class file's shots: ${csv}`);
  // A name typed in is kept (the change event) and used from then on.
  await page.$eval('#your-name', (e) => { e.value = 'Ana Novak & Bo Berg'; e.dispatchEvent(new Event('change')); });
  await page.click('#download-all');
  await page.waitForFunction(() => window.lab.downloads.some((d) => d.name === 'Ana-Novak-&-Bo-Berg_bench-experiments.zip'));
  await reopen(page);
  equal(await page.$eval('#your-name', (e) => e.value), 'Ana Novak & Bo Berg', 'Your name after a reload');
  equal(page.errors.join('\n'), '', 'errors in the page');
  return page;
}

// The page's dialog: open, modal, the focus on Cancel.
async function dialogAsks(page, question) {
  await page.waitForSelector('#confirm[open]');
  const state = await page.evaluate(() => ({
    text: document.getElementById('confirm-text').textContent,
    focus: document.activeElement.textContent,
    modal: document.getElementById('confirm').matches(':modal'),
  }));
  equal(state.text, question, 'the question');
  equal(state.focus, 'Cancel', 'the focus in the dialog');
  check(state.modal, 'the dialog is modal');
}

// (3) "Remove shots" and removing a results file ask first: Escape and Cancel keep everything, the focus back
// on the button; confirmed, they are gone, after a reload too.
async function confirmCase(browser, urls) {
  const page = await openPage(browser, urls.a);
  await shot(page, '1000 5 3\r1 20 -20\r', 2);
  const question = 'Remove all 2 shots from the detector and the list? Download them first if you want to keep them.';
  await page.focus('#beamshot-remove');
  await page.keyboard.press('Enter');
  await dialogAsks(page, question);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#confirm:not([open])');
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 2, 'shots after Escape');
  equal(await page.evaluate(() => document.activeElement.id), 'beamshot-remove', 'the focus after Escape');
  await page.keyboard.press('Enter');
  await dialogAsks(page, question);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#confirm:not([open])');
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 2, 'shots after Enter on Cancel');
  await page.click('#beamshot-remove');
  await page.click('#confirm-yes');
  await page.waitForFunction(() => window.lab.beamshot.log.shots.length === 0);
  if (options.shots) await page.screenshot({ path: join(options.shots, 'work-beamshot.png') });

  await page.click('[data-tab="springbox"]');
  await run(page, '0.1 0', 'gone', 1);
  const remove = () => page.click('#springbox-files button[aria-label="Remove gone.txt"]');
  await remove();
  await dialogAsks(page, 'Remove the results file gone.txt? Download it first if you want to keep it.');
  if (options.shots) await page.screenshot({ path: join(options.shots, 'work-confirm.png') });
  await page.click('#confirm-no');
  equal((await fileNames(page)).join(' '), 'gone.txt', 'files after Cancel');
  await remove();
  await page.click('#confirm-yes');
  await page.waitForFunction(() => document.querySelectorAll('#springbox-files li').length === 0);
  await reopen(page);
  equal(await page.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots after removing and a reload');
  equal((await fileNames(page)).join(' '), '', 'files after removing and a reload');
  return page;
}

// The table rows of a results file as CSV lines, read here independently of the page: time, force and the
// acceleration as printed, the plus sign dropped.
function expectedCsv(text) {
  const rows = text.split('\n').map((l) => ROW.exec(l)).filter(Boolean).map((m) => `${m[1]},${m[2]},${m[3].replace(/^\+/, '')}`);
  return [RESULTS_CSV_HEADER, ...rows].join('\n') + '\n';
}

// (4) A second run under the same name keeps the first file, renamed with its time (after a reload too); the
// CSV of each file; Download all as one zip holding the shots and every file with its CSV.
async function downloadAll(browser, urls) {
  const page = await openPage(browser, urls.a);
  await shot(page, '1000 5 3\r', 1);
  await page.click('[data-tab="springbox"]');
  await run(page, '0.1 1', 'results', 1);
  await run(page, '0.2 -1', 'results', 2);
  const names = await fileNames(page);
  equal(names.length, 2, 'files after two runs named results');
  check(/^results \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.txt$/.test(names[0]) && names[1] === 'results.txt', `names: ${names.join(' | ')}`);
  const texts = await page.evaluate(() => Object.fromEntries([...window.lab.springbox.files.values()]
    .map((f) => [f.path.slice(1), new TextDecoder().decode(f.bytes.subarray(0, f.length))])));
  checkOneStepFile(texts[names[0]], '+1.00', '0.10');
  checkOneStepFile(texts['results.txt'], '-1.00', '0.20');
  equal(await page.$eval('#springbox-files-status', (e) => e.textContent), `Results file results.txt (${Buffer.byteLength(texts['results.txt'])} bytes) is listed `
    + `under Results files, and plotted. The earlier results.txt is kept as ${names[0]}.`, 'the status after the run');
  if (options.shots) {
    await page.screenshot({ path: join(options.shots, 'work-files-desktop.png'), fullPage: true });
    await page.setViewport({ width: 375, height: 800 });
    await page.screenshot({ path: join(options.shots, 'work-files-phone.png'), fullPage: true });
    await page.setViewport({ width: 1500, height: 1100 });
  }
  await page.click('#springbox-files button[aria-label="Download CSV of results.txt"]');
  equal(await downloaded(page, 'results.csv'), expectedCsv(texts['results.txt']), 'results.csv');
  check(expectedCsv(texts['results.txt']).split('\n').length === 21 + 2, 'rows in the CSV');

  await reopen(page);
  equal((await fileNames(page)).join(' | '), names.join(' | '), 'files after a reload');
  await page.click('#download-all');
  const found = await page.waitForFunction(() => window.lab.downloads.find((d) => d.name === 'bench-experiments.zip'));
  const zip = Buffer.from((await found.jsonValue()).base64, 'base64');
  const entries = Object.fromEntries(Object.entries(unzipSync(new Uint8Array(zip))).map(([n, b]) => [n, strFromU8(b)]));
  const stem = names[0].slice(0, -'.txt'.length);
  equal(Object.keys(entries).sort().join(' | '), ['beamshot/shots.csv', `springbox/${stem}.csv`, `springbox/${stem}.txt`,
    'springbox/results.csv', 'springbox/results.txt'].join(' | '), 'the zip\'s entries');
  equal(entries['beamshot/shots.csv'], await page.evaluate(() => window.lab.beamshot.log.csv()), 'the shots in the zip');
  check(new RegExp(`^${CSV_HEADER}\\n1000,5,3,-?[\\d.]+,-?[\\d.]+\\n$`).test(entries['beamshot/shots.csv']), 'one shot in the zip');
  for (const name of names) {
    const s = name.slice(0, -'.txt'.length);
    equal(entries[`springbox/${name}`], texts[name], `${name} in the zip`);
    equal(entries[`springbox/${s}.csv`], expectedCsv(texts[name]), `${s}.csv in the zip`);
  }
  equal(page.errors.join('\n'), '', 'errors in the page');
  return page;
}

// (5) What an older version kept in the one storage all copies shared ('bench-experiments') is taken over
// by the first default file opened after the update, once; a class file never takes it.
async function adopted(browser, urls, opened) {
  const html = readFileSync(join(opened.root, 'b', 'bench-experiments.html'), 'utf8');
  writeFileSync(join(opened.root, 'b', 'bench-experiments.html'), withStudent(html));
  // The old storage as the older version left it, made from another page of the same origin before the
  // default file opens its own.
  writeFileSync(join(opened.root, 'blank.html'), '<!doctype html><title>blank</title>');
  const a = await browser.newPage();
  await a.goto(urls.a.replace('a/bench-experiments.html', 'blank.html'));
  await a.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('bench-experiments', 1);
    r.onupgradeneeded = () => {
      r.result.createObjectStore('files', { keyPath: 'path' });
      r.result.createObjectStore('shots');
    };
    r.onsuccess = () => {
      const t = r.result.transaction(['files', 'shots'], 'readwrite');
      t.objectStore('files').put({ path: '/old.txt', bytes: new TextEncoder().encode('old run\n') });
      t.objectStore('shots').put([{ voltage: '100', aimX: '1', aimY: '2', hitX: '', hitY: '' }], 'list');
      t.oncomplete = () => { r.result.close(); resolve(); };
      t.onerror = () => reject(t.error);
    };
    r.onerror = () => reject(r.error);
  }));
  await a.close();
  const student = await openPage(browser, urls.b);
  await waitForPrompt(student, 'beamshot', VOLTAGE);
  equal(await student.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots taken over by a class file');
  equal((await fileNames(student)).join(' '), '', 'files taken over by a class file');
  await student.close();
  const page = await openPage(browser, urls.a);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  equal(await page.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)),
    '[{"voltage":"100","aimX":"1","aimY":"2","hitX":"","hitY":""}]', 'shots taken over by the default file');
  equal((await fileNames(page)).join(' '), 'old.txt', 'files taken over by the default file');
  equal(await page.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/old.txt').bytes)), 'old run\n', 'the file taken over');
  await page.waitForFunction(async () => !(await indexedDB.databases()).some((d) => d.name === 'bench-experiments'));
  await reopen(page);
  equal((await fileNames(page)).join(' '), 'old.txt', 'files taken over, after a reload');
  return page;
}

const CASES = { apart, adopted, kept_apart_by_name: keptApartByName, confirm: confirmCase, download_all: downloadAll };

// Each case opens two copies of the page (twoCopies, made afresh for it): it is handed their addresses.
const withCopies = ([name, test]) => [name, (browser, url, opened) => test(browser, opened.urls, opened)];
runCase(options, Object.fromEntries(Object.entries(CASES).map(withCopies)), {
  script: 'work_test.mjs', modes: ['file', 'static'], defaultMode: 'file', serve: (mode) => twoCopies(mode),
});
