// A real screen reader listens to the page: Orca under a virtual X server, speaking through
// speech-dispatcher into a log, while Firefox ESR or Chromium shows the single file from disk and xdotool types
// on the keyboard. The test asserts on what Orca said, down to a results file walked row by row under its plot.
//
//   node web/tests/screen_reader_test.mjs --build BUILD_DIR --engine firefox|chromium [--record FILE] [--keep]
//
// --record writes what Orca said to FILE; --keep keeps the speech log and Orca's debug log (--debug-file).
//
// Everything runs in a private D-Bus session (dbus-run-session), which starts the accessibility bus by itself,
// with HOME and the XDG folders in a temporary folder. speech-dispatcher has a single output module, a command
// that appends each utterance to the speech log with the time it began, and then takes as long as a voice would
// to say it, so that a key pressed meanwhile cuts it short as it would a real voice. No sound device is used.
// The test waits for what is said by reading that log (each wait bounded by lab.mjs's PATIENCE), never for a
// fixed time; the only pauses are between keystrokes, as a person types. Exit status 77 (skipped) when a tool is missing.
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { poll } from './lab.mjs';

const { values: args } = parseArgs({
  options: {
    build: { type: 'string' },
    engine: { type: 'string', default: 'firefox' },
    record: { type: 'string' },
    keep: { type: 'boolean', default: false },
  },
});

// Milliseconds the voice takes per character: about 600 words a minute, as fast as practised screen reader
// users listen.
const MS_PER_CHARACTER = 15;
// Pause between keystrokes, as a person types.
const KEY_PAUSE = 120;
// The longest the whole test may take.
const DEADLINE = 270000;

const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

const browsers = { firefox: process.env.FIREFOX || 'firefox-esr', chromium: process.env.CHROMIUM || 'chromium' };
if (!browsers[args.engine] || !args.build) {
  console.error('usage: screen_reader_test.mjs --build BUILD_DIR --engine firefox|chromium [--record FILE] [--keep]');
  process.exit(2);
}
const needed = ['orca', 'speech-dispatcher', 'xdotool', 'Xvfb', 'dbus-run-session', browsers[args.engine]];
const missing = needed.filter((tool) => !has(tool));
if (!existsSync('/usr/libexec/at-spi-bus-launcher') && !existsSync('/usr/lib/at-spi2-core/at-spi-bus-launcher')) {
  missing.push('at-spi-bus-launcher');
}
if (missing.length) {
  console.log(`skipped: ${missing.join(', ')} not found`);
  process.exit(77);
}

// The test runs inside its own D-Bus session: started again under dbus-run-session, in a process group that
// is handed on any signal to stop.
if (!process.env.SCREEN_READER_TEST_SESSION) {
  const inner = spawn('dbus-run-session', ['--', process.execPath, ...process.argv.slice(1)],
    { stdio: 'inherit', detached: true, env: { ...process.env, SCREEN_READER_TEST_SESSION: '1' } });
  for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.kill(-inner.pid, signal));
  inner.on('exit', (code) => process.exit(code ?? 1));
  await new Promise(() => {}); // the rest of this file runs in the session
}
const root = mkdtempSync(join(tmpdir(), 'screen-reader-test-'));
const home = join(root, 'home');
const config = join(root, 'config');
const data = join(root, 'data');
const runtime = join(root, 'runtime');
for (const dir of [home, config, data, runtime, join(root, 'cache'), join(config, 'speech-dispatcher', 'modules'),
  join(data, 'orca')]) mkdirSync(dir, { recursive: true, mode: 0o700 });
chmodSync(runtime, 0o700);
const speechLog = join(root, 'speech.log');
const orcaLog = join(root, 'orca-debug.log');
writeFileSync(speechLog, '');

// The voice: a command that logs the utterance (its start time in ms, a tab, its text on one line) and then
// takes MS_PER_CHARACTER for each of its characters. speech-dispatcher kills it when speech is interrupted.
const voice = join(root, 'voice.sh');
writeFileSync(voice, `#!/bin/bash
text=\${1//[$'\\n\\t\\r']/ }
printf '%s\\t%s\\n' "$(date +%s%3N)" "$text" >> '${speechLog}'
ms=$(( \${#text} * ${MS_PER_CHARACTER} ))
sleep "$(( ms / 1000 )).$(printf %03d $(( ms % 1000 )))"
exit 0
`, { mode: 0o755 });
// speech-dispatcher with that command as its only output module (whole messages, nothing stripped) and the
// ALSA null device as its audio output.
writeFileSync(join(config, 'speech-dispatcher', 'speechd.conf'), `LogLevel 3
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "log" "sd_generic" "log.conf"
DefaultModule log
LanguageDefaultModule "en" "log"
DefaultLanguage "en"
`);
writeFileSync(join(config, 'speech-dispatcher', 'modules', 'log.conf'), `GenericExecuteSynth "${voice} \\'$DATA\\'"
GenericMaxChunkLength 100000
GenericDelimiters ""
GenericStripPunctChars ""
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "log"
DefaultVoice "log"
`);
// Orca's settings: present, so that this is not a first start; speech on, through speech-dispatcher (Orca's
// default); no braille display and no sounds.
writeFileSync(join(data, 'orca', 'user-settings.conf'), JSON.stringify({
  general: { enableSpeech: true, enableBraille: false, enableSound: false },
  profiles: { default: { profile: ['Default', 'default'] } },
  pronunciations: {},
  keybindings: {},
}, null, 2));

const env = {
  ...process.env,
  HOME: home,
  XDG_CONFIG_HOME: config,
  XDG_DATA_HOME: data,
  XDG_CACHE_HOME: join(root, 'cache'),
  XDG_RUNTIME_DIR: runtime,
  GSETTINGS_BACKEND: 'memory',
  // Firefox and Chromium make their accessibility tree only for an assistive technology; these ask for it.
  GNOME_ACCESSIBILITY: '1',
  ACCESSIBILITY_ENABLED: '1',
  NO_AT_BRIDGE: '0',
  LANG: 'C.UTF-8',
  LC_ALL: 'C.UTF-8',
};
delete env.WAYLAND_DISPLAY;

const started = [];
// Starts a program in a process group of its own, so that its children end with it.
function start(command, argv, options = {}) {
  const child = spawn(command, argv, { env, detached: true, stdio: ['ignore', 'ignore', 'ignore'], ...options });
  started.push(child);
  return child;
}
// Sends a signal to a process group; false when no process of it is left.
function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false;
  }
}
// Stops every program started and waits until their process groups are gone: a browser that is still
// writing its profile while the test's folder is removed makes the removal fail. A group that has not ended
// after PATIENCE is killed.
async function stopAll() {
  const groups = started.reverse().map((child) => child.pid);
  for (const pid of groups) signalGroup(pid, 'SIGTERM');
  await poll(async () => !groups.some((pid) => signalGroup(pid, 0)), { what: 'end of the programs started' }).catch(() => {});
  for (const pid of groups) signalGroup(pid, 'SIGKILL');
}

// The virtual X server; it writes the display number it took to the pipe given.
async function startX() {
  const x = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let text = '';
  for await (const chunk of x.stdio[3]) {
    text += chunk;
    if (text.includes('\n')) break;
  }
  env.DISPLAY = `:${text.trim()}`;
}

// What Orca said so far: { at (ms since the test began), text (blanks run together) }.
const began = Date.now();
function heard() {
  return readFileSync(speechLog, 'utf8').split('\n').filter(Boolean).map((line) => {
    const tab = line.indexOf('\t');
    return { at: Number(line.slice(0, tab)) - began, text: line.slice(tab + 1).replace(/\s+/g, ' ').trim() };
  });
}
const norm = (text) => text.replace(/\s+/g, ' ').trim();

// Where `what` (a text or a pattern) is said from utterance `from` on, or -1: the index of the utterance in
// which it ends. Orca may say a text in several utterances (a sentence each), so they are read joined.
function find(said, what, from) {
  let joined = '';
  const ends = [];
  for (let i = from; i < said.length; i++) {
    joined += `${said[i].text} `;
    ends.push(joined.length);
  }
  let end = -1;
  if (what instanceof RegExp) {
    const m = new RegExp(what.source, what.flags.replace('g', '')).exec(joined);
    if (m) end = m.index + m[0].length;
  } else {
    const at = joined.indexOf(norm(what));
    if (at >= 0) end = at + norm(what).length;
  }
  return end < 0 ? -1 : from + ends.findIndex((e) => e >= end);
}

// Waits until `what` is said from utterance `from` on, reading the speech log (within PATIENCE); resolves to
// where (find), or to -1.
function waitToHear(what, from) {
  return poll(async () => {
    const at = find(heard(), what, from);
    return at >= 0 && { at };
  }, { what: `${what}` }).then((found) => found.at, () => -1);
}

const failures = [];
function fail(message) {
  failures.push(message);
  console.log(`FAILED: ${message}`);
}

function xdotool(...argv) {
  const result = spawnSync('xdotool', argv, { env, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`xdotool ${argv.join(' ')}: ${result.stderr}`);
  return result.stdout.trim();
}
// Types the text as a person would, key by key, then presses Enter.
const typed = [];
function typeLine(text) {
  typed.push(text);
  if (text) xdotool('type', '--delay', String(KEY_PAUSE), text);
  xdotool('key', '--delay', String(KEY_PAUSE), 'Return');
}
function press(...keys) {
  xdotool('key', '--delay', String(KEY_PAUSE), ...keys);
}

function launchBrowser(url) {
  const profile = join(root, 'profile');
  mkdirSync(profile);
  if (args.engine === 'firefox') {
    // A fresh profile that asks nothing on first start and keeps to itself.
    writeFileSync(join(profile, 'user.js'), [
      ['browser.shell.checkDefaultBrowser', false], ['browser.aboutwelcome.enabled', false],
      ['datareporting.policy.dataSubmissionEnabled', false], ['toolkit.telemetry.reportingpolicy.firstRun', false],
      ['browser.startup.homepage_override.mstone', 'ignore'], ['app.update.disabledForTesting', true],
      ['browser.tabs.warnOnClose', false], ['browser.sessionstore.resume_from_crash', false],
      ['app.normandy.enabled', false], ['extensions.update.enabled', false], ['browser.translations.enable', false],
      ['network.captive-portal-service.enabled', false], ['network.connectivity-service.enabled', false],
      ['browser.newtab.preload', false], ['browser.startup.page', 0],
    ].map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    return start(browsers.firefox, ['--no-remote', '--profile', profile, url]);
  }
  const flags = ['--force-renderer-accessibility', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--password-store=basic',
    '--disable-gpu', `--user-data-dir=${profile}`, '--window-position=0,0', '--window-size=1280,1000'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  return start(browsers.chromium, [...flags, url]);
}

// What the test listens for: the programs' own texts, where the page may say "=" and "+" as words and
// "m/s^2" in full.
const VOLTAGE = 'Beam accelerating voltage in V:';
const X = 'x-coordinate of the electron beam in cm:';
const Y = 'y-coordinate of the electron beam in cm:';
const BAD_VOLTAGE = 'Invalid entry. Voltage must be between 1 and 10000:';
const ECHO = /Electron beam fired with parameters \(x, y, V\) (=|equals) \(/;
const OUTCOME = /Electron detected at \(x, y\) (=|equals) \(|Electron not detected/;
const SPRINGBOX_WAITING = /You can write multiple instructions on the same line|Waiting for a line of commands/;
const LISTING = 'Current experiment sequence:';
const STEP = /Accelerate the box with a (=|equals) (\+|plus )1\.00 (m\/s\^2|metres per second squared) for 0\.10 seconds\./;
const BAD_LINE = 'Invalid entry. Please try again.';
const NAME_PROMPT = 'Enter name for output file';
const ENDED = 'Experiment ended successfully.';

// What is said of the control the focus moved to after Shift+Tab: the first utterance from `from` on that is
// not the key echo of Shift (within PATIENCE), or '' when none came.
function focusSaid(from) {
  return poll(async () => heard().slice(from).find((u) => !/^(left |right )?shift$/i.test(u.text)), { what: 'the focus said' })
    .then((u) => u.text, () => '');
}

// Checks that `what` is said from utterance `from` on; resolves to where (or `from` when it is not).
async function expect(what, from, why) {
  const at = await waitToHear(what, from);
  if (at < 0) fail(`${why}: "${what}" was not said`);
  return at < 0 ? from : at;
}

async function beamshot() {
  // On arrival the page puts the focus in beamshot's terminal: the question waiting is said.
  let at = await expect(VOLTAGE, 0, 'on arrival, the prompt');
  // Leaving the terminal and coming back by keyboard names the question again.
  const before = heard().length;
  press('shift+Tab');
  if (!await focusSaid(before)) fail('Shift+Tab out of the terminal: nothing was said of where the focus went');
  let back = heard().length;
  press('Tab');
  // When the Shift+Tab left from the tab list rather than the terminal (the page's focus still on its way to
  // the terminal), a second Tab takes it back: each Tab is followed until the control reached is said.
  for (let presses = 1; presses < 3; presses++) {
    const reached = await waitToHear(CONTROL_SAID, back);
    if (reached < 0 || /beamshot terminal/i.test(heard()[reached].text)) break;
    back = heard().length;
    press('Tab');
  }
  at = await expect('beamshot terminal', back, 'Tab back into the terminal');
  at = await expect(VOLTAGE, at, 'Tab back into the terminal, the prompt');

  // A word that is no number.
  let from = heard().length;
  typeLine('abc');
  at = await expect(BAD_VOLTAGE, from, 'after "abc"');
  // The first shot answered prompt by prompt, the others each on one line.
  typeLine('1000');
  at = await expect(X, at, 'after the voltage');
  typeLine('5');
  at = await expect(Y, at, 'after x');
  from = at;
  typeLine('3');
  await shot(1, from, '1000 5 3');
  const lines = ['2000 -3 4', '500 10 -10', '8000 0 0', '100 20 20', '3000 -15 7', '1 0 0', '10000 -20 -20'];
  for (let i = 0; i < lines.length; i++) {
    from = heard().length;
    typeLine(lines[i]);
    await shot(i + 2, from, lines[i]);
  }
}

// The echo of a shot typed as "V x y": the aimed point and the voltage as typed (after the first hit with one
// decimal; a minus said as a word or a sign).
function echoOf(line) {
  const [v, x, y] = line.split(' ').map((n) => `${n.startsWith('-') ? '(minus |-)' : ''}${n.replace('-', '')}(\\.0)?`);
  return new RegExp(`Electron beam fired with parameters \\(x, y, V\\) (=|equals) \\(${x}cm, ${y}cm, ${v}V\\)`);
}

// A shot's echo (of the values typed), then its outcome, then the next prompt, in that order, each once.
async function shot(n, from, line) {
  const echo = await expect(echoOf(line), from, `shot ${n} (${line}), its echo`);
  const outcome = await expect(OUTCOME, echo, `shot ${n}, its outcome after its echo`);
  const prompt = await expect(VOLTAGE, outcome, `shot ${n}, the next prompt after its outcome`);
  const said = heard().slice(from, prompt + 1);
  const count = (what) => {
    let n = 0;
    for (let at = find(said, what, 0); at >= 0; at = find(said, what, at + 1)) n++;
    return n;
  };
  if (count(ECHO) !== 1 || count(OUTCOME) !== 1) fail(`shot ${n}: echo said ${count(ECHO)} times, outcome ${count(OUTCOME)} times`);
}

async function springbox() {
  // Back to the row of tabs (Shift+Tab until the beamshot tab is said), to springbox's tab (Right) and into
  // its terminal (Tab).
  let onTab = false;
  for (let presses = 0; presses < 6 && !onTab; presses++) {
    const from = heard().length;
    press('shift+Tab');
    onTab = /beamshot.*tab/i.test(await focusSaid(from));
  }
  if (!onTab) throw new Error('Shift+Tab did not reach the beamshot tab');
  // Orca is in browse mode on the tabs: Right arrow moves to the springbox tab, Space activates it, which puts
  // the focus in springbox's terminal.
  let from = heard().length;
  press('Right');
  await expect(/springbox/, from, 'Right arrow to the springbox tab');
  from = heard().length;
  press('space');
  let at = await expect('springbox terminal', from, 'Tab into springbox\'s terminal');
  at = await expect(SPRINGBOX_WAITING, at, 'springbox\'s question on arrival');

  from = heard().length;
  typeLine('0.1 1');
  at = await expect(LISTING, from, 'after "0.1 1", the listing');
  await expect(STEP, at, 'after "0.1 1", the step in the listing');
  from = heard().length;
  typeLine('1 zebra');
  await expect(BAD_LINE, from, 'after "1 zebra"');
  from = heard().length;
  typeLine('begin');
  await expect(NAME_PROMPT, from, 'after "begin"');
  from = heard().length;
  typeLine('quagga');
  await expect(ENDED, from, 'the run\'s end');
}

// The run's file heard: Tab to "Walk through the rows" under its plot, then its keys, each stop said as time,
// force and acceleration; the listener finds the force at rest and the jump where the acceleration changes,
// and checks that Page Down goes a second on and End to the last row.
// What Orca says of a control that the focus reaches: its name, then its role or its state.
const CONTROL_SAID = /(button|slider|combo box|check box|collapsed|expanded|link|entry|spin button|page tab)\b/i;
const WALK_STOP = /(\d+(?:\.\d+)?) seconds,? (\u2212|minus )?(\d+(?:\.\d+)?) newtons/;
async function walkHeard(key, why) {
  const from = heard().length;
  press(key);
  const at = await waitToHear(WALK_STOP, from, 5000);
  if (at < 0) { fail(`${why}: no stop said`); return null; }
  const text = heard().slice(from, at + 1).map((u) => u.text).join(' ');
  const m = WALK_STOP.exec(text);
  return { time: Number(m[1]), force: (m[2] ? -1 : 1) * Number(m[3]), change: /acceleration changes/.test(text), text };
}
async function rowsWalked() {
  let from = heard().length;
  typeLine('0.3 0 0.1 5 0.1 -5 1 0 begin');
  await expect(NAME_PROMPT, from, 'a second run');
  from = heard().length;
  typeLine('ear');
  await expect(ENDED, from, 'the second run\'s end');
  // Each Tab is followed until the control it reached is said (its role ends what is said of it), so that
  // what one press brings is never taken for the next's.
  let onWalk = false;
  for (let presses = 0; presses < 16 && !onWalk; presses++) {
    from = heard().length;
    press('Tab');
    const at = await waitToHear(CONTROL_SAID, from);
    if (at < 0) break;
    onWalk = /Walk through the rows|slider/i.test(heard()[at].text);
  }
  if (!onWalk) throw new Error('Tab did not reach "Walk through the rows"');
  // The slider comes with its first row said (Home there changes nothing, and nothing is said).
  const arrival = heard().slice(from).map((u) => u.text).join(' ');
  const first = WALK_STOP.exec(arrival);
  if (!first || Number(first[1]) !== 0) fail(`the slider's first stop: ${arrival}`);
  const rest = first && { time: 0, force: (first[2] ? -1 : 1) * Number(first[3]), change: false, text: arrival };
  let stop = rest;
  for (let i = 0; i < 40 && stop && !stop.change; i++) stop = await walkHeard('Right', 'Right');
  const page = await walkHeard('Next', 'Page Down');
  const end = await walkHeard('End', 'End');
  if (!stop || !stop.change || Math.abs(stop.time - 0.3) > 0.011) fail(`the jump not heard at 0.3 s: ${stop && stop.text}`);
  if (!page || Math.abs(page.time - stop.time - 1) > 0.001) fail(`Page Down did not go a second on: ${page && page.text}`);
  if (!end || end.time !== 1.5 || !/last row/.test(end.text)) fail(`End: ${end && end.text}`);
  console.log(`listener (${args.engine}): at rest ${rest && rest.force} N, after the jump ${stop && stop.force} N at ${stop && stop.time} s`);
}

async function main() {
  await startX();
  start('speech-dispatcher', ['-s', '-t', '0', '-C', join(config, 'speech-dispatcher'), '-L', root]);
  // Orca would start a speech-dispatcher of its own if it found no socket.
  const socket = join(runtime, 'speech-dispatcher', 'speechd.sock');
  await poll(async () => existsSync(socket), { what: 'socket of speech-dispatcher' });
  start('orca', ['--replace', '--debug-file', orcaLog]);
  if (await waitToHear(/screen reader on/i, 0) < 0) throw new Error('Orca did not start speaking');
  const folder = join(root, 'page');
  mkdirSync(folder);
  copyFileSync(join(args.build, 'bench-experiments.html'), join(folder, 'bench-experiments.html'));
  launchBrowser(`file://${folder}/bench-experiments.html`);
  // The browser's window gets the keyboard.
  const windowId = xdotool('search', '--sync', '--onlyvisible', '--class', args.engine === 'firefox' ? 'firefox' : 'chromium')
    .split('\n').pop();
  xdotool('windowfocus', '--sync', windowId);
  xdotool('mousemove', '--window', windowId, '5', '5');
  await beamshot();
  await springbox();
  await rowsWalked();
  // Nothing typed is read back: no utterance is part of a line typed, but for single keys (Orca's key echo
  // says each key once), and the words that are no program's output are never said.
  for (const u of heard()) {
    if ((u.text.length > 1 && typed.some((line) => line.includes(u.text))) || /abc|zebra/i.test(u.text)) {
      fail(`something typed was read back: "${u.text}"`);
    }
  }
}

// Stops what the test started, prints what Orca said (and, on failure, how often Orca's debug log says it
// passed over an event), and ends with the test's status.
let finishing = false;
async function finish() {
  if (finishing) return;
  finishing = true;
  await stopAll();
  const record = heard().map((u) => `${(u.at / 1000).toFixed(2).padStart(7)}  ${u.text}`).join('\n');
  if (args.record) writeFileSync(args.record, `${record}\n`);
  console.log(`What Orca said (${args.engine}; seconds since the test began):\n${record}`);
  if (failures.length && existsSync(orcaLog)) {
    const log = readFileSync(orcaLog, 'utf8');
    for (const what of ['Skipping object event', 'due to flood']) {
      console.log(`Orca's debug log: "${what}" ${log.split(what).length - 1} times`);
    }
  }
  if (args.keep) console.log(`speech log and Orca's debug log kept in ${root}`);
  else {
    // A process that ended only by SIGKILL may leave files behind for a moment; a few tries remove them.
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) {
      console.log(`could not remove ${root}: ${error.message}`);
    }
  }
  const time = `${((Date.now() - began) / 1000).toFixed(1)} s`;
  console.log(failures.length ? `${failures.length} checks failed (${time}):\n${failures.join('\n')}` : `passed in ${time}`);
  process.exit(failures.length ? 1 : 0);
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    fail(`stopped by ${signal}`);
    void finish();
  });
}
// Well before CTest's time limit, the test stops by itself, so that nothing it started is left running.
setTimeout(() => {
  fail(`not finished after ${DEADLINE / 1000} s`);
  void finish();
}, DEADLINE);
try {
  await main();
} catch (error) {
  fail(error.message);
}
await finish();
