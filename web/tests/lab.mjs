// What the browser tests and the benchmark share: the page opened in one of its three ways, headless
// Chromium or Firefox driven by puppeteer-core, and helpers that read the page's terminals.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts web/server.mjs on a free port (with extra options such as --plain); resolves to { url, stop }.
export function serve(site, ...extra) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [join(here, '..', 'server.mjs'), site, '--port', '0', ...extra],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve({ url: m[0], port: Number(m[1]), stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`server ended with ${code}: ${text}`)));
  });
}

// The ways of opening the page: the site on the project's server ('server'); the single file copied alone
// into an empty folder and opened from disk ('file'); the single file on a plain static server (no headers
// of its own) reached under a name other than localhost, which makes an insecure origin as on a classroom
// network ('static'). The browser maps that name to 127.0.0.1 (launch's hosts).
export const MODES = ['server', 'file', 'static'];
export const STATIC_HOST = 'lab.example';

// Makes the page reachable in the given mode, from the build folder's site/ and bench-experiments.html;
// resolves to { url, stop }, url being the page's address without query or fragment.
export async function servePage(mode, buildDir) {
  if (mode === 'server') {
    const server = await serve(join(buildDir, 'site'));
    return { url: server.url, stop: server.stop };
  }
  const folder = mkdtempSync(join(tmpdir(), 'web-test-page-'));
  copyFileSync(join(buildDir, 'bench-experiments.html'), join(folder, 'bench-experiments.html'));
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
export async function launch(engine = 'chromium', { hosts = [], offline = false } = {}) {
  let browser;
  let profile = null;
  // The page's downloads are read from window.lab.downloads; the browser saves them into a folder of its own,
  // removed at close, and never asks.
  const downloads = mkdtempSync(join(tmpdir(), 'web-test-downloads-'));
  if (engine === 'firefox') {
    // puppeteer makes a fresh profile with these preferences and removes it at close.
    const prefs = {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      // No downloads panel, which would take the focus from the page.
      'browser.download.alwaysOpenPanel': false,
      'network.dns.disablePrefetch': true,
      'network.prefetch-next': false,
    };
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
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: prefs,
    });
  } else if (engine === 'chromium') {
    profile = mkdtempSync(join(tmpdir(), 'web-test-chromium-'));
    const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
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
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    for (const dir of [profile, downloads]) if (dir) rmSync(dir, { recursive: true, force: true });
  };
  return browser;
}

// A new page in test mode (?test) showing the given tab; errors in the page fail the test.
export async function openPage(browser, url, hash = '') {
  const page = await browser.newPage();
  await page.setViewport({ width: 1500, height: 1100 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(`${url}?test${hash}`);
  await page.waitForFunction((name) => window.lab && window.lab[name].terminal.running,
    {}, hash === '#springbox' ? 'springbox' : 'beamshot');
  return page;
}

// Waits until the page has downloaded a file of this name; returns the last such download's text.
export async function downloaded(page, name) {
  const found = await page.waitForFunction((file) => window.lab.downloads.filter((d) => d.name === file).pop(),
    { timeout: 10000 }, name);
  return (await found.jsonValue()).text;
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

// Waits until the terminal's text ends with the given line (the prompt the program waits at).
export async function waitForPrompt(page, program, text, timeout = 10000) {
  const start = Date.now();
  for (;;) {
    const lines = await screen(page, program);
    if (lines.length && lines[lines.length - 1].endsWith(text)) return lines;
    if (Date.now() - start > timeout) {
      throw new Error(`no prompt "${text}" after ${timeout} ms; the terminal shows:\n${lines.join('\n')}`);
    }
    await sleep(30);
  }
}

export async function waitForEnd(page, program, timeout = 10000) {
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
export const ROW = /^\| +(-?\d+\.\d\d) \| +(-?\d+\.\d\d) \| +([+-]\d+\.\d\d) \|$/;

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
