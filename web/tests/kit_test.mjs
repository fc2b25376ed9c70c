// Browser tests of the class kit, in headless Chromium or Firefox, or in WebKit (lab.mjs's driver): a
// student's file made by the class-kit command, and one saved from the lab file's "For teachers" section,
// each opened from disk (file://). Its title names the student; its shots and runs match the native programs
// given that student's constants (beamshot_kit and springbox_kit, built from the web entries), and not the
// built-in apparatus.
//
//   node kit_test.mjs --build DIR --case cli_file|page_kit[,...] [--engine chromium|firefox|webkit]
//     --beamshot-kit NATIVE --springbox-kit NATIVE --beamshot NATIVE --springbox NATIVE [--shots DIR]
//
// DIR is the web edition's build folder (its test-only page, test-page/bench-experiments.html). Noise is set
// aside: a hit must lie within the spread of the native program's hits for the same shot (aiming error),
// widened by 0.3 cm, and a force within lab.mjs's FORCE_TOLERANCE of the native reading (from the sensor's
// noise). In WebKit, exits with 77 (skipped) if
// the driver cannot start a browser.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { strFromU8, unzipSync } from 'fflate';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { crc32 } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import {
  AXE_SOURCE, check, downloaded, downloadedBytes, ENGINES, equal, FORCE, keyRow, launch, makeKit, openPage, parseOptions, PATIENCE, runCase, runNative, sameOutput, SEPARATOR, startWebKit, testPage, transcript, type, waitForEnd, waitUntil,
} from './lab.mjs';
import { programArguments } from '../core/kit/variant.js';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();

// axe-core from the project's own node_modules, evaluated in the page: the WCAG 2.1 A and AA rules over the
// "For teachers" section with its answer key and the guide open.
async function axe(page) {
  await page.evaluate(AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document.getElementById('teachers'), {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    });
    return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  check(violations.length === 0, `axe in "For teachers":\n  ${violations.join('\n  ')}`);
}

const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen\nZoë Ðorđević\n';
// The kit code of the kit whose files are compared with the native programs: the same apparatus each run, as
// the comparison's bands are drawn from a few native runs.
const CODE = '7k2m-q9xd-4hwn-b3tc';
const TITLE = 'Bench experiments: beamshot and springbox';

// The native programs get the arguments the page gives its programs (the order of the kit's facts, which the
// programs' set-up tests pin).
const beamshotArgs = (v) => programArguments(v).beamshot;
const springboxArgs = (v) => programArguments(v).springbox;

// Shots round the student's charge: 8 cm from it in four directions at 100 V, which the charge deflects by
// millimetres to centimetres, and one at 1 V, turned back whatever the aim.
function shotsFor(v) {
  const cm = (m) => Math.round(m * 1000) / 10;
  const clamp = (x) => Math.round(Math.max(-20, Math.min(20, x)) * 10) / 10;
  const [x, y] = [cm(v.charge_x_m), cm(v.charge_y_m)];
  return [[100, clamp(x + 8), y], [100, x, clamp(y + 8)], [100, clamp(x - 8), y], [100, x, clamp(y - 8)], [1, x, y]];
}

const HIT = /Electron detected at \(x, y\) = \((-?\d+\.\d)cm, (-?\d+\.\d)cm\)/;
// The outcome line of each shot, in order.
const outcomes = (out) => out.split('\n').filter((line) => line.startsWith('Electron detected') || line.startsWith('Electron not'));

// The page's shots against the native program's: echoes and prompts alike, each outcome within the native
// spread; and the built-in apparatus gives at least one shot clearly elsewhere (the test can tell them apart).
async function compareShots(page, v) {
  const shots = shotsFor(v);
  const input = shots.map((s) => s.join(' ')).join('\n') + '\n';
  await type(page, 'beamshot', input.replace(/\n/g, '\r'));
  await waitUntil(page, (n, separator) => {
    const bytes = window.lab.beamshot.terminal.transcript.filter((piece) => piece.fd === 1).flatMap((piece) => [...piece.bytes]);
    return new TextDecoder().decode(new Uint8Array(bytes)).split(separator).length - 1 >= n;
  }, [shots.length, SEPARATOR], { what: `outcomes of ${shots.length} shots` });
  const { out } = await transcript(page, 'beamshot');
  const runs = Array.from({ length: 6 }, () => runNative(options['beamshot-kit'], beamshotArgs(v), input));
  const builtIn = Array.from({ length: 6 }, () => runNative(options.beamshot, [], input));
  const mask = (text) => text.replace(new RegExp(HIT.source, 'g'), 'OUTCOME').replace(/Electron not detected\.\.\./g, 'OUTCOME');
  const pageOut = out.slice(0, out.lastIndexOf(SEPARATOR) + SEPARATOR.length + 1);
  const nativeOut = runs[0].out.slice(0, runs[0].out.lastIndexOf(SEPARATOR) + SEPARATOR.length + 1);
  equal(mask(pageOut), mask(nativeOut), 'beamshot dialogue apart from the outcomes');
  // Where the runs of a program put shot i: its hits' range on each axis widened by 0.3 cm, or null if
  // every run missed; undefined when some hit and some missed.
  const band = (programRuns, i) => {
    const lines = programRuns.map((r) => outcomes(r.out)[i]);
    const hits = lines.map((n) => HIT.exec(n)).filter(Boolean).map((h) => [Number(h[1]), Number(h[2])]);
    if (hits.length === 0) return null;
    if (hits.length < lines.length) return undefined;
    return [0, 1].map((axis) => [Math.min(...hits.map((h) => h[axis])) - 0.3, Math.max(...hits.map((h) => h[axis])) + 0.3]);
  };
  const inside = (point, b) => (point === null ? b === null : Boolean(b) && b.every(([low, high], axis) => point[axis] >= low && point[axis] <= high));
  let apart = 0;
  outcomes(pageOut).forEach((line, i) => {
    const m = HIT.exec(line);
    const point = m ? [Number(m[1]), Number(m[2])] : null;
    check(inside(point, band(runs, i)), `shot ${shots[i]}: page ${line}, native ${runs.map((r) => outcomes(r.out)[i]).join(' / ')}`);
    if (!inside(point, band(builtIn, i))) apart++;
  });
  check(apart > 0, 'the built-in apparatus gives the same shots: the student\'s apparatus is not told apart');
}

// The first experiment of the guide and a jolt that ends in a collision, against the native program.
async function compareRuns(page, v) {
  const input = '0.5 2\nbegin\nrun\n1 10\nbegin\njolt\nquit\n';
  await type(page, 'springbox', input.replace(/\n/g, '\r'));
  const status = await waitForEnd(page, 'springbox', PATIENCE);
  const native = runNative(options['springbox-kit'], springboxArgs(v), input);
  equal(status, `springbox has ended (exit status ${native.status}).`, 'springbox exit');
  const { out } = await transcript(page, 'springbox');
  sameOutput(out, native.out, 'springbox terminal');
  const files = await page.evaluate(() => Object.fromEntries([...window.lab.springbox.files.values()]
    .filter((f) => !f.restored).map((f) => [f.path.slice(1), new TextDecoder().decode(f.bytes.subarray(0, f.length))])));
  for (const name of ['run.txt', 'jolt.txt']) {
    check(name in files && name in native.files, `results file ${name}`);
    sameOutput(files[name], native.files[name], name);
  }
  check(native.files['run.txt'].trimEnd().endsWith('Experiment ended successfully.'), 'the first experiment ends without a collision');
  // The built-in apparatus weighs otherwise: its reading at rest is another.
  const builtIn = runNative(options.springbox, [], input);
  const first = (text) => Number([...text.matchAll(FORCE)][0][2]);
  check(Math.abs(first(builtIn.files['run.txt']) - first(files['run.txt'])) > 0.1, 'the force at rest tells the apparatus apart');
}

// Opens a student's file from disk and checks it against the native programs with its values.
async function checkStudentFile(browser, file, name, values) {
  const page = await open(browser, `file://${file}`);
  const title = await page.title();
  check(title.includes(name) && title.includes(TITLE), `title "${title}" names ${name}`);
  const apparatus = await page.evaluate(() => window.lab.student && window.lab.student.apparatus);
  check(apparatus, 'the page knows its student');
  for (const [column, value] of Object.entries(values)) equal(apparatus[column], value, `${name}: ${column}`);
  // The file carries the name and the seed, no value of the answer key.
  const block = /<script id="lab-student" type="application\/json">(.*?)<\/script>/.exec(readFileSync(file, 'utf8'));
  check(block, 'the lab-student block');
  equal(Object.keys(JSON.parse(block[1])).join(' '), 'name seed kit code', 'what the block holds');
  for (const value of Object.values(values)) check(!block[1].includes(String(value)), `${value} in the block`);
  // It carries the student's brief, not the teacher's guide.
  check(!readFileSync(file, 'utf8').includes('How secret the values are'), 'the teacher\'s guide in a student\'s file');
  check(await page.evaluate(() => document.getElementById('guide-details').hidden), 'the guide\'s details shown');
  await compareShots(page, values);
  if (options.shots) await page.screenshot({ path: join(options.shots, `kit-student-${basename(file, '.html')}.png`) });
  await page.click('[data-tab="springbox"]');
  await page.waitForFunction(() => window.lab.springbox.terminal.running);
  await compareRuns(page, values);
  if (page.errors.length) throw new Error(`errors in the page: ${page.errors.join('; ')}`);
  await page.close();
}

// The class-kit command's files: a kit of version 3 with the kit code given (a new one when none is).
function commandKit(dir, version = 3, code = undefined) {
  const roster = join(dir, 'roster.txt');
  writeFileSync(roster, ROSTER);
  const out = join(dir, `kit-${version}`);
  const run = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_kit.mjs'), '--key', KEY, '--kit-version', String(version),
    ...(code ? ['--kit-code', code] : []), '--lab', join(testPage(options.build), 'bench-experiments.html'), roster, out], { encoding: 'utf8' });
  equal(run.status, 0, `class-kit: ${run.stderr}`);
  equal(readdirSync(out).sort().join(' '), `Anna-Virtanen.html Zoë-Ðorđević.html answer-key.csv answer-key.xlsx${version === 3 ? ' kit-code.txt' : ''}`, 'files of the kit');
  // Each file is the lab file with its title and its block, without the teacher's guide, nothing else changed.
  const lab = readFileSync(join(testPage(options.build), 'bench-experiments.html'), 'utf8')
    .replace(/\n<script id="teachers-guide" type="text\/plain">[^]*?<\/script>/, '');
  for (const [file, name] of [['Anna-Virtanen.html', 'Anna Virtanen'], ['Zoë-Ðorđević.html', 'Zoë Ðorđević']]) {
    const text = readFileSync(join(out, file), 'utf8').replace(/\n<script id="lab-student" type="application\/json">.*?<\/script>/, '');
    equal(text, lab.replace(`<title>${TITLE}</title>`, `<title>${name}: ${TITLE}</title>`), `${file} against the lab file`);
  }
  return out;
}

async function cliFile(browser, url, { dir }) {
  const out = commandKit(dir, 3, CODE);
  const csv = readFileSync(join(out, 'answer-key.csv'), 'utf8');
  const name = 'Zoë Ðorđević';
  await checkStudentFile(browser, join(out, 'Zoë-Ðorđević.html'), name, keyRow(csv, name));
}

// The lab file's "For teachers" section: the same key and roster give the command's answer key; a file saved
// from the page runs its student's apparatus.
async function pageKit(browser, url, { dir }) {
  const lab = join(dir, 'bench-experiments.html');
  writeFileSync(lab, readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  const page = await open(browser, `file://${lab}`);
  await makeKit(page, ROSTER, KEY);
  // A new kit's own code, told on the status line; a second new kit gets another.
  const codeShown = () => page.evaluate(() => /kit code ([0-9a-z-]{19}):/.exec(document.getElementById('kit-status').textContent)?.[1]);
  const first = await codeShown();
  check(first, 'the new kit\'s code on the status line');
  await makeKit(page, ROSTER, KEY);
  const second = await codeShown();
  check(second && second !== first, `two new kits, two codes: ${first}, ${second}`);
  // The kit of a code typed (in capitals and blanks) is made again: the kit compared below.
  await page.evaluate((typed) => { document.getElementById('kit-code').value = typed; }, CODE.toUpperCase().replace(/-/g, ' '));
  await makeKit(page, ROSTER, KEY);
  const code = await codeShown();
  equal(code, CODE, 'the kit code typed');
  await page.evaluate(() => { document.getElementById('guide-details').open = true; });
  await page.waitForFunction(() => document.getElementById('guide').textContent.startsWith('# Teacher\'s guide'));
  await axe(page);
  if (options.shots) await page.screenshot({ path: join(options.shots, 'kit-teachers-section.png'), fullPage: true });
  await page.click('#kit-csv');
  const csv = await downloaded(page, 'answer-key.csv');
  // Byte for byte, the byte-order mark included: the command makes the page's kit from its code.
  const fromCommand = commandKit(dir, 3, code);
  check((await downloadedBytes(page, 'answer-key.csv')).equals(readFileSync(join(fromCommand, 'answer-key.csv'))),
    'the page\'s answer key against the command\'s');
  const rows = await page.evaluate(() => [...document.querySelectorAll('#kit-table tbody tr')].map((tr) => tr.cells[0].textContent));
  equal(rows.join(' | '), 'Anna Virtanen | Zoë Ðorđević', 'the answer key table\'s students');
  const name = 'Anna Virtanen';
  await page.click('#kit-table tbody tr button');
  const file = join(dir, 'from-page', 'Anna-Virtanen.html');
  mkdirSync(dirname(file));
  writeFileSync(file, await downloaded(page, 'Anna-Virtanen.html'));
  // The zip, packed in the background: the answer key and each student's file as the page saves them alone.
  await page.click('#kit-zip');
  const zipBytes = await downloadedBytes(page, 'class-kit.zip');
  const zip = unzipSync(new Uint8Array(zipBytes));
  equal(Object.keys(zip).sort().join(' '), 'Anna-Virtanen.html Zoë-Ðorđević.html answer-key.csv answer-key.xlsx kit-code.txt', 'files in the zip');
  equal(strFromU8(zip['kit-code.txt']), readFileSync(join(fromCommand, 'kit-code.txt'), 'utf8'), 'the zip\'s kit-code.txt against the command\'s');
  const crcs = zipCrcs(zipBytes);
  for (const [name, bytes] of Object.entries(zip)) equal(crcs[name], crc32(bytes), `the CRC-32 of ${name} in the zip`);
  check(Buffer.from(zip['answer-key.csv']).equals(await downloadedBytes(page, 'answer-key.csv')), 'the zip\'s answer key');
  // The spreadsheet holds the command's workbook, part for part (each is a zip stamped with the time it was made).
  const sheet = unzipSync(zip['answer-key.xlsx']);
  const commandSheet = unzipSync(new Uint8Array(readFileSync(join(fromCommand, 'answer-key.xlsx'))));
  equal(Object.keys(sheet).sort().join(' '), Object.keys(commandSheet).sort().join(' '), 'the parts of the zip\'s answer-key.xlsx');
  for (const [part, bytes] of Object.entries(commandSheet)) check(Buffer.from(sheet[part]).equals(bytes), `${part} of the zip's answer-key.xlsx against the command's`);
  equal(new TextDecoder().decode(zip['Anna-Virtanen.html']), readFileSync(file, 'utf8'), 'the zip\'s file of Anna Virtanen');
  equal(await page.evaluate(() => document.getElementById('kit-status').textContent),
    'class-kit.zip saved: 2 lab files, answer-key.csv, answer-key.xlsx and kit-code.txt.', 'the status after the zip');
  // A kit of the first version (made before the key was stretched), as the command remakes it.
  await page.evaluate(() => {
    const version = document.getElementById('kit-version');
    version.value = '1';
    version.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await page.evaluate(() => { window.lab.downloads.length = 0; document.getElementById('kit-make').click(); });
  await page.waitForFunction(() => !document.getElementById('kit-result').hidden);
  await page.click('#kit-csv');
  const old = await downloaded(page, 'answer-key.csv');
  check((await downloadedBytes(page, 'answer-key.csv')).equals(readFileSync(join(commandKit(dir, 1), 'answer-key.csv'))),
    'a version 1 answer key against the command\'s');
  check(old !== csv, 'version 1 gives other values');
  if (page.errors.length) throw new Error(`errors in the page: ${page.errors.join('; ')}`);
  await page.close();
  await checkStudentFile(browser, file, name, keyRow(csv, name));
}

// Each entry's CRC-32 as the zip's central directory gives it (zip tools refuse an entry whose CRC is wrong),
// by name.
function zipCrcs(zip) {
  const end = zip.lastIndexOf(Buffer.from('PK\x05\x06', 'latin1'));
  const crcs = {};
  let at = zip.readUInt32LE(end + 16);
  for (let i = 0; i < zip.readUInt16LE(end + 10); i++) {
    const nameLength = zip.readUInt16LE(at + 28);
    crcs[zip.toString('utf8', at + 46, at + 46 + nameLength)] = zip.readUInt32LE(at + 16);
    at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  return crcs;
}

const CASES = { cli_file: cliFile, page_kit: pageKit };

// The test-only page showing beamshot: puppeteer's (Chromium, Firefox; the browser being a case's browser
// context) or WebKit's one window (the browser being webKitBrowser()'s).
const open = (browser, url) => (browser.open ? browser.open(url) : openPage(browser, url));

// WebKit's one window behind the few page operations the cases use, with open(url); throws Skip when this
// machine's driver cannot start a browser.
async function webKitBrowser() {
  const webkit = await startWebKit();
  const page = {
    errors: [],
    // A function with its arguments, or a script's text.
    evaluate: (fn, ...args) => (typeof fn === 'string'
      ? webkit.command('POST', '/execute/sync', { script: fn, args: [] }) : webkit.evaluate(fn, ...args)),
    async waitForFunction(fn, { timeout = PATIENCE } = {}, ...args) {
      const value = await webkit.waitFor(fn, args, timeout, `${fn}`);
      return { jsonValue: async () => value };
    },
    title: () => webkit.evaluate(() => document.title),
    click: (selector) => webkit.click(selector),
    screenshot: async ({ path }) => writeFileSync(path, await webkit.screenshot()),
    close: async () => {},
  };
  return {
    async open(url) {
      await webkit.goto(url);
      await page.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
      return page;
    },
    close: () => webkit.close(),
  };
}

// Each case gets a folder of its own for the files it makes, opened from disk.
runCase(options, CASES, {
  script: 'kit_test.mjs',
  engines: [...ENGINES, 'webkit'],
  modes: ['file'],
  defaultMode: 'file',
  required: ['beamshot-kit', 'springbox-kit', 'beamshot', 'springbox'],
  usage: ' --beamshot-kit NATIVE --springbox-kit NATIVE --beamshot NATIVE --springbox NATIVE',
  serve: () => {
    const dir = mkdtempSync(join(tmpdir(), 'kit-test-'));
    return { url: null, dir, stop: () => rmSync(dir, { recursive: true, force: true }) };
  },
  start: (engine) => (engine === 'webkit' ? webKitBrowser() : launch(engine)),
});
