// Accessibility tests of the web edition: axe-core's WCAG 2.0/2.1 A and AA rules in the page's main states,
// a walk with the keyboard alone, what the accessibility tree and the live regions hold, and the layout on
// small and large screens.
//
//   node a11y_test.mjs --build DIR --case NAME [--mode server|file|static] [--engine chromium|firefox]
//     [--shots DIR]
//
// DIR is the web edition's build folder; the page is opened in one of its three ways (lab.mjs).
// Cases: axe, keyboard, tree, reflow. What only Chromium's DevTools protocol offers (the accessibility tree,
// emulated forced colours and touch) is checked in Chromium; in Firefox the same facts are read from the DOM,
// and its dark theme comes from a preference.
import { join } from 'node:path';
import {
  AXE_SOURCE, check, downloaded, equal, HELP_END, keyRow, launch, makeKit, NAME_PROMPT_END, openPage, parseOptions, PATIENCE, ROW, runCase, screen, settled, STATIC_HOST, type, VOLTAGE, waitForEnd, waitForPrompt, waitUntil, X, Y,
} from './lab.mjs';
import { HELP_AGAIN } from '../core/terminal/announcements.js';
import { CSV_HEADER } from '../core/shots.js';

const options = parseOptions();
const engine = options.engine || 'chromium';
const mode = options.mode || 'server';
const chromium = engine === 'chromium';
const hosts = mode === 'static' ? [STATIC_HOST] : [];

const HIT = /^Electron detected at \(x, y\) = \((-?\d+\.\d)cm, (-?\d+\.\d)cm\)$/;
const SUCCESS = 'Experiment ended successfully.';

async function axe(page, state) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE);
  const result = await page.evaluate(async () => {
    const r = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    });
    return {
      violations: r.violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n      `
        + v.nodes.slice(0, 4).map((n) => `${n.target.join(' ')}: ${n.failureSummary.replace(/\n/g, ' ')}`).join('\n      ')),
      passes: r.passes.length,
    };
  });
  console.log(`axe, ${state}: ${result.violations.length} violations`);
  check(result.violations.length === 0, `axe, ${state}:\n  ${result.violations.join('\n  ')}`);
}

async function shoot(page, name, fullPage = false) {
  if (options.shots) await page.screenshot({ path: join(options.shots, `a11y-${name}.png`), fullPage });
}

// Fires one shot by typing into the beamshot terminal; returns the hit line, or the miss.
async function fire(page, v, x, y) {
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  // Keys go where the focus is: the page moves it into the terminal once the prompt is there.
  await page.waitForFunction(() => document.activeElement === document.querySelector('#beamshot-terminal textarea'),
    { timeout: PATIENCE });
  await page.keyboard.type(`${v}\r`, { delay: 5 });
  await waitForPrompt(page, 'beamshot', X);
  await page.keyboard.type(`${x}\r`, { delay: 5 });
  await waitForPrompt(page, 'beamshot', Y);
  await page.keyboard.type(`${y}\r`, { delay: 5 });
  const lines = await waitForPrompt(page, 'beamshot', VOLTAGE);
  return lines[lines.length - 3];
}

// A short springbox run typed into its terminal; resolves when the program waits again.
async function run(page, sequence, name) {
  await waitForPrompt(page, 'springbox', HELP_END);
  await page.keyboard.type(`${sequence} begin\r`, { delay: 5 });
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  await page.keyboard.type(`${name}\r`, { delay: 5 });
  await waitForPrompt(page, 'springbox', HELP_END, PATIENCE);
  await page.waitForFunction((n) => [...document.querySelectorAll('#springbox-files .file-name')]
    .some((e) => e.textContent === n), {}, `${name}.txt`);
}

// The element that has the focus, described by its role, name and id.
function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return {
      tag: e.tagName.toLowerCase(),
      id: e.id,
      role: e.getAttribute('role') || '',
      label: e.getAttribute('aria-label') || e.textContent.trim().slice(0, 60),
    };
  });
}

async function expectFocus(page, want, what) {
  const f = await focused(page);
  equal(f.label, want, `focus ${what} (${f.tag}#${f.id})`);
  // A visible focus indicator: an outline of at least 2 px whose colour stands 3:1 against the page.
  const ring = await page.evaluate(() => {
    let e = document.activeElement;
    if (e.classList.contains('xterm-helper-textarea')) e = e.closest('.terminal');
    const s = getComputedStyle(e);
    const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
    const lum = ([r, g, b]) => [r, g, b].map((v) => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    }).reduce((a, v, i) => a + v * [0.2126, 0.7152, 0.0722][i], 0);
    const a = lum(rgb(s.outlineColor));
    const b = lum(rgb(getComputedStyle(document.body).backgroundColor));
    return { style: s.outlineStyle, width: parseFloat(s.outlineWidth), contrast: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
  });
  check(ring.style !== 'none' && ring.width >= 2 && ring.contrast >= 3, `focus ring ${what}: ${JSON.stringify(ring)}`);
}

// (1) axe-core in every state: just loaded (the briefs opened), after shots, the springbox tab, after a run with its plot shown
// (and the file's text opened), and, from the file on disk, all of it again in the dark theme and (Chromium)
// a shot with forced colours (the colours do not depend on the way the page was opened).
async function axeCase(browser, url) {
  for (const scheme of mode === 'file' ? ['light', 'dark'] : ['light']) {
    let darkBrowser = null;
    let page;
    if (chromium) {
      page = await openPage(browser, url);
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    } else if (scheme === 'dark') {
      // Firefox over WebDriver BiDi cannot emulate media features: a browser of its own set to dark.
      darkBrowser = await launch('firefox', { hosts, dark: true });
      page = await openPage(darkBrowser, url);
    } else {
      page = await openPage(browser, url);
    }
    check(await page.evaluate((s) => matchMedia(`(prefers-color-scheme: ${s})`).matches, scheme), `the ${scheme} theme`);
    await waitForPrompt(page, 'beamshot', VOLTAGE);
    // The briefs open, with their answer fields.
    await page.evaluate(() => { for (const d of document.querySelectorAll('details.about')) d.open = true; });
    await axe(page, `${scheme}, just loaded`);
    // Shots of an earlier page in this browser are kept (the browser's storage): two more are awaited.
    const before = await page.evaluate(() => window.lab.beamshot.log.shots.length);
    await type(page, 'beamshot', '1000 5 3\r1 20 -20\r');
    await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n + 2, {}, before);
    await page.click('#shots-details summary');
    await axe(page, `${scheme}, after shots`);
    await shoot(page, `beamshot-${scheme}`);
    await page.click('[data-tab="springbox"]');
    await waitForPrompt(page, 'springbox', HELP_END);
    await axe(page, `${scheme}, springbox tab`);
    await type(page, 'springbox', '0.2 1 begin\rrun\r');
    await page.waitForSelector('#springbox-figure:not([hidden])');
    await page.click('#springbox-plot-data summary');
    await axe(page, `${scheme}, after a run with its plot`);
    await shoot(page, `springbox-${scheme}`, true);
    check(page.errors.length === 0, `errors in the page: ${page.errors.join('; ')}`);
    await page.close();
    if (darkBrowser) await darkBrowser.close();
  }
  if (!chromium || mode !== 'file') return null;
  // Forced colours (as Windows' high contrast themes), from disk: nothing may vanish; looked at in the
  // screenshot.
  const page = await openPage(browser, url);
  const session = await page.createCDPSession();
  await session.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
  check(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), 'forced colours emulated');
  const before = await page.evaluate(() => window.lab.beamshot.log.shots.length);
  await type(page, 'beamshot', '1000 5 3\r');
  await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n + 1, {}, before);
  await axe(page, 'forced colours, after a shot');
  await shoot(page, 'beamshot-forced-colors');
  return page;
}

// (2) The keyboard alone: fire a shot, leave the terminal with Tab, download the CSV, go to springbox with
// the arrow keys, run it, download its results file, plot it and open its text; every stop has a visible
// focus ring.
async function keyboardCase(browser, url) {
  const page = await openPage(browser, url);
  await page.bringToFront();
  // The focus comes to the terminal when beamshot first waits, with its question as the description.
  await page.waitForFunction(() => document.activeElement === document.querySelector('#beamshot-terminal textarea'));
  await expectFocus(page, 'beamshot terminal', 'when the page opens');
  equal(await page.$eval('#beamshot-waiting', (e) => e.textContent), VOLTAGE, 'the description when the focus arrives');
  const hit = await fire(page, '1000', '5', '3');
  check(HIT.test(hit), `the shot: ${hit}`);
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Download shots (CSV)', 'after Tab from the terminal');
  // Shift+Tab goes back into the terminal, and Tab typed there echoes nothing and reaches the program never.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  await expectFocus(page, 'beamshot terminal', 'after Shift+Tab');
  equal((await screen(page, 'beamshot')).slice(-1)[0], VOLTAGE, 'the prompt untouched by Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  const csv = await downloaded(page, 'shots.csv');
  const m = HIT.exec(hit);
  equal(csv, `${CSV_HEADER}\n1000,5,3,${m[1]},${m[2]}\n`, 'shots.csv downloaded with Enter');
  // The shots table opens with Enter on its summary.
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Remove shots', 'after the CSV');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Shots as a table', 'on the table\'s summary');
  await page.keyboard.press('Enter');
  const cells = await page.$$eval('#shots-table tbody tr > *', (es) => es.map((e) => e.textContent));
  equal(cells.join(','), `1 (newest),1000,5,3,${m[1]},${m[2]}`, 'the shots table');

  // Back to the tabs: Shift+Tab past the terminal, the buttons for Ctrl-C and Ctrl-D and the brief's summary
  // reaches the chosen tab, the only tab in the Tab order.
  for (let i = 0; i < 7; i++) {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  }
  await expectFocus(page, 'beamshot', 'on the chosen tab');
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, 'springbox', 'after the right arrow');
  const tabs = () => page.$$eval('[role="tab"]', (ts) => ts.map((t) => `${t.textContent}:${t.getAttribute('aria-selected')}:${t.tabIndex}:`
    + `${document.getElementById(t.getAttribute('aria-controls')).hidden}`).join(' '));
  equal(await tabs(), 'beamshot:false:-1:true springbox:true:0:false', 'tabs after the right arrow');
  await page.keyboard.press('Home');
  equal(await tabs(), 'beamshot:true:0:false springbox:false:-1:true', 'tabs after Home');
  await page.keyboard.press('ArrowLeft');
  equal(await tabs(), 'beamshot:false:-1:true springbox:true:0:false', 'tabs after the left arrow from the first');
  await page.keyboard.press('End');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'About this experiment: the box with two masses', 'Tab from the springbox tab');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Send Ctrl-D (end of input)', 'Tab from the brief');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Hear the help', 'two more Tabs');
  await waitForPrompt(page, 'springbox', HELP_END);
  // springbox started while the focus was on its tab, then on the buttons: its help is not read over them.
  equal(await page.$$eval('#springbox-said > p', (ps) => ps.length), 0, 'nothing said while the focus is elsewhere');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#springbox-said > p:last-child').textContent.startsWith('Enter "(duration in s)')
    && document.querySelectorAll('#springbox-said > p').length === 1);
  await page.keyboard.press('Tab');
  await expectFocus(page, 'springbox terminal', 'Tab from Hear the help');
  await run(page, '0.2 1', 'keys');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Download keys.txt', 'Tab from the springbox terminal');
  await page.keyboard.press('Enter');
  const file = await downloaded(page, 'keys.txt');
  check(file.startsWith('Varno 2020 - Experiment 2\n') && file.endsWith(`\n\n${SUCCESS}`), `keys.txt: ${file.slice(0, 80)}`);
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Download CSV of keys.txt', 'next to Download');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Plot keys.txt', 'next to Download CSV');
  await page.keyboard.press(' ');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Remove keys.txt', 'after Plot');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'The plotted file\'s text', 'after Remove');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Text of the plotted file', 'on the file\'s text');
  // The text is put in when the details open (their toggle event).
  await page.waitForFunction(() => document.getElementById('springbox-plot-text').textContent !== '');
  equal(await page.$eval('#springbox-plot-text', (e) => e.textContent), file, 'the plotted file\'s text');
  // Ctrl-C by keys, then "Start again" reached by Shift+Tab and pressed with Enter.
  await page.focus('#springbox-terminal textarea');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await waitForEnd(page, 'springbox');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await expectFocus(page, 'Hear the help', 'Shift+Tab from the ended terminal');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  await expectFocus(page, 'Start again', 'Shift+Tab from Hear the help');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.lab.springbox.terminal.running);
  await expectFocus(page, 'springbox terminal', 'after Start again');
  await waitForPrompt(page, 'springbox', HELP_END);
  return page;
}

// The accessibility tree as the browser gives it to a screen reader: nodes with role, name and children.
async function tree(page) {
  return page.accessibility.snapshot({ interestingOnly: false });
}

function findAll(node, test, out = []) {
  if (!node) return out;
  if (test(node)) out.push(node);
  for (const child of node.children || []) findAll(child, test, out);
  return out;
}

const texts = (node) => findAll(node, (n) => n.role === 'StaticText' || n.role === 'text').map((n) => n.name);

// The live region of a terminal: its announcements (one per batch of output), in order.
function announcements(page, program) {
  return page.$$eval(`#${program}-said > p`, (ps) => ps.map((p) => p.textContent));
}

// Waits until the last announcement of the program ends with the text.
async function saidLast(page, program, text) {
  try {
    await waitUntil(page, (p, t) => document.querySelector(`#${p}-said > p:last-child`).textContent.endsWith(t),
      [program, text], { what: `announcement ending "${text}"` });
  } catch (e) {
    throw new Error(`${e.message}; ${program}'s last announcements: ${JSON.stringify((await announcements(page, program)).slice(-3))}`);
  }
}

// How often a text occurs in the announcements.
const count = (said, text) => said.join(' ').split(text).length - 1;

// (3) What a screen reader gets: each terminal named, its rows in the tree (the latest prompt and outcome),
// the prompt and each outcome announced once in its live region and no typed character, springbox's live
// row said once at the end of the run, the status lines in polite live regions, the detector's and the
// plot's text alternatives.
async function treeCase(browser, url) {
  const page = await openPage(browser, url);
  await fire(page, '1000', '5', '3');
  await fire(page, '1', '20', '-20');
  await page.keyboard.type('abc\r', { delay: 5 });
  await waitForPrompt(page, 'beamshot', 'Invalid entry.  Voltage must be between 1 and 10000:');
  // The announcements follow the screen: wait until the prompt shown is the last said.
  await saidLast(page, 'beamshot', 'Invalid entry.  Voltage must be between 1 and 10000:');
  const said = await announcements(page, 'beamshot');
  // (The first prompt comes with the focus, as the terminal's description.)
  equal(count(said, VOLTAGE), 2, `the voltage prompt said once each time (${JSON.stringify(said)})`);
  equal(count(said, X) + count(said, Y), 4, 'x and y prompts said once each per shot');
  equal(count(said, 'Electron detected at (x, y) equals ('), 1, 'the hit said once, "=" as a word');
  equal(count(said, 'Electron not detected...'), 1, 'the miss said once');
  equal(said.slice(-1)[0], 'Invalid entry.  Voltage must be between 1 and 10000:', 'the last announcement');
  check(!said.some((s) => /^(1000|5|3|1|20|-20|abc)$/.test(s) || s.endsWith(': 1000') || s.includes('abc')),
    `typed characters announced: ${JSON.stringify(said)}`);
  // A polite live region without a role or a name, which screen readers would say before each announcement.
  equal(await page.$eval('#beamshot-said', (e) => [e.getAttribute('aria-live'), e.getAttribute('role'), e.getAttribute('aria-label')].join()),
    'polite,,', 'the live region\'s attributes');
  // xterm.js's own accessibility rows and live region are not made (screenReaderMode off), so nothing is said
  // twice and no rows list is rewritten under the screen reader.
  equal(await page.$$eval('.xterm-accessibility, .xterm-accessibility .live-region', (es) => es.length), 0,
    'xterm.js\'s own accessibility elements');

  // The terminal's description is the question waiting, for when the focus comes back to it; while the
  // terminal has the focus it is empty, the live region saying each question.
  equal(await page.$eval('#beamshot-waiting', (e) => e.textContent), '', 'the description while the terminal has the focus');
  await page.evaluate(() => document.activeElement.blur());
  if (chromium) await beamshotTree(page);
  else await beamshotDom(page);
  const cells = await page.$$eval('#shots-table tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent).join('|')));
  equal(cells[1], '2 (newest)|1.0|20.0|-20.0|not detected', 'the second shot\'s row');
  check(/^1\|1000\|5\|3\|-?\d+\.\d\|-?\d+\.\d$/.test(cells[0]), `the first shot's row: ${cells[0]}`);
  await springboxSaid(page);
  await answerKeyHeard(page);
  return page;
}

// The answer key's table heard: short column headings, and the charge said as a person reads it, with the
// power of ten in words, for the value the answer key file holds.
async function answerKeyHeard(page) {
  await makeKit(page, 'Anna Virtanen\n', 'Physics 7b, spring term');
  const headings = await page.$$eval('#kit-table thead th', (ths) => ths.map((th) => `${th.scope}:${th.textContent}`));
  equal(headings.join('|'), ['Student', 'x', 'y', 'Distance', 'Charge', 'Box', 'Upper mass', 'Lower mass', 'Upper k₀', 'Upper k₁',
    'Lower k₀', 'Lower k₁', 'File'].map((h) => `col:${h}`).join('|'), 'the answer key\'s column headings');
  await page.click('#kit-csv');
  const key = keyRow(await downloaded(page, 'answer-key.csv'), 'Anna Virtanen');
  const column = await page.$$eval('#kit-table thead th', (ths) => ths.findIndex((th) => th.textContent === 'Charge'));
  const cell = await page.$eval('#kit-table tbody tr', (tr, i) => ({ shown: tr.cells[i].querySelector('[aria-hidden="true"]').textContent,
    spoken: tr.cells[i].querySelector('.visually-hidden').textContent }), column);
  let name = cell.spoken;
  if (chromium) {
    const cells = findAll(await tree(page), (n) => (n.role === 'cell' || n.role === 'gridcell') && / coulombs$/.test(n.name));
    equal(cells.length, 1, 'one charge cell named in words in the accessibility tree');
    name = cells[0].name;
  }
  const words = name.match(/^minus (\d\.\d+) times 10 to the minus (\d+) coulombs$/);
  check(words && Number(`-${words[1]}e-${words[2]}`) === key.charge_C, `the charge cell's name "${name}" for ${key.charge_C} C`);
  equal(cell.shown, `\u2212${words[1]} × 10\u207B${[...words[2]].map((d) => '⁰¹²³⁴⁵⁶⁷⁸⁹'[d]).join('')} C`, 'the charge as shown');
}

// The terminal's list of lines (its complete lines, the line typed after a prompt with it; a paragraph for
// each batch), in the DOM.
function shownLines(page, program) {
  return page.$$eval(`#${program}-lines > p`, (ps) => ps.flatMap((p) => p.textContent.split('\n')));
}

// The list of lines: the outcome and the miss, the latest line ended (the answer typed after the voltage
// prompt) last, and the prompt waiting kept out until its line ends.
function checkLines(lines, where) {
  check(lines.some((r) => HIT.test(r)), `the outcome line among the terminal's lines (${where}): ${JSON.stringify(lines)}`);
  check(lines.includes('Electron not detected...'), `the miss among the lines (${where})`);
  equal(lines[lines.length - 1], `${VOLTAGE} abc`, `the latest line ended, last in the list (${where})`);
  check(!lines.some((r) => r.startsWith('Invalid entry.')), `the prompt waiting is not in the list yet (${where})`);
}

// Chromium's accessibility tree: the terminal's text box by its name, its list of lines with the latest
// outcome, the live region with its announcements, the detector as a named image and its table.
async function beamshotTree(page) {
  await page.waitForFunction((line) => document.querySelector('#beamshot-lines > p:last-child')?.textContent.split('\n').pop() === line, {},
    `${VOLTAGE} abc`);
  const snapshot = await tree(page);
  const textbox = findAll(snapshot, (n) => n.role === 'textbox' && n.name === 'beamshot terminal');
  equal(textbox.length, 1, 'a text box named "beamshot terminal" in the accessibility tree');
  const list = findAll(snapshot, (n) => n.name === 'beamshot output' && n.role === 'region');
  equal(list.length, 1, 'a region named "beamshot output" in the accessibility tree');
  checkLines(findAll(list[0], (n) => n.role === 'paragraph').flatMap((n) => texts(n).join('').split('\n')), 'the accessibility tree');
  check(texts(snapshot).some((t) => t.includes('Electron not detected...') && t.endsWith(VOLTAGE)), 'the announcements in the tree');
  // (The browser joins the description's blanks.)
  equal(textbox[0].description, 'Invalid entry. Voltage must be between 1 and 10000:', 'the waiting prompt as the text box\'s description');
  const detector = findAll(snapshot, (n) => n.role === 'image' || n.role === 'img').filter((n) => n.name.startsWith('Detector:'));
  equal(detector.length, 1, 'the detector as an image with a name');
  equal(detector[0].name, 'Detector: 2 shots; the newest, 1.0 V aimed at (20.0, -20.0) cm, not detected. The table below lists every shot.',
    'the detector\'s description');
  await page.click('#shots-details summary');
  const table = findAll(await tree(page), (n) => n.role === 'table');
  equal(table.length, 1, 'the shots table in the tree');
}

// The same facts where no accessibility tree can be read (Firefox over WebDriver BiDi): from the DOM that
// the tree is made of.
async function beamshotDom(page) {
  const facts = await page.evaluate(() => {
    const area = document.querySelector('#beamshot-terminal textarea');
    const list = document.getElementById('beamshot-lines');
    const canvas = document.getElementById('detector');
    const description = area.getAttribute('aria-describedby').split(' ').map((id) => document.getElementById(id).textContent);
    return { name: area.getAttribute('aria-label'), description, list: `${list.getAttribute('role')}: ${list.getAttribute('aria-label')}`,
      role: canvas.getAttribute('role'), label: canvas.getAttribute('aria-label') };
  });
  equal(facts.name, 'beamshot terminal', 'the terminal\'s name');
  equal(JSON.stringify(facts.description), JSON.stringify(['Invalid entry.  Voltage must be between 1 and 10000:']), 'the waiting prompt describing the terminal');
  equal(facts.list, 'region: beamshot output', 'the list of lines, a named region');
  checkLines(await shownLines(page, 'beamshot'), 'the DOM');
  equal(`${facts.role}: ${facts.label}`, 'img: Detector: 2 shots; the newest, 1.0 V aimed at (20.0, -20.0) cm, not detected. The table below lists every shot.',
    'the detector\'s text alternative');
}

// springbox: a run of 1 s, announced without its twenty live rows a second; the file and the plot described.
async function springboxSaid(page) {
  // springbox: a run of 1 s, announced without its twenty live rows a second.
  await page.click('[data-tab="springbox"]');
  await waitForPrompt(page, 'springbox', HELP_END);
  await page.keyboard.type('1 1 begin\r', { delay: 5 });
  await waitForPrompt(page, 'springbox', NAME_PROMPT_END);
  await page.keyboard.type('\r', { delay: 5 });
  await waitForPrompt(page, 'springbox', HELP_END, PATIENCE);
  await saidLast(page, 'springbox', HELP_AGAIN);
  const boxSaid = await announcements(page, 'springbox');
  equal(count(boxSaid, ' seconds, force '), 1, `one reading said for the whole run (${JSON.stringify(boxSaid)})`);
  check(/Time 1\.00 seconds, force -?\d+\.\d\d newtons, acceleration plus 1\.00 metres per second squared\. /.test(boxSaid.join(' ')),
    'the reading said is the one at the end, with its names and units');
  equal(count(boxSaid, SUCCESS), 1, 'the closing sentence said');
  equal(count(boxSaid, '| Time (s)'), 0, 'the column header not said');
  check(boxSaid[0].endsWith('endrepeat").') && boxSaid.slice(-1)[0].endsWith(HELP_AGAIN), 'the help said in full, then as before');
  equal(await page.$eval('#springbox-files-status', (e) => `${e.getAttribute('aria-live')}: ${e.textContent}`),
    'polite: Results file results.txt (' + (await page.evaluate(() => window.lab.springbox.files.get('/results.txt').length))
    + ' bytes) is listed under Results files, and plotted.', 'the file announced in a polite live region');
  const summary = await page.$eval('#springbox-plot-summary', (e) => e.textContent);
  check(/^results\.txt: 1 line of experiment sequence; 101 rows from 0\.00 s to 1\.00 s; motor force from -?\d+\.\d\d N to -?\d+\.\d\d N\. Experiment ended successfully\.$/.test(summary),
    `the plot's description: ${summary}`);
  if (chromium) {
    const plot = findAll(await tree(page), (n) => (n.role === 'image' || n.role === 'img') && n.name === 'Plot of results.txt');
    equal(plot.length, 1, 'the plot as an image with a name');
    equal(plot[0].description, summary, 'the plot described by its caption');
  } else {
    equal(await page.$eval('#springbox-plot', (e) => `${e.getAttribute('role')} ${e.getAttribute('aria-label')} ${e.getAttribute('aria-describedby')}`),
      'img Plot of results.txt springbox-plot-summary', 'the plot as an image with a name and a description');
  }
  await type(page, 'springbox', '\x03');
  equal(await waitForEnd(page, 'springbox'), 'springbox was ended with Ctrl-C.', 'springbox ended');
  // A live region without a role: an empty one is not read as an empty status bar.
  equal(await page.$eval('#springbox-status', (e) => `${e.getAttribute('role')} ${e.getAttribute('aria-live')}`), 'null polite', 'the status line is a live region');
}

// (4) Small screens and large: no sideways scroll at 320 px, the terminal's columns fit its width and long
// lines wrap (the live row too, erased right across the wrap), a tap focuses the terminal; at 1280 x 900 the
// detector stays beside the terminal in view; text at 200 % still reflows.
async function reflowCase(browser, url) {
  const page = await openPage(browser, url);
  const noSideways = async (what) => {
    const { scroll, width } = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, width: window.innerWidth }));
    check(scroll <= width, `${what}: the page is ${scroll} px wide in a ${width} px window`);
  };
  const small = (width, height) => page.setViewport(chromium ? { width, height, hasTouch: true, isMobile: true } : { width, height });
  for (const width of [320, 375]) {
    await small(width, 640);
    await settled(page);
    await noSideways(`beamshot at ${width} px`);
    await shoot(page, `beamshot-${width}`);
  }
  await small(320, 640);
  await settled(page);
  const cols = await page.evaluate(() => window.lab.beamshot.terminal.term.cols);
  check(cols >= 20 && cols < 40, `beamshot terminal at 320 px has ${cols} columns`);
  await fire(page, '1000', '5', '3');
  const lines = await screen(page, 'beamshot');
  check(lines.includes('Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)'), 'the long line wrapped and whole');
  // The prompt survived the resizes at it (1500, 375, 320 px) whole, the echo after it.
  equal(lines[0], `${VOLTAGE} 1000`, 'the prompt and the echo after resizing');
  await noSideways('beamshot at 320 px after a shot');
  // Two resizes seen before the first is done (the terminal's box observed twice as it narrows, as a phone
  // turning may give), and a key typed meanwhile: the prompt, wrapped, still whole, the echo after it.
  for (const width of [250, 230]) {
    await page.evaluate((w) => {
      const terminal = window.lab.beamshot.terminal;
      terminal.term.element.parentElement.style.maxWidth = `${w}px`;
      terminal.fit();
      terminal.fit();
      terminal.typed('7');
    }, width);
    await waitUntil(page, () => !window.lab.beamshot.terminal.resizingAtPrompt, [], { what: 'the resize done' });
    // Once everything written so far is on the screen, the line at the cursor.
    const typed = await page.evaluate(() => new Promise((resolve) => {
      const { term } = window.lab.beamshot.terminal;
      term.write('', () => {
        const buffer = term.buffer.active;
        let start = buffer.baseY + buffer.cursorY;
        while (start > 0 && buffer.getLine(start).isWrapped) start--;
        let text = '';
        for (let i = start; i <= buffer.baseY + buffer.cursorY; i++) text += buffer.getLine(i).translateToString(false);
        resolve(text.trimEnd());
      });
    }));
    equal(typed, `${VOLTAGE} 7`, `the prompt and the echo after two resizes at ${width} px`);
    await page.evaluate(() => window.lab.beamshot.terminal.typed('\x7f'));
  }
  await page.evaluate(() => { window.lab.beamshot.terminal.term.element.parentElement.style.maxWidth = ''; });
  // Ctrl-C from a button, for on-screen keyboards without a Ctrl key: the focus goes to "Start again".
  if (chromium) await page.tap('#beamshot-keys button[data-key="\x03"]');
  else await page.click('#beamshot-keys button[data-key="\x03"]');
  equal(await waitForEnd(page, 'beamshot'), 'beamshot was ended with Ctrl-C.', 'Ctrl-C by its button');
  equal(await page.evaluate(() => document.activeElement.id), 'beamshot-again', 'the focus after the program ended');

  // A tap (a click where touch is not emulated) on the springbox terminal focuses it.
  await page.evaluate(() => document.activeElement.blur());
  if (chromium) await page.tap('[data-tab="springbox"]');
  else await page.click('[data-tab="springbox"]');
  await waitForPrompt(page, 'springbox', HELP_END);
  await page.evaluate(() => document.activeElement.blur());
  const box = await (await page.$('#springbox-terminal')).boundingBox();
  if (chromium) await page.touchscreen.tap(box.x + box.width / 2, box.y + 40);
  else await page.mouse.click(box.x + box.width / 2, box.y + 40);
  equal((await page.evaluate(() => document.activeElement.getAttribute('aria-label'))), 'springbox terminal', 'focus after a tap');
  await noSideways('springbox at 320 px');
  await page.keyboard.type('0.3 1 begin\rnarrow\r', { delay: 5 });
  await waitForPrompt(page, 'springbox', HELP_END, PATIENCE);
  const after = await screen(page, 'springbox');
  const last = after.lastIndexOf('| Time (s) | Force (N) | Accel (m/s^2) |');
  check(ROW.test(after[last + 1]) && ROW.exec(after[last + 1])[1] === '0.30' && after[last + 2] === '' && after[last + 3] === SUCCESS,
    `the live row erased and rewritten across the wrap: ${JSON.stringify(after.slice(last, last + 4))}`);
  await page.waitForSelector('#springbox-figure:not([hidden])');
  await noSideways('springbox at 320 px with its file and plot');
  await shoot(page, 'springbox-320', true);
  await small(375, 667);
  await settled(page);
  await noSideways('springbox at 375 px');
  await shoot(page, 'springbox-375', true);

  // 1280 x 900: the detector beside the beamshot terminal, inside the window.
  await page.setViewport({ width: 1280, height: 900 });
  await page.click('[data-tab="beamshot"]');
  await settled(page);
  // The terminal is fitted to its new width once its resize at the prompt is drawn, which can come after the
  // layout has settled (it was once caught one row high): its place beside the detector is waited for.
  const measure = () => {
    const r = (s) => document.querySelector(s).getBoundingClientRect().toJSON();
    return { term: r('#beamshot-terminal'), detector: r('#detector') };
  };
  const beside = (w) => w.detector.left >= w.term.right && w.detector.top < w.term.bottom;
  const where = await waitUntil(page, `() => { const w = (${measure})(); return (${beside})(w) ? w : null; }`, [],
    { what: 'the detector beside the terminal' }).catch(() => page.evaluate(measure));
  check(where.detector.left >= where.term.right && where.detector.top < where.term.bottom
    && where.detector.bottom <= 900 && where.detector.right <= 1280,
  `the detector is not beside the terminal in view: ${JSON.stringify(where)}`);
  await noSideways('1280 px');
  await shoot(page, 'beamshot-1280');

  // Text at 200 % (the page's own text; the terminals follow the browser's zoom) reflows at 640 px.
  await page.setViewport({ width: 640, height: 900 });
  await page.evaluate(() => { document.documentElement.style.fontSize = '200%'; });
  await settled(page);
  await noSideways('text at 200 % in 640 px');
  await page.click('[data-tab="springbox"]');
  await settled(page);
  await noSideways('springbox, text at 200 % in 640 px');
  await shoot(page, 'springbox-text-200', true);
  return page;
}

const CASES = { axe: axeCase, keyboard: keyboardCase, tree: treeCase, reflow: reflowCase };

runCase(options, CASES, { script: 'a11y_test.mjs' });
