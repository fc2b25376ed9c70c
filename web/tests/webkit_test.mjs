// Browser tests of the web edition in WebKit: Debian's WebKitWebDriver starts MiniBrowser (WebKitGTK) under
// a virtual X server (xvfb-run) and is spoken to in W3C WebDriver over HTTP, with Node's own fetch. In each
// way of opening the page, a beamshot shot is typed key by key and a short springbox run writes a results
// file, both checked by the downloads' content; Ctrl-D then ends beamshot, Ctrl-C springbox.
//
//   node webkit_test.mjs --build DIR --mode server|file|static [--shots DIR]
//
// DIR is the web edition's build folder; the modes are lab.mjs's. For the static host, MiniBrowser is given
// the plain server itself as its HTTP proxy, so the name resolves nowhere and nothing leaves 127.0.0.1.
// Exits with 77 (skipped) if the driver cannot start a browser at all. kit_test.mjs imports its WebKit driver.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  COLUMN_HEADER, HELP_END, MODES, NAME_PROMPT_END, SEPARATOR, STATIC_HOST, VOLTAGE, X, Y, check, checkOneStepFile,
  equal, screenLines, servePage, sleep,
} from './lab.mjs';

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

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
const KEY = { enter: '\uE007', backspace: '\uE003', control: '\uE009' };

export class WebKit {
  // Starts the driver under its own virtual X server; throws if it does not answer within the time given.
  static async start({ driver = process.env.WEBKITDRIVER || 'WebKitWebDriver', timeout = 20000 } = {}) {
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
    const start = Date.now();
    for (;;) {
      if (exited !== null) throw new Error(`${driver} under xvfb-run ended (${exited}) before it answered: ${log.trim()}`);
      try {
        if ((await webkit.request('GET', '/status')).ready) break;
      } catch {
        // not listening yet
      }
      if (Date.now() - start > timeout) {
        webkit.kill();
        throw new Error(`${driver} did not answer within ${timeout} ms: ${log.trim()}`);
      }
      await sleep(100);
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
      timeouts: { script: 30000, pageLoad: 60000, implicit: 0 },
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
  async waitFor(fn, args = [], timeout = 10000, what = 'a condition') {
    const start = Date.now();
    for (;;) {
      const value = await this.evaluate(fn, ...args).catch(() => null);
      if (value) return value;
      if (Date.now() - start > timeout) throw new Error(`no ${what} after ${timeout} ms`);
      await sleep(50);
    }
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
    rmSync(this.home, { recursive: true, force: true });
  }
}


async function waitForPrompt(webkit, program, text, timeout = 15000) {
  const start = Date.now();
  for (;;) {
    const lines = await webkit.evaluate(screenLines, program);
    if (lines.length && lines[lines.length - 1].endsWith(text)) return lines;
    if (Date.now() - start > timeout) {
      throw new Error(`no prompt "${text}" after ${timeout} ms; the terminal shows:\n${lines.join('\n')}`);
    }
    await sleep(50);
  }
}

// Keys typed into a program's terminal: its input gets the focus, then the keys are pressed one by one.
async function typeInto(webkit, program, keys, options = {}) {
  await webkit.evaluate((name) => document.querySelector(`#${name}-terminal textarea`).focus(), program);
  await webkit.keys(keys, options);
}

// Waits until the program has ended; returns the tab's status line.
async function ended(webkit, program) {
  return webkit.waitFor((name) => !window.lab[name].terminal.running && document.getElementById(`${name}-status`).textContent,
    [program], 10000, `end of ${program}`);
}

// The text of a file the page handed to the user as a download.
async function downloaded(webkit, name) {
  return webkit.waitFor((file) => {
    const found = (window.lab.downloads || []).find((d) => d.name === file);
    return found ? found.text : null;
  }, [name], 10000, `download of ${name}`);
}

async function beamshotShot(webkit, mode) {
  // The page is where it should be: from disk, or on the plain host under its own name, an insecure origin.
  const at = await webkit.evaluate(() => ({ protocol: location.protocol, host: location.hostname, secure: window.isSecureContext }));
  if (mode === 'file') equal(at.protocol, 'file:', 'the page\'s protocol');
  if (mode === 'static') check(at.host === STATIC_HOST && !at.secure, `the page at ${JSON.stringify(at)}, not an insecure ${STATIC_HOST}`);
  await webkit.waitFor(() => window.lab && window.lab.beamshot.terminal.running, [], 20000, 'running beamshot');
  await waitForPrompt(webkit, 'beamshot', VOLTAGE);
  // A slip corrected with Backspace: the program gets 1000.
  await typeInto(webkit, 'beamshot', `10009${KEY.backspace}${KEY.enter}`);
  await waitForPrompt(webkit, 'beamshot', X);
  await typeInto(webkit, 'beamshot', `5${KEY.enter}`);
  await waitForPrompt(webkit, 'beamshot', Y);
  await typeInto(webkit, 'beamshot', `3${KEY.enter}`);
  const lines = await waitForPrompt(webkit, 'beamshot', VOLTAGE);
  equal(lines.slice(0, 4).join('\n'), [`${VOLTAGE} 1000`, `${X} 5`, `${Y} 3`,
    'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)'].join('\n'), 'the typed shot');
  const hit = /^Electron detected at \(x, y\) = \((-?\d+\.\d)cm, (-?\d+\.\d)cm\)$/.exec(lines[4]);
  check(hit || lines[4] === 'Electron not detected...', `no detection line: ${lines[4]}`);
  equal(lines.slice(5).join('\n'), `${SEPARATOR}\n${VOLTAGE}`, 'after the shot');
  equal(await webkit.evaluate(() => window.lab.beamshot.log.shots.length), 1, 'shots on the detector');
  await webkit.click('#beamshot-csv');
  const csv = await downloaded(webkit, 'shots.csv');
  equal(csv, `voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,${hit ? `${hit[1]},${hit[2]}` : ','}\n`, 'shots.csv');
  // Ctrl-D on the empty line is the end of input: the program ends as at the end of a file.
  await typeInto(webkit, 'beamshot', 'd', { control: true });
  equal(await ended(webkit, 'beamshot'), 'beamshot has ended (exit status 0).', 'status after Ctrl-D');
}

async function springboxRun(webkit) {
  await webkit.click('[data-tab="springbox"]');
  await webkit.waitFor(() => window.lab.springbox.terminal.running, [], 20000, 'running springbox');
  await waitForPrompt(webkit, 'springbox', HELP_END);
  await typeInto(webkit, 'springbox', `0.2 1${KEY.enter}`);
  await waitForPrompt(webkit, 'springbox', HELP_END);
  await typeInto(webkit, 'springbox', `begin${KEY.enter}`);
  await waitForPrompt(webkit, 'springbox', NAME_PROMPT_END);
  await typeInto(webkit, 'springbox', `run${KEY.enter}`);
  const lines = await waitForPrompt(webkit, 'springbox', HELP_END);
  // Each typed line echoed after its prompt; the run's last row, and its end.
  const prompts = lines.flatMap((l, i) => (l === HELP_END ? [i] : []));
  equal(lines[prompts[0] + 1], '0.2 1', 'echo of the step');
  equal(lines[prompts[1] + 1], 'begin', 'echo of begin');
  equal(lines[lines.findIndex((l) => l.endsWith(NAME_PROMPT_END)) + 1], 'run', 'echo of the name');
  const header = lines.indexOf(COLUMN_HEADER);
  check(header > 0 && /^\| +0\.20 \|/.test(lines[header + 1]) && lines[header + 3] === 'Experiment ended successfully.',
    `the run did not end well:\n${lines.join('\n')}`);
  await webkit.waitFor(() => [...document.querySelectorAll('#springbox-files .file-name')].some((e) => e.textContent === 'run.txt'),
    [], 10000, 'run.txt in the list of results files');
  await webkit.click('#springbox-files li button');
  checkOneStepFile(await downloaded(webkit, 'run.txt'), '+1.00', '0.20');
  // Ctrl-C ends the program at once.
  await typeInto(webkit, 'springbox', 'c', { control: true });
  equal(await ended(webkit, 'springbox'), 'springbox was ended with Ctrl-C.', 'status after Ctrl-C');
}

async function main() {
  const mode = options.mode;
  if (!options.build || !MODES.includes(mode)) {
    console.error(`usage: node webkit_test.mjs --build DIR --mode ${MODES.join('|')} [--shots DIR]`);
    process.exit(2);
  }
  const started = Date.now();
  const where = await servePage(mode, options.build);
  if (mode === 'static') where.proxy = `127.0.0.1:${new URL(where.url).port}`;
  let webkit;
  try {
    if (!MINIBROWSER) throw new Error('MiniBrowser of WebKitGTK not found');
    webkit = await WebKit.start();
    await webkit.open({ proxy: where.proxy });
  } catch (e) {
    console.log(`webkit ${mode}: skipped, the WebKit driver cannot start a browser: ${e.message}`);
    if (webkit) webkit.kill();
    where.stop();
    process.exit(77);
  }
  let failed = false;
  try {
    const opened = Date.now();
    await webkit.goto(`${where.url}?test`);
    const t0 = Date.now();
    await beamshotShot(webkit, mode);
    const t1 = Date.now();
    await springboxRun(webkit);
    console.log(`webkit ${mode} (${webkit.version}): passed; browser open in ${opened - started} ms, page loaded in `
      + `${t0 - opened} ms, the shot in ${t1 - t0} ms, the run in ${Date.now() - t1} ms`);
  } catch (e) {
    failed = true;
    // What the page shows and has, to tell why.
    const state = await webkit.evaluate(() => ({
      url: location.href,
      isolated: window.crossOriginIsolated,
      sharedArrayBuffer: typeof SharedArrayBuffer,
      shown: [...document.querySelectorAll('.status, .note')].filter((e) => !e.hidden && e.textContent.trim())
        .map((e) => e.textContent.trim().replace(/\s+/g, ' ')),
    })).catch((why) => why.message);
    console.error(`webkit ${mode}: FAILED\n${e.stack || e}\nthe page: ${JSON.stringify(state)}`);
  } finally {
    if (options.shots) {
      mkdirSync(join(options.shots, 'webkit'), { recursive: true });
      await webkit.screenshot().then((png) => writeFileSync(join(options.shots, 'webkit', `${mode}.png`), png)).catch(() => {});
    }
    await webkit.close();
    where.stop();
  }
  process.exit(failed ? 1 : 0);
}

// Run as a program, not when another test imports WebKit from here.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
