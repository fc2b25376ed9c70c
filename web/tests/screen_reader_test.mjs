// A real screen reader listens to the page: Orca under a virtual X server, speaking through
// speech-dispatcher into a log, while Firefox ESR or Chromium shows the single file from disk and xdotool types
// on the keyboard. The test asserts on what Orca said, and a scripted student finds from it alone what the
// others see: the charge's quadrant from six shots by walking the detector with the arrow keys, and from a
// springbox run with a jolt, walked row by row under its plot, the force at rest and after the jump and the
// period of the swinging, checked against the results file as the page downloads it. Last, an answer typed in
// its field is heard saved.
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
import { PATIENCE, ROW, nearestPoint, poll } from './lab.mjs';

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
// Where the browser saves what the page downloads.
const downloads = join(root, 'downloads');
for (const dir of [home, config, data, runtime, downloads, join(root, 'cache'), join(config, 'speech-dispatcher', 'modules'),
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

// Waits until `what` is said from utterance `from` on, reading the speech log (within PATIENCE, or the
// timeout given); resolves to where (find), or to -1.
function waitToHear(what, from, timeout = PATIENCE) {
  return poll(async () => {
    const at = find(heard(), what, from);
    return at >= 0 && { at };
  }, { what: `${what}`, timeout }).then((found) => found.at, () => -1);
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
  if (text) xdotool('type', '--delay', String(KEY_PAUSE), '--', text);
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
      // Downloads saved to the test's folder without a question, the downloads panel left closed.
      ['browser.download.folderList', 2], ['browser.download.dir', downloads], ['browser.download.useDownloadDir', true],
      ['browser.download.alwaysOpenPanel', false], ['browser.download.panel.shown', true],
    ].map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    return start(browsers.firefox, ['--no-remote', '--profile', profile, url]);
  }
  const flags = ['--force-renderer-accessibility', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--password-store=basic',
    '--disable-gpu', `--user-data-dir=${profile}`, '--window-position=0,0', '--window-size=1280,1000'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  // Downloads saved to the test's folder without a question.
  mkdirSync(join(profile, 'Default'));
  writeFileSync(join(profile, 'Default', 'Preferences'),
    JSON.stringify({ download: { default_directory: downloads, prompt_for_download: false, directory_upgrade: true } }));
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
const STEP = /Accelerate the box with a (=|equals) (\+|plus )5\.00 (m\/s\^2|metres per second squared) for 0\.10 seconds\./;
const BAD_LINE = 'Invalid entry. Please try again.';
const NAME_PROMPT = 'Enter name for output file';
const ENDED = 'Experiment ended successfully.';

// What Orca says of a control that the focus reaches: its name, then its role or its state.
const CONTROL_SAID = /(button|slider|combo box|check box|collapsed|expanded|link|entry|spin button|page tab)\b/i;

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

// Six shots of 30 V around the centre, aimed at (x, y) cm.
const AIMS = [[-10, -10], [-10, 10], [10, 10], [10, -10], [0, 14], [-14, 0]];

// How long the question is waited for on arrival before the page is loaded again (see beamshot()).
const ARRIVAL = 40000;

async function beamshot() {
  // On arrival the page puts the focus in beamshot's terminal: the question waiting is said. The window is
  // made active only once it shows, and where the page has put its focus before Orca took up the window,
  // nothing is said of it (seen in Firefox, in two starts of six): then the page is loaded again, once, in
  // the active window, and must say it then.
  let at = await waitToHear(VOLTAGE, 0, ARRIVAL);
  if (at < 0) {
    console.log('The question was not said on arrival: the page is loaded again in the active window');
    const from = heard().length;
    press('F5');
    at = await expect(VOLTAGE, from, 'on arrival, the prompt');
  }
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
  // Six shots of 30 V around the centre: the first answered prompt by prompt, the others each on one line.
  const [first, ...others] = AIMS.map(([x, y]) => `30 ${x} ${y}`);
  const [v, x, y] = first.split(' ');
  typeLine(v);
  at = await expect(X, at, 'after the voltage');
  typeLine(x);
  at = await expect(Y, at, 'after x');
  from = at;
  typeLine(y);
  await shot(1, from, first);
  for (let i = 0; i < others.length; i++) {
    from = heard().length;
    typeLine(others[i]);
    await shot(i + 2, from, others[i]);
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

// The detector walked by ear: Tab to "Explore the detector by keys", Orca's focus mode (Insert+A) so that the
// arrow keys reach the page, then the arrows from the centre to each point aimed at, and N to the newest shot.
// Each stop is said as its place and the shots there; the listener checks each place against the keys
// pressed and finds the charge's quadrant from the moves heard, where the lines of the moves meet.
const STOP_SAID = /\(([^,()]+), ([^,()]+)\) cm: (no shot here|Shot)/;
const SHOT_SAID = /Shot (\d+): aimed at \(([^,()]+), ([^,()]+)\) cm, hit \(([^,()]+), ([^,()]+)\) cm/g;
// A number as Orca says it: a minus sign as a sign or a word.
const spokenNumber = (text) => Number(text.trim().replace(/^(\u2212|minus |-) ?/, '-'));
// From the centre (the first key's stop) to each aim: 5 cm steps with Shift, 1 cm without.
const ROUTE = ['Right', 'shift+Left', 'shift+Left', 'shift+Down', 'shift+Down', // (-10, -10)
  'shift+Up', 'shift+Up', 'shift+Left', 'Right', // (-14, 0)
  'Left', 'shift+Up', 'shift+Up', 'shift+Right', // (-10, 10)
  'shift+Right', 'shift+Right', 'shift+Up', 'Down', // (0, 14)
  'Up', 'shift+Right', 'shift+Right', 'shift+Down', // (10, 10)
  'shift+Down', 'shift+Down', 'shift+Down', 'shift+Down']; // (10, -10)
async function detectorWalked() {
  let from;
  let onExplore = false;
  for (let presses = 0; presses < 10 && !onExplore; presses++) {
    from = heard().length;
    press('Tab');
    const at = await waitToHear(CONTROL_SAID, from);
    if (at < 0) break;
    onExplore = /Explore the detector by keys/i.test(heard()[at].text);
  }
  if (!onExplore) throw new Error('Tab did not reach "Explore the detector by keys"');
  from = heard().length;
  press('Insert+a');
  await expect(/focus mode/i, from, 'Insert+A on the explorer');
  const shots = new Map();
  const stops = [];
  // Says one key's stop; the shots said are kept by number.
  const stopHeard = async (key) => {
    const start = heard().length;
    press(key);
    const at = await waitToHear(STOP_SAID, start);
    if (at < 0) throw new Error(`${key} on the explorer: no stop said`);
    const text = heard().slice(start, at + 1).map((u) => u.text).join(' ');
    stops.push(`${key}: ${text}`);
    for (const m of text.matchAll(SHOT_SAID)) shots.set(Number(m[1]), m.slice(2).map(spokenNumber));
    const [, x, y] = STOP_SAID.exec(text);
    return { x: spokenNumber(x), y: spokenNumber(y), text };
  };
  // Where the keys take the cursor, worked out here.
  let cursor = null;
  for (const key of ROUTE) {
    const [shift, arrow] = key.includes('+') ? [5, key.split('+')[1]] : [1, key];
    const [dx, dy] = { Left: [-1, 0], Right: [1, 0], Up: [0, 1], Down: [0, -1] }[arrow];
    cursor = cursor ? { x: cursor.x + shift * dx, y: cursor.y + shift * dy } : { x: 0, y: 0 };
    const stop = await stopHeard(key);
    if (stop.x !== cursor.x || stop.y !== cursor.y) fail(`${key}: the stop said is not (${cursor.x}, ${cursor.y}): ${stop.text}`);
  }
  const newest = await stopHeard('n');
  if (!/Newest shot/.test(newest.text) || !/Shot 6:/.test(newest.text)) fail(`N: not the newest shot: ${newest.text}`);
  for (const [i, [x, y]] of AIMS.entries()) {
    const heardShot = shots.get(i + 1);
    if (!heardShot || heardShot[0] !== x || heardShot[1] !== y) fail(`shot ${i + 1} not heard at its aim (${x}, ${y}): ${heardShot}`);
  }
  // The point nearest all the lines of the moves.
  const lines = [];
  for (const [ax, ay, hx, hy] of shots.values()) {
    const length = Math.hypot(hx - ax, hy - ay);
    if (length > 0) lines.push({ ax, ay, ux: (hx - ax) / length, uy: (hy - ay) / length });
  }
  const [cx, cy] = nearestPoint(lines);
  const quadrant = `${cx > 0 ? 'right' : 'left'} and ${cy > 0 ? 'up' : 'down'}`;
  // The built-in apparatus's charge is at (5.435, -2.593) cm: right of the centre and below it.
  if (quadrant !== 'right and down') fail(`the charge's quadrant heard: ${quadrant}, at (${cx}, ${cy}) cm`);
  console.log(`listener (${args.engine}): ${shots.size} shots heard, their moves meet at (${cx.toFixed(2)}, ${cy.toFixed(2)}) cm, `
    + `${quadrant}; the charge is at (5.44, -2.59) cm, right and down`);
  console.log(`detector walked:\n  ${stops.join('\n  ')}`);
}

async function springbox() {
  // Back to the row of tabs (Shift+Tab until the beamshot tab is said), to springbox's tab (Right) and into
  // its terminal (Tab).
  let onTab = false;
  for (let presses = 0; presses < 12 && !onTab; presses++) {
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
  typeLine(SEQUENCE);
  at = await expect(LISTING, from, `after "${SEQUENCE}", the listing`);
  await expect(STEP, at, `after "${SEQUENCE}", the jolt's first step in the listing`);
  from = heard().length;
  typeLine('1 zebra');
  await expect(BAD_LINE, from, 'after "1 zebra"');
  from = heard().length;
  typeLine('begin');
  await expect(NAME_PROMPT, from, 'after "begin"');
  from = heard().length;
  typeLine(RUN);
  await expect(ENDED, from, 'the run\'s end');
}

// The run: 0.3 s at rest, a jolt (0.1 s at +5 m/s², 0.1 s at -5, the box at rest again), then 1.2 s with the
// masses swinging; its results file is named RUN.
const SEQUENCE = '0.3 0 0.1 5 0.1 -5 1.2 0';
const RUN = 'ear';

// The run's file heard: Tab to "Walk through the rows" under its plot (on the way, "Download" saves the file,
// which the listener's findings are checked against), then its keys, each stop said as time, force and
// acceleration. The listener finds the force at rest and after the jump where the acceleration first
// changes, walks on row by row past the jolt to the last row and finds the period of the swinging from the
// times said; Page Down and Page Up go a second on and back, Home and End to the ends.
const WALK_STOP = /(\d+(?:\.\d+)?) seconds,? (\u2212|minus )?(\d+(?:\.\d+)?) newtons/;
// A stop not said within RESAY_MS of its key is asked for again, once, as a person who heard nothing presses
// the key again (Orca now and then passes over a slider's change of value); the walk counts these.
const RESAY_MS = 5000;
let resaid = 0;
async function walkHeard(key, why) {
  const from = heard().length;
  press(key);
  let at = await waitToHear(WALK_STOP, from, RESAY_MS);
  if (at < 0) {
    resaid++;
    console.log(`${why}: nothing said after ${RESAY_MS} ms, the key pressed again`);
    press(key);
    at = await waitToHear(WALK_STOP, from);
  }
  if (at < 0) { fail(`${why}: no stop said`); return null; }
  const text = heard().slice(from, at + 1).map((u) => u.text).join(' ');
  const m = WALK_STOP.exec(text);
  return {
    time: Number(m[1]), force: (m[2] ? -1 : 1) * Number(m[3]), change: /acceleration changes/.test(text), last: /last row/.test(text), text,
  };
}

// The period of a swinging force heard at the stops ({ time, force }): the mean time between upward
// crossings of its mean, the force smoothed over five rows against the sensor's noise.
function periodHeard(stops) {
  const smooth = stops.map((_, i) => {
    const near = stops.slice(Math.max(0, i - 2), i + 3);
    return near.reduce((sum, s) => sum + s.force, 0) / near.length;
  });
  const mean = smooth.reduce((sum, f) => sum + f, 0) / smooth.length;
  const ups = [];
  for (let i = 1; i < smooth.length; i++) if (smooth[i - 1] < mean && smooth[i] >= mean) ups.push(stops[i].time);
  return ups.length >= 2 ? (ups[ups.length - 1] - ups[0]) / (ups.length - 1) : NaN;
}

// The period of the file's force (rows of 0.01 s), found apart: the first peak of its autocorrelation.
function periodOfFile(forces) {
  const mean = forces.reduce((sum, f) => sum + f, 0) / forces.length;
  const centred = forces.map((f) => f - mean);
  const corr = (lag) => centred.slice(lag).reduce((sum, f, i) => sum + f * centred[i], 0) / (centred.length - lag);
  let lag = 1;
  while (lag < centred.length / 2 && !(corr(lag) < 0)) lag++;
  let best = lag;
  for (let l = lag; l < (centred.length * 2) / 3; l++) if (corr(l) > corr(best)) best = l;
  return best * 0.01;
}

async function rowsWalked() {
  // Each Tab is followed until the control it reached is said (its role ends what is said of it), so that
  // what one press brings is never taken for the next's.
  let from;
  let onWalk = false;
  for (let presses = 0; presses < 16 && !onWalk; presses++) {
    from = heard().length;
    press('Tab');
    const at = await waitToHear(CONTROL_SAID, from);
    if (at < 0) break;
    const said = heard()[at].text;
    if (said.includes(`Download ${RUN}.txt`)) press('Return');
    onWalk = /Walk through the rows|slider/i.test(said);
  }
  if (!onWalk) throw new Error('Tab did not reach "Walk through the rows"');
  // The slider comes with its first row said (Home there changes nothing, and nothing is said).
  const arrival = heard().slice(from).map((u) => u.text).join(' ');
  const first = WALK_STOP.exec(arrival);
  if (!first || Number(first[1]) !== 0) fail(`the slider's first stop: ${arrival}`);
  const rest = first && { time: 0, force: (first[2] ? -1 : 1) * Number(first[3]) };
  let stop = rest;
  for (let i = 0; i < 40 && stop && !stop.change; i++) stop = await walkHeard('Right', 'Right');
  const jump = stop;
  const pageDown = await walkHeard('Next', 'Page Down');
  const pageUp = await walkHeard('Prior', 'Page Up');
  // On past the jolt's two other changes of acceleration, then row by row to the last row.
  for (let changes = 0; changes < 2 && stop; ) {
    stop = await walkHeard('Right', 'Right through the jolt');
    if (stop && stop.change) changes++;
  }
  const jolt = stop;
  const swing = [];
  for (let i = 0; i < 200 && stop && !stop.last; i++) {
    stop = await walkHeard('Right', 'Right through the swinging');
    if (stop) swing.push(stop);
  }
  const home = await walkHeard('Home', 'Home');
  const end = await walkHeard('End', 'End');

  // The file as the page saved it.
  const saved = join(downloads, `${RUN}.txt`);
  // The file is whole once its last line, after the rows, is there.
  await poll(async () => existsSync(saved) && readFileSync(saved, 'utf8').includes(ENDED), { what: `${saved} downloaded` }).catch(() => {});
  if (!existsSync(saved)) throw new Error(`"Download ${RUN}.txt" saved no file`);
  const rows = readFileSync(saved, 'utf8').split('\n').map((l) => ROW.exec(l)).filter(Boolean).map((m) => m.slice(1, 4).map(Number));
  const fileAt = (t) => rows.find((r) => Math.abs(r[0] - t) < 0.001);
  const changes = rows.filter((r, i) => i > 0 && r[2] !== rows[i - 1][2]).map((r) => r[0]);
  const last = rows[rows.length - 1][0];
  if (!jump || !jump.change || jump.time !== changes[0]) fail(`the jump not heard at the file's first change (${changes[0]} s): ${jump && jump.text}`);
  if (!jolt || jolt.time !== changes[2]) fail(`the jolt's end not heard at the file's third change (${changes[2]} s): ${jolt && jolt.text}`);
  for (const [what, s] of [['at rest', rest], ['after the jump', jump]]) {
    if (!s || !fileAt(s.time) || Math.abs(s.force - fileAt(s.time)[1]) > 0.05) {
      fail(`the force ${what} not heard within 0.05 N of the file: ${s && s.force} N at ${s && s.time} s`);
    }
  }
  if (!pageDown || !jump || Math.abs(pageDown.time - jump.time - 1) > 0.001) fail(`Page Down did not go a second on: ${pageDown && pageDown.text}`);
  if (!pageUp || !jump || pageUp.time !== jump.time) fail(`Page Up did not go a second back: ${pageUp && pageUp.text}`);
  if (!stop || stop.time !== last) fail(`Right did not reach the last row (${last} s): ${stop && stop.text}`);
  if (!home || home.time !== 0 || !/first row/.test(home.text)) fail(`Home: ${home && home.text}`);
  if (!end || end.time !== last || !end.last) fail(`End: ${end && end.text}`);
  if (resaid > 1) fail(`${resaid} stops of the walk were said only when their key was pressed again`);
  const heardPeriod = periodHeard(swing);
  const filePeriod = periodOfFile(rows.filter((r) => r[0] > changes[2]).map((r) => r[1]));
  if (!(Math.abs(heardPeriod / filePeriod - 1) <= 0.1)) fail(`the period heard (${heardPeriod} s) not within 10 % of the file's (${filePeriod} s)`);
  console.log(`listener (${args.engine}): at rest ${rest && rest.force} N (file ${fileAt(0)[1]} N); after the jump ${jump && jump.force} N `
    + `at ${jump && jump.time} s (file ${jump && fileAt(jump.time) && fileAt(jump.time)[1]} N); period ${heardPeriod.toFixed(3)} s from `
    + `${swing.length} rows (file ${filePeriod.toFixed(2)} s); keys pressed again: ${resaid}`);
}

// An answer typed under springbox's brief is heard kept: Shift+Tab back to the brief's summary, Enter opens it,
// Tab to the total mass's field (its name and unit said), the answer typed, Tab on: the page says it is saved.
async function answered() {
  let onBrief = false;
  for (let presses = 0; presses < 30 && !onBrief; presses++) {
    const from = heard().length;
    press('shift+Tab');
    onBrief = /About this experiment: the box/i.test(await focusSaid(from));
  }
  if (!onBrief) throw new Error('Shift+Tab did not reach the springbox brief\'s summary');
  let from = heard().length;
  press('Return');
  await expect(/expanded/i, from, 'Enter on the brief\'s summary');
  // On the way: the brief's scrollable table, a region; entering the answers' section, its name ("region Your
  // answers") comes before the field's.
  const reached = new RegExp(`${CONTROL_SAID.source}|region`, 'i');
  let onField = false;
  for (let presses = 0; presses < 6 && !onField; presses++) {
    from = heard().length;
    press('Tab');
    let at = await waitToHear(reached, from);
    while (at >= 0 && /^region\b/i.test(heard()[at].text)) at = await waitToHear(reached, at + 1);
    if (at < 0) break;
    onField = /Total mass.*kilograms/i.test(heard()[at].text);
  }
  if (!onField) throw new Error('Tab did not reach the total mass\'s answer field, named with its unit');
  xdotool('type', '--delay', String(KEY_PAUSE), '--', '1,5');
  from = heard().length;
  press('Tab');
  await expect(/Answer saved: Total mass \(box and both masses\) (=|equals) 1,5 (kg|kilograms)/, from, 'an answer typed and left');
}

async function main() {
  await startX();
  start('speech-dispatcher', ['-s', '-t', '0', '-C', join(config, 'speech-dispatcher'), '-L', root]);
  // Orca would start a speech-dispatcher of its own if it found no socket.
  const socket = join(runtime, 'speech-dispatcher', 'speechd.sock');
  await poll(async () => existsSync(socket), { what: 'socket of speech-dispatcher' });
  const orca = start('orca', ['--replace', '--debug-file', orcaLog]);
  if (await waitToHear(/screen reader on/i, 0) < 0) {
    // On a busy machine Orca has once started and never spoken: it gets one more start before the test
    // gives up.
    console.log('Orca did not start speaking: started again');
    signalGroup(orca.pid, 'SIGKILL');
    start('orca', ['--replace', '--debug-file', orcaLog]);
    if (await waitToHear(/screen reader on/i, 0) < 0) throw new Error('Orca did not start speaking');
  }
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
  await detectorWalked();
  await springbox();
  await rowsWalked();
  await answered();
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
