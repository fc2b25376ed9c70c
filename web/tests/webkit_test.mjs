// Browser tests of the web edition in WebKit: Debian's WebKitWebDriver starts MiniBrowser (WebKitGTK) under
// a virtual X server (xvfb-run) and is spoken to in W3C WebDriver over HTTP, with Node's own fetch. In each
// way of opening the page, a beamshot shot is typed key by key and a short springbox run writes a results
// file, both checked by the downloads' content; Ctrl-D then ends beamshot, Ctrl-C springbox.
//
//   node webkit_test.mjs --build DIR --mode server|file|static [--case shot_and_run] [--shots DIR]
//
// DIR is the web edition's build folder; the modes are lab.mjs's. For the static host, MiniBrowser is given
// the plain server itself as its HTTP proxy, so the name resolves nowhere and nothing leaves 127.0.0.1.
// Exits with 77 (skipped) if the driver cannot start a browser at all.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { CSV_HEADER } from '../core/shots.js';
import {
  COLUMN_HEADER, HELP_END, KEY, NAME_PROMPT_END, PATIENCE, SEPARATOR, STATIC_HOST, VOLTAGE, X, Y, check,
  checkOneStepFile, downloaded, equal, parseOptions, runCase, startWebKit, waitForPrompt, waitUntil,
} from './lab.mjs';

const options = parseOptions();

// Keys typed into a program's terminal: its input gets the focus, then the keys are pressed one by one.
async function typeInto(webkit, program, keys, keyOptions = {}) {
  await webkit.evaluate((name) => document.querySelector(`#${name}-terminal textarea`).focus(), program);
  await webkit.keys(keys, keyOptions);
}

// Waits until the program has ended; returns the tab's status line.
function ended(webkit, program) {
  return waitUntil(webkit, (name) => !window.lab[name].terminal.running && document.getElementById(`${name}-status`).textContent,
    [program], { what: `end of ${program}` });
}

async function beamshotShot(webkit, mode) {
  // The page is where it should be: from disk, or on the plain host under its own name, an insecure origin.
  const at = await webkit.evaluate(() => ({ protocol: location.protocol, host: location.hostname, secure: window.isSecureContext }));
  if (mode === 'file') equal(at.protocol, 'file:', 'the page\'s protocol');
  if (mode === 'static') check(at.host === STATIC_HOST && !at.secure, `the page at ${JSON.stringify(at)}, not an insecure ${STATIC_HOST}`);
  await waitUntil(webkit, () => window.lab && window.lab.beamshot.terminal.running, [], { timeout: PATIENCE, what: 'running beamshot' });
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
  equal(csv, `${CSV_HEADER}\n1000,5,3,${hit ? `${hit[1]},${hit[2]}` : ','}\n`, 'shots.csv');
  // Ctrl-D on the empty line is the end of input: the program ends as at the end of a file.
  await typeInto(webkit, 'beamshot', 'd', { control: true });
  equal(await ended(webkit, 'beamshot'), 'beamshot has ended (exit status 0).', 'status after Ctrl-D');
}

async function springboxRun(webkit) {
  await webkit.click('[data-tab="springbox"]');
  await waitUntil(webkit, () => window.lab.springbox.terminal.running, [], { timeout: PATIENCE, what: 'running springbox' });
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
  await waitUntil(webkit, () => [...document.querySelectorAll('#springbox-files .file-name')].some((e) => e.textContent === 'run.txt'),
    [], { what: 'run.txt in the list of results files' });
  await webkit.click('#springbox-files li button');
  checkOneStepFile(await downloaded(webkit, 'run.txt'), '+1.00', '0.20');
  // Ctrl-C ends the program at once.
  await typeInto(webkit, 'springbox', 'c', { control: true });
  equal(await ended(webkit, 'springbox'), 'springbox was ended with Ctrl-C.', 'status after Ctrl-C');
}

// In each way of opening the page: a shot typed in beamshot, then a short run in springbox. What the page shows
// and has is printed when it fails, and a screenshot kept.
async function shotAndRun(webkit, url) {
  const mode = options.mode;
  const started = Date.now();
  try {
    await webkit.goto(url);
    const t0 = Date.now();
    await beamshotShot(webkit, mode);
    const t1 = Date.now();
    await springboxRun(webkit);
    console.log(`webkit ${mode} (${webkit.version}): page loaded in ${t0 - started} ms, the shot in ${t1 - t0} ms, `
      + `the run in ${Date.now() - t1} ms`);
  } catch (e) {
    const state = await webkit.evaluate(() => ({
      url: location.href,
      isolated: window.crossOriginIsolated,
      sharedArrayBuffer: typeof SharedArrayBuffer,
      shown: [...document.querySelectorAll('.status, .note')].filter((el) => !el.hidden && el.textContent.trim())
        .map((el) => el.textContent.trim().replace(/\s+/g, ' ')),
    })).catch((why) => why.message);
    e.message += `\nthe page: ${JSON.stringify(state)}`;
    throw e;
  } finally {
    if (options.shots) {
      await webkit.screenshot().then((png) => writeFileSync(join(options.shots, 'page.png'), png)).catch(() => {});
    }
  }
}

options.case = options.case || 'shot_and_run';
runCase(options, { shot_and_run: shotAndRun }, {
  script: 'webkit_test.mjs',
  engines: ['webkit'],
  // For the static host, MiniBrowser is given the plain server itself as its HTTP proxy.
  start: (engine, mode, served) => startWebKit({ proxy: mode === 'static' ? `127.0.0.1:${new URL(served.url).port}` : null }),
});
