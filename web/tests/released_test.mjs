// Browser tests of the files handed out, in headless Chromium or Firefox, from disk: the lab file as built
// (bench-experiments.html, not the test-only page), a student's file made by the class-kit command and one
// saved from the lab file's "For teachers" section. Each is opened with the queries and the fragment a
// curious student might try, and a shot is fired as a user fires it; then no global that a blank page lacks
// holds the student's values, and there is no global lab.
//
//   node released_test.mjs --build DIR --case lab_file|command_file|page_file[,...] [--engine chromium|firefox]
//
// DIR is the web edition's build folder (bench-experiments.html).
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { check, equal, inTemporaryFolder, keyRow, launch, makeKit, newPage, parseOptions, runCase } from './lab.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const options = parseOptions();

const KEY = 'Physics 7b, spring term 2026';
const ROSTER = 'Anna Virtanen\nZoë Ðorđević\n';
// The kit code of the kits made here: the same values each run.
const CODE = '7k2m-q9xd-4hwn-b3tc';
const STUDENT = 'Zoë Ðorđević';
const STUDENT_FILE = 'Zoë-Ðorđević.html';
// What a student might add to the file's address to reach the page's internals, all in one address: a page
// that read any of them would show it there (one opening per file, which saves the suite nine page loads).
const TRIES = ['?test&debug&lab=1#lab'];

// A student's values as the text that would give them away: each value of the answer key's row with three
// significant digits or more (shorter ones, such as 2, stand in too many places to tell anything).
const valueTexts = (csv, name) => Object.values(keyRow(csv, name)).map(String)
  .filter((text) => text.replace(/^[-0.]+|\./g, '').length >= 3);

// In the page: the window's own properties that the blank page's (names) lacks, and those of them that hold
// any of the texts, in their JSON or, for a global that cannot be serialized (a cycle), in the JSON of any of
// its own properties.
function globalsHolding(blankNames, texts) {
  const blank = new Set(blankNames);
  const fresh = Object.getOwnPropertyNames(window).filter((name) => !blank.has(name));
  const json = (value) => {
    try {
      return JSON.stringify(value) || '';
    } catch {
      return null;
    }
  };
  const holding = fresh.filter((name) => {
    const value = window[name];
    let text = json(value);
    if (text === null) text = Object.keys(value).map((key) => json(value[key]) || '').join('\n');
    return texts.some((t) => text.includes(t));
  });
  return { fresh, holding, lab: 'lab' in window };
}

// Opens the file with each of TRIES; in each a shot typed into beamshot's terminal reaches the detector's
// count; then no new global holds the texts and there is no lab.
async function noWayIn(browser, file, texts) {
  const blankFile = join(dirname(file), 'blank.html');
  writeFileSync(blankFile, '<!doctype html><title>blank</title>');
  const blank = await newPage(browser);
  await blank.goto(`file://${blankFile}`);
  const blankNames = await blank.evaluate(() => Object.getOwnPropertyNames(window));
  await blank.close();
  for (const tried of TRIES) {
    const page = await newPage(browser);
    await page.goto(`file://${file}${tried}`);
    // The terminal takes the focus once beamshot waits for its first input.
    await page.waitForFunction(() => document.activeElement && document.activeElement.closest('#beamshot-terminal'));
    const count = () => parseInt(document.getElementById('beamshot-count').textContent, 10);
    const before = await page.evaluate(count);
    await page.keyboard.type('1000 5 3\r');
    await page.waitForFunction(`(${count})() > ${before}`);
    const found = await page.evaluate(globalsHolding, blankNames, texts);
    console.log(`${tried}: the page's own globals: ${found.fresh.join(' ') || 'none'}`);
    check(!found.lab && found.holding.length === 0,
      `${tried}: a global lab: ${found.lab}; globals holding any of ${texts.join(' ')}: ${found.holding.join(' ')}`);
    equal(page.errors.join('; '), '', `${tried}: errors in the page`);
    await page.close();
  }
}

// The lab file handed out, copied into a folder of its own; its path.
function labFile(dir) {
  const file = join(dir, 'bench-experiments.html');
  writeFileSync(file, readFileSync(join(options.build, 'bench-experiments.html')));
  return file;
}

async function labFileCase(browser, url, { dir }) {
  // No student: the texts are the lab file's own prompts, which a kept transcript would hold.
  await noWayIn(browser, labFile(dir), ['Beam accelerating voltage']);
}

// A student's file made by the class-kit command from the lab file handed out.
async function commandFile(browser, url, { dir }) {
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  const out = join(dir, 'kit');
  const run = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_kit.mjs'), '--key', KEY, '--kit-code', CODE, '--lab', labFile(dir),
    join(dir, 'roster.txt'), out], { encoding: 'utf8' });
  equal(run.status, 0, `class-kit: ${run.stderr}`);
  await noWayIn(browser, join(out, STUDENT_FILE), valueTexts(readFileSync(join(out, 'answer-key.csv'), 'utf8'), STUDENT));
}

// A student's file saved from the "For teachers" section of the lab file handed out. The page's saves are
// read as the page makes them (its Blob handed to a link's click), by a script run before the page's own.
async function pageFile(browser, url, { dir }) {
  const page = await newPage(browser);
  await page.evaluateOnNewDocument(() => {
    const blobs = new Map();
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const made = create(blob);
      blobs.set(made, blob);
      return made;
    };
    window.savedFiles = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function saving() {
      const blob = blobs.get(this.href);
      if (this.download && blob) blob.text().then((text) => window.savedFiles.push({ name: this.download, text }));
      return click.call(this);
    };
  });
  await page.goto(`file://${labFile(dir)}`);
  await page.evaluate((code) => { document.getElementById('kit-code').value = code; }, CODE);
  await makeKit(page, ROSTER, KEY);
  await page.click('#kit-csv');
  const rows = await page.$$('#kit-table tbody tr button');
  await rows[1].click();
  const saved = async (name) => (await page.waitForFunction((n) => window.savedFiles.find((f) => f.name === n), {}, name)).jsonValue();
  const csv = (await saved('answer-key.csv')).text;
  const file = join(dir, 'from-page', STUDENT_FILE);
  mkdirSync(dirname(file));
  writeFileSync(file, (await saved(STUDENT_FILE)).text);
  await page.close();
  await noWayIn(browser, file, valueTexts(csv, STUDENT));
}

// Each case gets a folder of its own for the files it makes, opened from disk.
runCase(options, { lab_file: labFileCase, command_file: commandFile, page_file: pageFile }, {
  script: 'released_test.mjs',
  modes: ['file'],
  defaultMode: 'file',
  serve: inTemporaryFolder('released-test-'),
  start: (engine) => launch(engine),
});
