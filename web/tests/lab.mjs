// The one harness of the browser tests and the benchmark: the page opened in one of its three ways, the
// engines launched (headless Chromium and Firefox driven by puppeteer-core; WebKit through its WebDriver under
// a virtual X server), typing, waiting for prompts and for what the page shows, catching downloads, and the
// command line and main() of a test script.
import { spawn, spawnSync } from 'node:child_process';
import {
  copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer, { Page, TimeoutError } from 'puppeteer-core';
import { RESULTS_ROW } from '../core/results.js';
import { KEY_COLUMNS } from '../core/kit/variant.js';

const here = dirname(fileURLToPath(import.meta.url));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a test waits for something it expects to see before it fails: long, since what it waits for
// comes sooner or later on a machine busy with other work, and waiting costs nothing once it has come.
export const PATIENCE = 90000;

// How often a wait looks again, in ms. Puppeteer's pages look in the page itself (waitForFunction): asking
// the browser from here every few milliseconds, or looking at every frame, costs both sides processor time
// (Firefox: a fifth of a core while a test waits), which the suite, bound by the machine's cores, pays in
// minutes.
export const POLL = 50;

// Starts web/tools/server.mjs on a free port (with extra options such as --plain); resolves to { url, port, stop }
// once it says where it listens (within PATIENCE).
export function serve(site, ...extra) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [join(here, '..', 'tools', 'server.mjs'), site, '--port', '0', ...extra],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error(`the server did not say where it listens after ${PATIENCE} ms: ${text}`));
    }, PATIENCE);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[0], port: Number(m[1]), stop: () => server.kill() });
      }
    });
    server.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`server ended with ${code}: ${text}`));
    });
  });
}

// The ways of opening the page: the site on the project's server ('server'); the single file copied alone
// into an empty folder and opened from disk ('file'); the single file on a plain static server (no headers
// of its own) reached under a name other than localhost, which makes an insecure origin as on a classroom
// network ('static'). The browser maps that name to 127.0.0.1 (launch's hosts).
export const MODES = ['server', 'file', 'static'];
export const STATIC_HOST = 'lab.example';

// The test-only page of a web edition's build folder: test-page/, holding bench-experiments.html and
// site/index.html built with the page's internals reachable as window.lab (web/tools/bundle.mjs --test-hooks). The
// files handed out lie in the build folder itself and have none of that.
export const testPage = (buildDir) => join(buildDir, 'test-page');

// Makes the page reachable in the given mode, from the folder's site/ and bench-experiments.html (testPage's,
// or the build folder's for the files handed out); resolves to { url, stop }, url being the page's address
// without query or fragment.
export async function servePage(mode, pageDir) {
  if (mode === 'server') {
    const server = await serve(join(pageDir, 'site'));
    return { url: server.url, stop: server.stop };
  }
  const folder = mkdtempSync(join(tmpdir(), 'web-test-page-'));
  copyFileSync(join(pageDir, 'bench-experiments.html'), join(folder, 'bench-experiments.html'));
  const clean = () => rmSync(folder, { recursive: true, force: true });
  if (mode === 'file') return { url: `file://${folder}/bench-experiments.html`, stop: clean };
  const server = await serve(folder, '--plain');
  return { url: `http://${STATIC_HOST}:${server.port}/bench-experiments.html`, stop: () => { server.stop(); clean(); } };
}

// The browser engines the tests run in, each driven by puppeteer-core: Chromium over the DevTools protocol,
// Firefox ESR over WebDriver BiDi.
export const ENGINES = ['chromium', 'firefox'];

// Starts a headless browser of the engine given. Options, the same in every engine:
//   hosts    names that resolve to 127.0.0.1 (an origin other than localhost, as on a LAN or a course host)
//   offline  nothing but 127.0.0.1 can be reached: other names do not resolve and other addresses fail
//   dark     the dark colour scheme (Firefox: a preference; Chromium emulates it per page, see openPage)
// A Firefox profile that Firefox has started with once, made by the first test that needs it and kept for the
// tests after it (one per Firefox build): its first start costs Firefox three seconds of processor time,
// which each test's copy of it saves. Made in a folder of its own and renamed into place, so that tests
// starting together never see half of one.
async function firefoxTemplate(executablePath) {
  const template = join(tmpdir(), `web-test-firefox-template-${process.getuid()}-${Math.round(statSync(executablePath).mtimeMs)}`);
  if (existsSync(join(template, 'prefs.js'))) return template;
  const making = mkdtempSync(`${template}-making-`);
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir: making });
  await browser.close();
  try {
    renameSync(making, template);
  } catch {
    rmSync(making, { recursive: true, force: true }); // another test made it first
  }
  return template;
}

// Both browsers are launched asking for reduced motion, so the terminals' cursors do not blink: a blinking
// cursor redraws its terminal twice a second, which costs an idle page about a sixth of a core and the whole
// suite minutes of processor time. No test looks at the blinking.
export async function launch(engine = 'chromium', { hosts = [], offline = false, dark = false } = {}) {
  let browser;
  let profile = null;
  // The page's downloads are read from window.lab.downloads; the browser saves them into a folder of its own,
  // removed at close, and never asks.
  const downloads = mkdtempSync(join(tmpdir(), 'web-test-downloads-'));
  if (engine === 'firefox') {
    // A copy of a profile Firefox has already started with (firefoxTemplate()), with these preferences; removed
    // at close.
    const prefs = {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      // No downloads panel, which would take the focus from the page.
      'browser.download.alwaysOpenPanel': false,
      'network.dns.disablePrefetch': true,
      'network.prefetch-next': false,
      // Reduced motion (see REDUCED_MOTION).
      'ui.prefersReducedMotion': 1,
    };
    // Over WebDriver BiDi Firefox cannot emulate media features: the scheme is the profile's.
    if (dark) prefs['layout.css.prefers-color-scheme.content-override'] = 0;
    // Firefox resolves these names to the loopback address itself.
    if (hosts.length) prefs['network.dns.localDomains'] = hosts.join(',');
    if (offline) {
      // Everything but 127.0.0.1, localhost and the mapped names goes through a proxy at a closed port, and fails.
      Object.assign(prefs, {
        'network.proxy.type': 1,
        'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': 9,
        'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9,
        'network.proxy.socks_remote_dns': true,
        'network.proxy.no_proxies_on': ['127.0.0.1', 'localhost', ...hosts].join(','),
      });
    }
    const executablePath = process.env.FIREFOX || '/usr/bin/firefox-esr';
    profile = mkdtempSync(join(tmpdir(), 'web-test-firefox-'));
    cpSync(await firefoxTemplate(executablePath), profile, { recursive: true });
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, userDataDir: profile, extraPrefsFirefox: prefs,
    });
  } else if (engine === 'chromium') {
    profile = mkdtempSync(join(tmpdir(), 'web-test-chromium-'));
    // Without the address bar's suggestion popups, which the full browser otherwise builds as pages of its own
    // (chrome://omnibox-popup) for each window, so for each test's browser context: over a third of the
    // processor time of a test in Chromium, for a bar nobody sees in a headless browser.
    const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--force-prefers-reduced-motion',
      '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'];
    const rules = hosts.map((h) => `MAP ${h} 127.0.0.1`);
    if (offline) {
      rules.push('MAP * ~NOTFOUND, EXCLUDE 127.0.0.1');
      args.push('--proxy-server=http://127.0.0.1:9', `--proxy-bypass-list=${['127.0.0.1', ...hosts].join(';')}`);
    }
    if (rules.length) args.push(`--host-resolver-rules=${rules.join(', ')}`);
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args,
      downloadBehavior: { policy: 'allow', downloadPath: downloads },
    });
  } else {
    throw new Error(`unknown browser engine ${engine} (${ENGINES.join(' or ')})`);
  }
  browser.engine = engine;
  browser.dark = dark;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    for (const dir of [profile, downloads]) if (dir) rmSync(dir, { recursive: true, force: true });
  };
  return browser;
}

// A new blank page as the tests use it: waits bounded by PATIENCE, looking again every POLL ms, errors in the
// page collected in page.errors.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.setDefaultTimeout(PATIENCE);
  await page.setViewport({ width: 1500, height: 1100 });
  if (browser.dark && browser.engine === 'chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  // The page's waits look again every POLL ms, not at every frame (see POLL).
  const waitForFunction = page.waitForFunction.bind(page);
  page.waitForFunction = (fn, options = {}, ...args) => waitForFunction(fn, { polling: POLL, ...options }, ...args);
  return page;
}

// The test-only page (testPage) opened at the url, showing the given tab, once its program runs.
export async function openPage(browser, url, hash = '') {
  const page = await newPage(browser);
  await page.goto(`${url}${hash}`);
  await page.waitForFunction((name) => window.lab && window.lab[name].terminal.running,
    {}, hash === '#springbox' ? 'springbox' : 'beamshot');
  return page;
}

// Waits until the function, run in the page with the arguments given (JSON values), returns a true value;
// returns that value (a JSON value). A function that throws (the page still loading) counts as false. Works
// with puppeteer's pages, which look in the page every POLL ms, and with any driver that has
// evaluate(fn, ...args), such as WebKit, asked from here.
export async function waitUntil(page, fn, args = [], { timeout = PATIENCE, what = 'a condition' } = {}) {
  if (page instanceof Page) {
    // The function wrapped in one that turns a throw into null, made as source text, as puppeteer sends a
    // function to the page by its text.
    const guarded = new Function(`return (...args) => { try { return (${fn})(...args); } catch { return null; } }`)();
    try {
      return await (await page.waitForFunction(guarded, { timeout, polling: POLL }, ...args)).jsonValue();
    } catch (e) {
      if (e instanceof TimeoutError) throw new Error(`no ${what} after ${timeout} ms`);
      throw e;
    }
  }
  return poll(() => page.evaluate(fn, ...args), { timeout, what });
}

// Asks probe() (async) every POLL ms until it gives a true value, which it resolves to; a probe that throws
// counts as false. For what only Node can look at (a driver's answer, a file); fails after the timeout.
export async function poll(probe, { timeout = PATIENCE, what = 'a condition' } = {}) {
  const start = Date.now();
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error(`no ${what} after ${timeout} ms`);
    await sleep(POLL);
  }
}

// Waits until the page's layout has settled after a change (window size, text size, another tab): the
// page's width and each terminal's columns and rows the same over two animation frames in a row (the
// terminals fit themselves from a ResizeObserver, which runs before the frame is drawn).
export function settled(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const state = () => JSON.stringify([document.documentElement.scrollWidth, window.innerWidth,
      ...['beamshot', 'springbox'].map((n) => window.lab && window.lab[n] && [window.lab[n].terminal.term.cols, window.lab[n].terminal.term.rows])]);
    let last = state();
    let same = 0;
    const frame = () => requestAnimationFrame(() => {
      const now = state();
      same = now === last ? same + 1 : 0;
      last = now;
      if (same >= 2) resolve();
      else frame();
    });
    frame();
  }));
}

// Does the action (a reload, which a dialog holds up) and waits, within PATIENCE, for the page's next dialog;
// every dialog the page opens is dismissed and its type kept in page.dialogs, which this resolves to.
export function dialogAfter(page, action) {
  if (!page.dialogs) {
    page.dialogs = [];
    page.on('dialog', (dialog) => {
      page.dialogs.push(dialog.type());
      dialog.dismiss();
    });
  }
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no dialog after ${PATIENCE} ms`)), PATIENCE);
    page.once('dialog', () => {
      clearTimeout(timer);
      resolve(page.dialogs);
    });
    action().catch(() => {});
  });
}

// Makes a class kit in the page's "For teachers" section from the roster and key given; waits until its
// result is shown.
export async function makeKit(page, roster, key) {
  await page.evaluate((names, classKey) => {
    document.getElementById('kit-details').open = true;
    document.getElementById('kit-roster').value = names;
    document.getElementById('kit-key').value = classKey;
    document.getElementById('kit-make').click();
  }, roster, key);
  await page.waitForFunction(() => !document.getElementById('kit-result').hidden);
}

// Waits until the page has downloaded a file of this name; returns the last such download's text.
export async function downloaded(page, name) {
  return waitUntil(page, (file) => {
    const found = (window.lab.downloads || []).filter((d) => d.name === file).pop();
    return found ? { text: found.text } : null;
  }, [name], { what: `download of ${name}` }).then((found) => found.text);
}

// Waits until the page has downloaded a file of this name; returns the last such download's bytes (a
// byte-order mark kept, which the text of downloaded() has dropped as UTF-8 readers do).
export async function downloadedBytes(page, name) {
  return waitUntil(page, (file) => {
    const found = (window.lab.downloads || []).filter((d) => d.name === file).pop();
    return found ? { base64: found.base64 } : null;
  }, [name], { what: `download of ${name}` }).then((found) => Buffer.from(found.base64, 'base64'));
}

// In the page: the terminal's text, line by line (lines the terminal wrapped joined again), without trailing
// blanks. A plain function, so that any driver can send it to the page.
export function screenLines(name) {
  const buffer = window.lab[name].terminal.term.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i++) {
    const line = buffer.getLine(i);
    const text = line.translateToString(true);
    if (line.isWrapped && lines.length) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  for (let i = 0; i < lines.length; i++) lines[i] = lines[i].trimEnd();
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// In the page: the terminal's last line of text (wrapped rows joined), without trailing blanks; '' if none.
// Cheap enough to ask for many times a second, however long the terminal's scrollback.
export function lastScreenLine(name) {
  const buffer = window.lab[name].terminal.term.buffer.active;
  let end = buffer.length - 1;
  while (end >= 0) {
    let start = end;
    while (start > 0 && buffer.getLine(start).isWrapped) start--;
    let text = '';
    for (let i = start; i <= end; i++) text += buffer.getLine(i).translateToString(true);
    text = text.trimEnd();
    if (text !== '') return text;
    end = start - 1;
  }
  return '';
}

export function screen(page, program) {
  return page.evaluate(screenLines, program);
}

// Everything the program wrote so far, per stream, as text.
export function transcript(page, program) {
  return page.evaluate((name) => {
    const out = { 1: [], 2: [] };
    for (const piece of window.lab[name].terminal.transcript) out[piece.fd].push(...piece.bytes);
    const text = (bytes) => new TextDecoder().decode(new Uint8Array(bytes));
    return { out: text(out[1]), err: text(out[2]) };
  }, program);
}

// Keys as the user types them, one at a time (delay in ms between keys), or all at once as a paste.
export async function type(page, program, keys, delay = 0) {
  const input = (name, k) => window.lab[name].terminal.term.input(k);
  if (delay > 0) {
    for (const key of keys) {
      await page.evaluate(input, program, key);
      await sleep(delay);
    }
  } else {
    await page.evaluate(input, program, keys);
  }
}

// Waits until the terminal's text ends with the given line (the prompt the program waits at); resolves to the
// screen's lines. Looks at the last line, and at the whole screen only once it shows the prompt: the
// scrollback may be thousands of lines.
export async function waitForPrompt(page, program, text, timeout = PATIENCE) {
  try {
    return await waitUntil(page, promptShown, [program, text], { timeout, what: `prompt "${text}"` });
  } catch (e) {
    const lines = await screen(page, program);
    throw new Error(`${e.message}; the terminal shows:\n${lines.join('\n')}`);
  }
}
// In the page: the screen's lines if the last ends with the text, else null. Made from the source of the two
// functions above, as a function sent to the page takes nothing along from here.
const promptShown = new Function(`return (name, text) => {
  const lastScreenLine = ${lastScreenLine};
  const screenLines = ${screenLines};
  if (!lastScreenLine(name).endsWith(text)) return null;
  const lines = screenLines(name);
  return lines.length && lines[lines.length - 1].endsWith(text) ? lines : null;
}`)();

export async function waitForEnd(page, program, timeout = PATIENCE) {
  await page.waitForFunction((name) => !window.lab[name].terminal.running, { timeout }, program);
  return page.evaluate((name) => document.getElementById(`${name}-status`).textContent, program);
}

// The programs' own texts that the tests wait for or find.
export const VOLTAGE = 'Beam accelerating voltage in V:';
export const X = 'x-coordinate of the electron beam in cm:';
export const Y = 'y-coordinate of the electron beam in cm:';
export const SEPARATOR = '------------------------------------------------';
export const HELP_END = 'You can write multiple instructions on the same line (e.g. "1.5 -0.4 repeat 10 1.5 0.4 endrepeat").';
export const NAME_PROMPT_END = 'are not allowed.';
export const COLUMN_HEADER = '| Time (s) | Force (N) | Accel (m/s^2) |';
// A row of a results file's table (time, force, signed acceleration), as the page itself reads it.
export const ROW = RESULTS_ROW;

// Checks a results file of a run of one step (the acceleration, e.g. '+2.00', for the seconds given, e.g.
// '0.50'): the header naming the step, a row every 0.01 s from 0 with that acceleration, the closing sentence.
export function checkOneStepFile(text, acceleration, seconds) {
  const lines = text.split('\n');
  equal(lines.slice(0, 6).join('\n'), 'Varno 2020 - Experiment 2\n\nExperiment sequence:\n'
    + `  Accelerate the box with a = ${acceleration} m/s^2 for ${seconds} seconds.\n\n${COLUMN_HEADER}`, 'header of the results file');
  const table = lines.slice(6, -2);
  equal(table.length, Math.round(100 * Number(seconds)) + 1, 'rows in the results file');
  table.forEach((row, i) => {
    const m = ROW.exec(row);
    check(m && m[1] === (i / 100).toFixed(2) && m[3] === acceleration, `row ${i} of the results file: ${row}`);
  });
  equal(lines.slice(-2).join('\n'), '\nExperiment ended successfully.', 'end of the results file');
}

// Runs a native program with the arguments on the input, in an empty folder; its status, output, error and
// the files it wrote (as text).
export function runNative(program, args, input) {
  const dir = mkdtempSync(join(tmpdir(), 'web-test-native-'));
  const run = spawnSync(resolve(program), args, { cwd: dir, input, timeout: PATIENCE, maxBuffer: 1 << 26 });
  if (run.error) throw run.error;
  const files = {};
  for (const name of readdirSync(dir)) files[name] = readFileSync(join(dir, name), 'utf8');
  rmSync(dir, { recursive: true, force: true });
  return { status: run.status, out: run.stdout.toString('utf8'), err: run.stderr.toString('utf8'), files };
}

// springbox's force readings: each has Gaussian noise of deviation 0.005 N (springbox/main.cpp, the
// teacher's guide) and is shown to 0.01 N. Two runs' readings of one moment differ by noise of deviation
// sqrt(2) x 0.005 N and by rounding of up to 0.01 N: FORCE_TOLERANCE allows six deviations, which one of
// ten thousand readings passes by chance with a probability of about 2e-5.
export const FORCE_NOISE = 0.005;
export const FORCE_TOLERANCE = 6 * Math.SQRT2 * FORCE_NOISE + 0.01;
// A row of springbox's table, its force reading the second group.
export const FORCE = /(\| +-?\d+\.\d\d \| +)(-?\d+\.\d\d)( \| +[+-]\d+\.\d\d \|)/g;

// Checks a page's output (or results file) against the native program's: byte for byte but for the force
// readings, each within FORCE_TOLERANCE of the native one.
export function sameOutput(page, native, what) {
  const masked = (text) => text.replace(FORCE, '$1F$3');
  equal(masked(page), masked(native), what);
  const forces = (text) => [...text.matchAll(FORCE)].map((m) => Number(m[2]));
  const expected = forces(native);
  forces(page).forEach((f, i) => check(Math.abs(f - expected[i]) <= FORCE_TOLERANCE,
    `${what}: force ${f} N against ${expected[i]} N (within ${FORCE_TOLERANCE.toFixed(3)} N)`));
}

// The student's row of an answer key (CSV): its SI values (the columns of KEY_COLUMNS) as numbers by column.
export function keyRow(csv, name) {
  const [head, ...rows] = csv.trim().split('\r\n');
  const columns = head.split(',');
  const row = rows.find((line) => line.startsWith(`${name},`));
  check(row, `answer key has a row for ${name}`);
  return Object.fromEntries(KEY_COLUMNS.map((c) => [c, Number(row.split(',')[columns.indexOf(c)])]));
}

// The point nearest a set of lines by least squares (the sum of I - u u^T over the lines), each line given by a
// point and its direction: [{ ax, ay, ux, uy }] with (ux, uy) of length 1. Where shots' moves from aim to hit
// meet is where the charge that pushed them sits, seen across the beam. Returns [x, y].
export function nearestPoint(lines) {
  let a11 = 0; let a12 = 0; let a22 = 0; let b1 = 0; let b2 = 0;
  for (const { ax, ay, ux, uy } of lines) {
    const p11 = 1 - ux * ux; const p12 = -ux * uy; const p22 = 1 - uy * uy;
    a11 += p11; a12 += p12; a22 += p22;
    b1 += p11 * ax + p12 * ay; b2 += p12 * ax + p22 * ay;
  }
  const det = a11 * a22 - a12 * a12;
  return [(b1 * a22 - b2 * a12) / det, (a11 * b2 - a12 * b1) / det];
}

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

export function equal(actual, expected, what) {
  if (actual !== expected) {
    // Long texts are shown from a little before their first difference.
    let from = 0;
    if (typeof actual === 'string' && typeof expected === 'string') {
      while (from < actual.length && actual[from] === expected[from]) from++;
      from = Math.max(0, from - 60);
    }
    const show = (v) => (typeof v === 'string' ? (from ? '...' : '') + JSON.stringify(v.slice(from, from + 240)) : JSON.stringify(v));
    throw new Error(`${what}:\n  expected ${show(expected)}\n  actual   ${show(actual)}`);
  }
}

// WebKit: Debian's WebKitWebDriver starts MiniBrowser (WebKitGTK) under a virtual X server (xvfb-run) and is
// spoken to in W3C WebDriver over HTTP, with Node's own fetch. A WebKit object has evaluate(fn, ...args) as
// puppeteer's pages have, so screen, transcript, waitForPrompt, waitUntil and downloaded work with it.
export const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser']
  .find((path) => existsSync(path));

// A port nobody listens on just now.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Key codes of WebDriver's actions for the keys the tests press.
export const KEY = { enter: '\uE007', backspace: '\uE003', control: '\uE009' };

export class WebKit {
  // Starts the driver under its own virtual X server; throws if it does not answer within the time given.
  static async start({ driver = process.env.WEBKITDRIVER || 'WebKitWebDriver', timeout = PATIENCE } = {}) {
    const port = await freePort();
    // A home folder of its own, removed at close: the browser's data and its downloads go there.
    const home = mkdtempSync(join(tmpdir(), 'web-test-webkit-'));
    // A process group of its own, so that the X server, the driver and the browser all end together.
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1200x24', driver, `--port=${port}`],
      { detached: true, stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, HOME: home } });
    let log = '';
    child.stderr.on('data', (chunk) => { log = (log + chunk).slice(-4000); });
    let exited = null;
    child.on('exit', (code, signal) => { exited = signal || code; });
    child.on('error', (e) => { exited = e.message; });
    const webkit = new WebKit(`http://127.0.0.1:${port}`, child, home);
    // Ready, or ended: a driver not listening yet is asked again.
    const answer = await poll(async () => (exited !== null ? { exited } : (await webkit.request('GET', '/status')).ready && {}),
      { timeout, what: `answer of ${driver}` }).catch((e) => ({ failed: e.message }));
    if (answer.exited !== undefined) throw new Error(`${driver} under xvfb-run ended (${answer.exited}) before it answered: ${log.trim()}`);
    if (answer.failed) {
      webkit.kill();
      throw new Error(`${answer.failed}: ${log.trim()}`);
    }
    return webkit;
  }

  constructor(base, child, home) {
    this.base = base;
    this.child = child;
    this.home = home;
    this.session = null;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const { error, message } = reply.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${error}: ${message}`);
    }
    return reply.value;
  }

  // A command of the session.
  command(method, path, body) {
    return this.request(method, `/session/${this.session}${path}`, body);
  }

  // Opens MiniBrowser. proxy: host:port of an HTTP proxy that every http request goes through.
  async open({ proxy = null } = {}) {
    const capabilities = {
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      timeouts: { script: PATIENCE, pageLoad: PATIENCE, implicit: 0 },
    };
    if (proxy) capabilities.proxy = { proxyType: 'manual', httpProxy: proxy };
    const { sessionId, capabilities: got } = await this.request('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    this.session = sessionId;
    this.version = `${got.browserName} ${got.browserVersion}`;
    await this.command('POST', '/window/rect', { width: 1500, height: 1100 }).catch(() => {});
  }

  goto(url) {
    return this.command('POST', '/url', { url });
  }

  // Runs a function in the page with the arguments given (JSON values) and returns its result.
  evaluate(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }

  // Waits until the function returns a true value in the page; returns that value.
  waitFor(fn, args = [], timeout = PATIENCE, what = 'a condition') {
    return waitUntil(this, fn, args, { timeout, what });
  }

  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  async click(selector) {
    await this.command('POST', `/element/${await this.element(selector)}/click`, {});
  }

  // Real key presses into whatever has the focus, one key at a time; control: with Control held down.
  async keys(text, { control = false } = {}) {
    const actions = [];
    if (control) actions.push({ type: 'keyDown', value: KEY.control });
    for (const key of text) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    if (control) actions.push({ type: 'keyUp', value: KEY.control });
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  // Closes the browser and ends the driver and its X server.
  async close() {
    if (this.session) {
      await Promise.race([this.command('DELETE', '').catch(() => {}), sleep(5000)]);
      this.session = null;
    }
    this.kill();
  }

  kill() {
    try {
      process.kill(-this.child.pid, 'SIGTERM');
    } catch {
      // already gone
    }
    // The browser may still be writing there as it ends: the removal tries again for a moment.
    rmSync(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// Starts WebKit and opens MiniBrowser (proxy: host:port of an HTTP proxy for every http request); throws Skip
// when this machine's driver cannot start a browser at all.
export async function startWebKit({ proxy = null } = {}) {
  let webkit;
  try {
    if (!MINIBROWSER) throw new Error('MiniBrowser of WebKitGTK not found');
    webkit = await WebKit.start();
    await webkit.open({ proxy });
    return webkit;
  } catch (e) {
    if (webkit) webkit.kill();
    throw new Skip(`the WebKit driver cannot start a browser: ${e.message}`);
  }
}

// The command line of a test script: --name value options (the scripts' options, each a text).
const OPTIONS = ['build', 'case', 'engine', 'mode', 'shots', 'beamshot', 'springbox', 'beamshot-kit', 'springbox-kit'];
export function parseOptions(args = process.argv.slice(2)) {
  return parseArgs({ args, options: Object.fromEntries(OPTIONS.map((name) => [name, { type: 'string' }])) }).values;
}

// axe-core's script from the project's own node_modules, evaluated in a page by the tests that run its
// accessibility checks (never fetched from elsewhere).
export const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// A test that cannot run on this machine (CTest's SKIP_RETURN_CODE).
export const SKIPPED = 77;
export class Skip extends Error {}

// A case's serve() for tests whose pages open from disk: no address, a temporary folder of the case's own for
// the files it makes (named prefix and random letters), removed when the case ends.
export const inTemporaryFolder = (prefix) => () => {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  return { url: null, dir, stop: () => rmSync(dir, { recursive: true, force: true }) };
};

// main() of a test script: checks the command line (--build DIR --case NAME[,NAME...] [--engine E]
// [--mode M] [--shots DIR] and the script's required options; screenshots go to DIR/ENGINE/MODE,
// options.shots), starts the engine once (start(engine, mode, served, names); may throw Skip) and runs each
// case named in turn: the page made reachable in the mode for that case alone (serve), the case run as
// case(browser, url, served) and failed on errors in the page it returns. In Chromium and Firefox each case
// gets a browser context of its own (storage, cache and pages of its own, as a fresh browser has): one start
// for several cases saves the processor time of starting the browser again (Firefox: five seconds). Exits 0
// (all passed), 1 (any failed), 2 (usage) or 77 (skipped).
export async function runCase(options, cases, {
  script, engines = ENGINES, modes = MODES, defaultMode = 'server', required = [], usage = '',
  serve = (mode) => servePage(mode, testPage(options.build)),
  start = (engine, mode) => launch(engine, { hosts: mode === 'static' ? [STATIC_HOST] : [] }),
} = {}) {
  const names = (options.case || '').split(',');
  const engine = options.engine || engines[0];
  const mode = options.mode || defaultMode;
  if (!names.every((n) => cases[n]) || !options.build || !engines.includes(engine) || !modes.includes(mode)
    || required.some((option) => !options[option])) {
    console.error(`usage: node ${script} --build DIR --case ${Object.keys(cases).join('|')}[,...] [--engine ${engines.join('|')}] `
      + `[--mode ${modes.join('|')}]${usage} [--shots DIR]`);
    process.exit(2);
  }
  if (options.shots) {
    options.shots = join(options.shots, engine, mode);
    mkdirSync(options.shots, { recursive: true });
  }
  // The first case's page is made reachable before the engine starts, which may need its address.
  let served = await serve(mode);
  let browser;
  try {
    browser = await start(engine, mode, served, names);
  } catch (e) {
    served.stop();
    if (!(e instanceof Skip)) throw e;
    console.log(`${names.join(', ')} (${engine}, ${mode}): skipped, ${e.message}`);
    process.exit(SKIPPED);
  }
  let failed = 0;
  for (const [i, name] of names.entries()) {
    if (i > 0) served = await serve(mode);
    // openPage takes the context as it takes the browser.
    const context = browser.createBrowserContext
      ? Object.assign(await browser.createBrowserContext(), { engine: browser.engine, dark: browser.dark }) : browser;
    try {
      const page = await cases[name](context, served.url, served);
      if (page && page.errors && page.errors.length) throw new Error(`errors in the page: ${page.errors.join('; ')}`);
      console.log(`${name} (${engine}, ${mode}): passed`);
    } catch (e) {
      failed++;
      console.error(`${name} (${engine}, ${mode}): FAILED\n${e.stack || e}`);
    } finally {
      if (context !== browser) await context.close().catch(() => {});
      served.stop();
    }
  }
  await browser.close();
  if (names.length > 1) console.log(`${names.length - failed} of ${names.length} cases passed`);
  process.exit(failed ? 1 : 0);
}
