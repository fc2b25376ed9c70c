// Browser tests of each student's work kept apart and nothing lost: copies of the single file in two folders
// (and a class file for a student) keep their own storage; removing asks first; a run never replaces an
// earlier results file; Download all saves everything as one zip; each results file has its CSV; two tabs of
// one file keep both's work; a run cut short by a reload is kept as interrupted; a full storage is said;
// a zip brings the work back into the file it came from, and only there.
//
//   node work_test.mjs --build DIR --case NAME[,NAME...] [--engine chromium|firefox] [--mode file|static] [--shots DIR]
//
// DIR is the web edition's build folder (bench-experiments.html). Cases: apart, adopted, kept_apart_by_name,
// confirm, download_all, upgraded, two_tabs, interrupted, bring_back, and (Chromium only) quota.
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, zipSync } from 'fflate';
import { RESULTS_CSV_HEADER } from '../core/results.js';
import { CSV_HEADER, shotsCsv } from '../core/shots.js';
import { makeKit, studentFile } from '../core/kit/kit.js';
import {
  HELP_END, NAME_PROMPT_END, PATIENCE, ROW, STATIC_HOST, VOLTAGE, check, checkOneStepFile, downloaded, equal,
  lastScreenLine, openPage, parseOptions, runCase, serve, testPage, type, waitForPrompt, waitUntil,
} from './lab.mjs';

// An entry's or a download's text, its byte-order mark kept (TextDecoder drops it by default).
const strFromU8 = (bytes) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
const BOM = '\uFEFF';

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
  await page.waitForFunction(() => window.lab.downloads.some((d) => d.name === 'Ana-Novak-Bo-Berg_bench-experiments.zip'));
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
  // With nothing done, Download all asks first: Cancel saves nothing, confirmed it saves the empty zip.
  await page.click('#download-all');
  await dialogAsks(page, 'There are no shots and no results files yet: the zip would hold nothing but empty lists. Save it anyway?');
  await page.click('#confirm-no');
  equal(await page.evaluate(() => window.lab.downloads.length), 0, 'downloads after Cancel');
  await page.click('#download-all');
  await page.click('#confirm-yes');
  await page.waitForFunction(() => window.lab.downloads.some((d) => d.name === 'bench-experiments.zip'));
  equal(await page.$eval('#work-status', (e) => e.textContent),
    'Download all: bench-experiments.zip saved with 0 shots and 0 results files.', 'the status after an empty Download all');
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
  equal(strFromU8(await downloadedBytes(page, 'results.csv')), BOM + expectedCsv(texts['results.txt']), 'results.csv with its byte-order mark');
  check(expectedCsv(texts['results.txt']).split('\n').length === 21 + 2, 'rows in the CSV');

  await reopen(page);
  equal((await fileNames(page)).join(' | '), names.join(' | '), 'files after a reload');
  await page.click('#download-all');
  const entries = Object.fromEntries(Object.entries(unzipSync(await downloadedBytes(page, 'bench-experiments.zip')))
    .map(([n, b]) => [n, strFromU8(b)]));
  equal(await page.$eval('#work-status', (e) => e.textContent),
    'Download all: bench-experiments.zip saved with 1 shot and 2 results files.', 'the status after Download all');
  const stem = names[0].slice(0, -'.txt'.length);
  equal(Object.keys(entries).sort().join(' | '), ['answers.csv', 'beamshot/shots.csv', 'beamshot/shots.json', 'manifest.json',
    'springbox/files.json', `springbox/${stem}.csv`, `springbox/${stem}.txt`, 'springbox/results.csv', 'springbox/results.txt'].join(' | '),
  'the zip\'s entries');
  equal(entries['beamshot/shots.csv'], BOM + await page.evaluate(() => window.lab.beamshot.log.csv()), 'the shots in the zip');
  check(new RegExp(`^${BOM}${CSV_HEADER}\\n1000,5,3,-?[\\d.]+,-?[\\d.]+\\n$`).test(entries['beamshot/shots.csv']), 'one shot in the zip');
  equal(entries['beamshot/shots.json'], `${JSON.stringify(await page.evaluate(() => window.lab.beamshot.log.shots))}\n`, 'the shots as JSON');
  equal(entries['manifest.json'], `${JSON.stringify({ student: null, level: 3, kit: null, page_version: PAGE_VERSION, fingerprint: null }, null, 2)}\n`,
    'the lab file\'s manifest');
  // The lab file asks for all twelve answers; none typed.
  const answerRows = entries['answers.csv'].split('\r\n');
  equal(answerRows[0], `${BOM}quantity,label,unit,answer,typed,uncertainty,uncertainty_typed`, 'answers.csv\'s header');
  equal(answerRows.slice(1).filter((row) => row.endsWith(',,,,')).length, 12, 'blank answers in answers.csv');
  for (const name of names) {
    const s = name.slice(0, -'.txt'.length);
    equal(entries[`springbox/${name}`], texts[name], `${name} in the zip`);
    equal(entries[`springbox/${s}.csv`], BOM + expectedCsv(texts[name]), `${s}.csv in the zip`);
  }
  // Print worksheet says what it does (the print dialog itself is the browser's: replaced here).
  await page.evaluate(() => { window.print = () => { window.printed = true; }; });
  await page.click('#print-worksheet');
  await page.waitForFunction(() => window.printed);
  equal(await page.$eval('#work-status', (e) => e.textContent), 'Opening the print dialog for the worksheet.', 'the status of Print worksheet');
  // Spreadsheet-like reading: Python's csv module reads each CSV as UTF-8 with its mark ('utf-8-sig').
  checkCsvInPython(Object.fromEntries(Object.entries(entries).filter(([n]) => n.endsWith('.csv'))));
  equal(page.errors.join('\n'), '', 'errors in the page');
  return page;
}

const PAGE_VERSION = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')).version;

// A download's bytes, as the page saved them.
async function downloadedBytes(page, name) {
  const found = await waitUntil(page, (file) => (window.lab.downloads || []).filter((d) => d.name === file).pop() || null,
    [name], { what: `download of ${name}` });
  return new Uint8Array(Buffer.from(found.base64, 'base64'));
}

// Each CSV (name -> text) read by Python's csv module from its UTF-8 bytes with 'utf-8-sig': the first field of
// the header comes out without the mark, and every row has as many fields as the header.
function checkCsvInPython(csvs) {
  const script = `
import csv, io, json, sys
out = {}
for name, text in json.load(sys.stdin).items():
    rows = list(csv.reader(io.StringIO(text.encode('utf-8').decode('utf-8-sig'), newline='')))
    out[name] = [rows[0][0], len(rows), sorted(set(len(r) for r in rows))]
print(json.dumps(out))`;
  const run = spawnSync('python3', ['-c', script], { input: JSON.stringify(csvs), encoding: 'utf8' });
  if (run.error || run.status !== 0) throw new Error(`python3: ${run.error || run.stderr}`);
  for (const [name, [first, rows, widths]] of Object.entries(JSON.parse(run.stdout))) {
    check(csvs[name].startsWith(BOM), `${name} starts with a byte-order mark`);
    const width = { voltage_V: '5', time_s: '3', quantity: '7' }[first];
    check(width, `${name}: Python reads the first heading as ${JSON.stringify(first)}`);
    equal(widths.join(','), width, `${name}: fields per row`);
    console.log(`${name}: starts with EF BB BF; Python's csv (utf-8-sig) reads ${rows} rows, the first heading ${first}`);
  }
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

const voltages = (page) => page.evaluate(() => window.lab.beamshot.log.shots.map((s) => Number(s.voltage)).join(' '));
const otherTabNote = (page) => page.$eval('#other-tabs', (e) => e.textContent);

// (5b) A file's own storage as the version before kept it (one record holding the shot list): its shots
// become a record each, in their order, and the shots fired after them follow.
async function upgraded(browser, urls) {
  writeFileSync(join(new URL(urls.a).pathname, '..', '..', 'blank.html'), '<!doctype html><title>blank</title>');
  const blank = await browser.newPage();
  await blank.goto(urls.a.replace('a/bench-experiments.html', 'blank.html'));
  const old = [{ voltage: '100', aimX: '1', aimY: '2', hitX: '', hitY: '' }, { voltage: '300', aimX: '0', aimY: '0', hitX: '0.5', hitY: '-0.5' }];
  await blank.evaluate((name, shots) => new Promise((resolve, reject) => {
    const r = indexedDB.open(name, 1);
    r.onupgradeneeded = () => {
      r.result.createObjectStore('files', { keyPath: 'path' });
      r.result.createObjectStore('shots');
      r.result.createObjectStore('settings');
    };
    r.onsuccess = () => {
      const t = r.result.transaction(['files', 'shots'], 'readwrite');
      t.objectStore('files').put({ path: '/old.txt', bytes: new TextEncoder().encode('old run\n'), time: null });
      t.objectStore('shots').put(shots, 'list');
      t.oncomplete = () => { r.result.close(); resolve(); };
      t.onerror = () => reject(t.error);
    };
    r.onerror = () => reject(r.error);
  }), `bench-experiments ${new URL(urls.a).pathname}`, old);
  await blank.close();
  const page = await openPage(browser, urls.a);
  await page.waitForFunction(() => window.lab.beamshot.log.shots.length === 2);
  equal(await page.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)), JSON.stringify(old), 'the shots kept by the version before');
  equal((await fileNames(page)).join(' '), 'old.txt', 'the files kept by the version before');
  await shot(page, '1000 5 3\r', 3);
  await reopen(page);
  equal(await voltages(page), '100 300 1000', 'shots after a reload');
  return page;
}

// (6) Two tabs of one file: a shot fired in each, and a run in one. Each shows both shots and the file and
// says that the file is open twice; reopened, both shots are there. Shots removed in one go in the other.
async function twoTabs(browser, urls) {
  const a = await openPage(browser, urls.a);
  const b = await openPage(browser, urls.a);
  for (const page of [a, b]) await page.waitForFunction(() => document.querySelector('#other-tabs p'));
  check(/open in another tab or window too/.test(await otherTabNote(a)), `the note: ${await otherTabNote(a)}`);
  await a.bringToFront();
  await shot(a, '1000 5 3\r', 1);
  await b.bringToFront();
  await waitForPrompt(b, 'beamshot', VOLTAGE);
  await type(b, 'beamshot', '200 -10 15\r');
  // Each sees the other's shot, in the order they were fired.
  for (const page of [a, b]) await page.waitForFunction(() => window.lab.beamshot.log.shots.length === 2);
  equal(await voltages(a), '1000 200', 'shots in the first tab');
  equal(await voltages(b), '1000 200', 'shots in the second tab');
  equal(await b.$eval('#beamshot-count', (e) => e.textContent), '2 shots', 'the count in the second tab');
  await b.click('[data-tab="springbox"]');
  await run(b, '0.1 0', 'second', 1);
  await a.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].map((e) => e.textContent).join() === 'second.txt');
  const written = await b.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/second.txt').bytes
    .subarray(0, window.lab.springbox.files.get('/second.txt').length)));
  equal(await a.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/second.txt').bytes)), written, 'the file as the first tab has it');
  // Closing the second tab takes the note away.
  await b.close();
  await a.bringToFront();
  await a.waitForFunction(() => !document.querySelector('#other-tabs p'));
  await reopen(a);
  equal(await voltages(a), '1000 200', 'shots after reopening');
  equal((await fileNames(a)).join(' '), 'second.txt', 'files after reopening');
  console.log(`two tabs: kept shots ${await voltages(a)} V (one fired in each tab) and second.txt (${Buffer.byteLength(written)} bytes, from the second tab)`);
  // Removing: shots removed in one tab go in the other too; a shot fired meanwhile in the other stays.
  const c = await openPage(browser, urls.a);
  await c.waitForFunction(() => window.lab.beamshot.log.shots.length === 2);
  await a.bringToFront();
  await a.click('#beamshot-remove');
  await a.click('#confirm-yes');
  await c.waitForFunction(() => window.lab.beamshot.log.shots.length === 0);
  await c.bringToFront();
  await shot(c, '1 20 -20\r', 1);
  await a.waitForFunction(() => window.lab.beamshot.log.shots.length === 1);
  await reopen(a);
  equal(await voltages(a), '1', 'shots after removing in one tab and firing in the other');
  for (const page of [a, c]) equal(page.errors.join('\n'), '', 'errors in the page');
  await c.close();
  return a;
}

// Whether springbox's live row shows 1 s or later; made as source text, as puppeteer sends a function to
// the page by its text.
const LIVE_AT_ONE_SECOND = new Function(`return () => {
  const lastScreenLine = ${lastScreenLine};
  const m = /^\\| +(\\d+\\.\\d\\d) \\|/.exec(lastScreenLine('springbox'));
  return Boolean(m) && Number(m[1]) >= 1;
}`)();

// (7) A reload during a run asks first; accepted, the file is listed as interrupted with the rows written so
// far (each row in turn from 0.00 s, as the program writes them), under its own name.
async function interrupted(browser, urls) {
  const page = await openPage(browser, urls.a, '#springbox');
  await waitForPrompt(page, 'springbox', HELP_END, PATIENCE);
  await type(page, 'springbox', '10 0 begin\r');
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  // Typed on the keyboard: a browser asks before leaving only a page the user has interacted with.
  await page.focus('#springbox-terminal textarea');
  await page.keyboard.type('long\r', { delay: 5 });
  // The live row at 1 s or later, and what the page has of the file by then.
  await page.waitForFunction(LIVE_AT_ONE_SECOND);
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.accept(); });
  const before = await page.evaluate(() => window.lab.springbox.files.get('/long.txt').length);
  await page.reload();
  await page.waitForFunction(() => window.lab && window.lab.springbox.terminal.running).catch(async (e) => {
    // What the page shows instead, to tell a page that never started its program from one still loading.
    const state = await page.evaluate(() => JSON.stringify({
      url: location.href,
      readyState: document.readyState,
      lab: Boolean(window.lab),
      running: window.lab ? window.lab.springbox.terminal.running : null,
      notes: [...document.querySelectorAll('[id$="-note"], #kit-damaged, #no-webassembly')].filter((n) => !n.hidden).map((n) => n.id),
    })).catch((why) => `not readable: ${why}`);
    throw new Error(`${e.message}; the page after the reload: ${state}; errors in it: ${page.errors.join('; ')}`);
  });
  equal(dialogs.join(' '), 'beforeunload', 'dialogs on reloading during a run');
  await page.waitForFunction(() => document.querySelector('#springbox-files .file-state')?.textContent === 'interrupted run');
  equal((await fileNames(page)).join(' '), 'long.txt', 'files after the reload');
  await page.click('#springbox-files button[aria-label="Download long.txt (interrupted run)"]');
  const kept = await downloaded(page, 'long.txt');
  // The file as the program writes it, cut at a row's end: its heading, the table's header, then rows from
  // 0.00 s every 0.01 s, and no closing sentence.
  const lines = kept.split('\n');
  check(lines[0].startsWith('Varno') && kept.endsWith('\n'), `the file's start and end: ${JSON.stringify(kept.slice(0, 40))} ... ${JSON.stringify(kept.slice(-40))}`);
  const rows = lines.map((l) => ROW.exec(l)).filter(Boolean);
  rows.forEach((m, i) => {
    if (m[1] !== (i / 100).toFixed(2) || m[3] !== '+0.00') throw new Error(`row ${i}: ${m[0]}`);
  });
  check(!/Experiment ended/.test(kept), 'no closing sentence');
  check(rows.length > 0, 'rows kept');
  console.log(`interrupted: long.txt kept with ${Buffer.byteLength(kept)} bytes, ${rows.length} rows (0.00 s to ${rows[rows.length - 1][1]} s); `
    + `the page had ${before} bytes of it when the reload was asked for`);
  check(await page.$eval('#storage-note', (e) => e.hidden), 'no note about storage');
  return page;
}

// (8) A storage full to its quota (Chromium's override, through the DevTools protocol): the write the
// browser refuses at commit is noticed; the page says so, keeps the shot and the results file in memory,
// downloads them, and asks before leaving.
async function quota(browser, urls) {
  if (browser.engine !== 'chromium') throw new Error('the quota case runs in Chromium only');
  // The quota is set before the page first writes (Chromium keeps what it found of the quota once a write
  // was allowed): from a blank page of the same origin ("file://" for every file on disk).
  const blank = await browser.newPage();
  const cdp = await blank.createCDPSession();
  const origin = 'file://';
  const { usage } = await cdp.send('Storage.getUsageAndQuota', { origin });
  // Full: a quota of one byte (a quota of 0 would undo the override).
  await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
  const page = await openPage(browser, urls.a);
  check(await page.$eval('#storage-note', (e) => e.hidden), 'no note before a write');
  // Shots until a write is refused.
  let fired = 0;
  while (await page.$eval('#storage-note', (e) => e.hidden)) {
    check(fired < 30, 'a write refused within 30 shots');
    fired++;
    await shot(page, `${fired * 10} -10 15\r`, fired);
  }
  const all = Array.from({ length: fired }, (_, i) => (i + 1) * 10).join(' ');
  equal(await voltages(page), all, 'shots in the page after the refused write');
  await page.click('[data-tab="springbox"]');
  await run(page, '0.1 0', 'full', 1);
  await page.click('#springbox-files button[aria-label="Download full.txt"]');
  const file = await downloaded(page, 'full.txt');
  checkOneStepFile(file, '+0.00', '0.10');
  await page.click('[data-tab="beamshot"]');
  const dialogs = [];
  const asked = new Promise((resolve) => page.on('dialog', (d) => { dialogs.push(d.type()); d.dismiss(); resolve(); }));
  page.reload().catch(() => {});
  await asked;
  equal(dialogs.join(' '), 'beforeunload', 'dialogs on leaving with work the storage refused');
  await page.click('#beamshot-csv');
  const csv = await downloaded(page, 'shots.csv');
  equal(csv.split('\n').slice(1, -1).map((l) => l.split(',')[0]).join(' '), all, 'the voltages in shots.csv');
  console.log(`quota: origin ${origin} using ${usage} bytes, its quota set to 1 byte; the note shown after shot ${fired}; the page `
    + `kept ${fired} shot(s) and full.txt (${Buffer.byteLength(file)} bytes) in memory and downloaded them`);
  await cdp.send('Storage.overrideQuotaForOrigin', { origin });
  await blank.close();
  equal(page.errors.join('\n'), '', 'errors in the page');
  return page;
}

// (9) Bring back work: a class file's zip comes back into that student's file moved to another folder (its
// storage empty), once, with nothing duplicated when brought back again or into the file it came from; a zip
// of another student's file is refused, and so is a zip without a manifest whose data is another student's; a
// zip of the student's own file with a hit moved 3 cm is refused; a zip without a manifest comes in with a note.
async function bringBack(browser, urls, opened) {
  const html = readFileSync(join(opened.root, 'a', 'bench-experiments.html'), 'utf8');
  const kit = await makeKit('a class key long enough', 'Ana Novak\nBo Berg', { code: '7k2m-q9xd-4hwn-b3tc' });
  const write = (folder, student) => {
    mkdirSync(join(opened.root, folder), { recursive: true });
    writeFileSync(join(opened.root, folder, 'bench-experiments.html'), studentFile(html, student.name, student.seed, student.version, student.level, student.code));
  };
  write('a', kit[0]);
  write('b', kit[1]);
  const ana = await openPage(browser, urls.a);
  await shot(ana, '1000 5 3\r1 20 -20\r', 2);
  await ana.click('[data-tab="springbox"]');
  await run(ana, '0.1 1', 'run', 1);
  await ana.click('#download-all');
  const zipName = 'Ana-Novak_bench-experiments.zip';
  const zip = await downloadedBytes(ana, zipName);
  const entries = unzipSync(zip);
  const seedHex = Buffer.from(kit[0].seed).toString('hex');
  const expected = createHmac('sha256', Buffer.from(seedHex, 'hex')).update('bench experiments hand-in fingerprint 1').digest().subarray(0, 16).toString('hex');
  equal(JSON.stringify(JSON.parse(strFromU8(entries['manifest.json']))), JSON.stringify({ student: 'Ana Novak', level: 3, kit: 3, page_version: PAGE_VERSION, fingerprint: expected, kit_code: '7k2m-q9xd-4hwn-b3tc' }),
    'the manifest');
  check(!strFromU8(entries['manifest.json']).includes(seedHex), 'the manifest does not give the seed away');
  const zipPath = join(opened.root, zipName);
  writeFileSync(zipPath, zip);
  const shots = await ana.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots));
  const runText = await ana.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/run.txt').bytes
    .subarray(0, window.lab.springbox.files.get('/run.txt').length)));
  const bringBackFrom = async (page, path) => {
    const before = await page.$eval('#work-status', (e) => e.textContent);
    await (await page.$('#bring-back')).uploadFile(path);
    await page.waitForFunction((t) => document.getElementById('work-status').textContent !== t, {}, before);
    return page.$eval('#work-status', (e) => e.textContent);
  };
  // Into the file it came from: everything is here already.
  equal(await bringBackFrom(ana, zipPath), `Brought back 0 shots and 0 results files from ${zipName}; 3 were here already.`, 'the status, same file');
  equal(await ana.evaluate(() => window.lab.beamshot.log.shots.length), 2, 'shots after bringing back into the same file');
  equal((await fileNames(ana)).join(' '), 'run.txt', 'files after bringing back into the same file');
  await ana.close();

  // The file moved to another folder: it opens empty, and the zip brings its work back, once.
  mkdirSync(join(opened.root, 'moved'));
  copyFileSync(join(opened.root, 'a', 'bench-experiments.html'), join(opened.root, 'moved', 'bench-experiments.html'));
  const moved = await openPage(browser, urls.a.replace('/a/', '/moved/'));
  await waitForPrompt(moved, 'beamshot', VOLTAGE);
  equal(await moved.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots of the moved file before');
  equal(await bringBackFrom(moved, zipPath), `Brought back 2 shots and 1 results file from ${zipName}.`, 'the status, moved file');
  equal(await moved.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)), shots, 'the shots brought back');
  equal(await moved.evaluate(() => new TextDecoder().decode(window.lab.springbox.files.get('/run.txt').bytes)), runText, 'run.txt brought back');
  await moved.evaluate(() => { document.getElementById('work-status').textContent = ''; });
  equal(await bringBackFrom(moved, zipPath), `Brought back 0 shots and 0 results files from ${zipName}; 3 were here already.`, 'the status, again');
  await reopen(moved);
  equal(await moved.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)), shots, 'the shots brought back, after a reload');
  equal((await fileNames(moved)).join(' '), 'run.txt', 'files brought back, after a reload');
  console.log(`bring back: into the moved file, 2 shots and run.txt (${Buffer.byteLength(runText)} bytes); again, nothing added`);

  // Another student's file refuses it; a zip without a manifest (made before zips had one) comes in with a note.
  const bo = await openPage(browser, urls.b);
  await waitForPrompt(bo, 'beamshot', VOLTAGE);
  const refused = await bringBackFrom(bo, zipPath);
  check(refused.startsWith('This zip was saved from another lab file (Ana Novak\'s lab file), not from this one: nothing was brought back.'), `refused: ${refused}`);
  equal(await bo.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots in the other student\'s file');
  equal((await fileNames(bo)).join(' '), '', 'files in the other student\'s file');
  const older = { ...entries };
  for (const name of ['manifest.json', 'beamshot/shots.json', 'springbox/files.json']) delete older[name];
  const olderPath = join(opened.root, 'older.zip');
  writeFileSync(olderPath, zipSync(older));
  const notBos = await bringBackFrom(bo, olderPath);
  check(notBos.startsWith('older.zip: its data cannot have come from this file\'s apparatus: nothing was brought back. '), `Ana's data in Bo's file: ${notBos}`);
  equal(await bo.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots in the other student\'s file, no manifest');
  equal((await fileNames(bo)).join(' '), '', 'files in the other student\'s file, no manifest');
  equal(bo.errors.join('\n'), '', 'errors in the page');

  // Ana's file in a third folder (its storage empty): her zip with a hit moved 3 cm, in shots.json and
  // shots.csv alike, is refused; the zip without a manifest comes in with a note.
  mkdirSync(join(opened.root, 'fresh'));
  copyFileSync(join(opened.root, 'a', 'bench-experiments.html'), join(opened.root, 'fresh', 'bench-experiments.html'));
  const fresh = await openPage(browser, urls.a.replace('/a/', '/fresh/'));
  await waitForPrompt(fresh, 'beamshot', VOLTAGE);
  const edited = JSON.parse(strFromU8(entries['beamshot/shots.json']));
  const hit = edited.find((s) => s.hitX !== '');
  check(hit !== undefined, `a shot detected among ${JSON.stringify(edited)}`);
  const x = Number(hit.hitX);
  hit.hitX = (x + (x > 0 ? -3 : 3)).toFixed(1);
  const forgedPath = join(opened.root, 'forged.zip');
  writeFileSync(forgedPath, zipSync({
    ...entries,
    'beamshot/shots.json': new TextEncoder().encode(`${JSON.stringify(edited)}\n`),
    'beamshot/shots.csv': new TextEncoder().encode(`${BOM}${shotsCsv(edited)}`),
  }));
  const forged = await bringBackFrom(fresh, forgedPath);
  check(forged.startsWith('forged.zip: its data cannot have come from this file\'s apparatus: nothing was brought back. The shot of ')
    && forged.includes(`is reported at (${hit.hitX} cm, ${hit.hitY} cm)`), `the moved hit: ${forged}`);
  equal(await fresh.evaluate(() => window.lab.beamshot.log.shots.length), 0, 'shots after the moved hit');
  equal((await fileNames(fresh)).join(' '), '', 'files after the moved hit');
  const noted = await bringBackFrom(fresh, olderPath);
  check(noted.startsWith('Brought back 2 shots and 1 results file from older.zip. This zip was saved by an older version'), `no manifest: ${noted}`);
  equal(await fresh.evaluate(() => JSON.stringify(window.lab.beamshot.log.shots)), shots, 'the shots read back from shots.csv');
  equal(fresh.errors.join('\n'), '', 'errors in the page');
  console.log(`bring back: refused in Bo's file (${notBos}); refused with the moved hit (${forged})`);
  return moved;
}

const CASES = {
  apart, adopted, kept_apart_by_name: keptApartByName, confirm: confirmCase, download_all: downloadAll,
  upgraded, two_tabs: twoTabs, interrupted, quota, bring_back: bringBack,
};

// Each case opens two copies of the page (twoCopies, made afresh for it): it is handed their addresses.
const withCopies = ([name, test]) => [name, (browser, url, opened) => test(browser, opened.urls, opened)];
runCase(options, Object.fromEntries(Object.entries(CASES).map(withCopies)), {
  script: 'work_test.mjs', modes: ['file', 'static'], defaultMode: 'file', serve: (mode) => twoCopies(mode),
});
