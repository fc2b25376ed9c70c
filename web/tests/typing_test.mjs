// Browser tests of typing by any means and of what the page announces: on-screen keyboards (key code 229 and
// then the text), dictation (text without a key), input methods (compositions), tab-separated pastes, and the
// announcements of beamshot and springbox in order.
//
//   node typing_test.mjs --build DIR --case NAME [--engine chromium|firefox] [--mode server|file|static]
//
// Cases: on_screen_keyboard, dictation, composition (Chromium only: they drive input through its DevTools
// protocol), tab_paste, announced.
import { HELP_AGAIN, HELP_WAITING } from '../core/terminal/announcements.js';
import {
  ENGINES, HELP_END, NAME_PROMPT_END, VOLTAGE, check, equal, openPage, parseOptions, runCase, screen,
  transcript, type, waitForPrompt,
} from './lab.mjs';

const options = parseOptions();

const ECHO = 'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)';

// The lines the program has been handed, as text.
const received = (page, program) => page.evaluate((name) => window.lab[name].terminal.input, program);

// The terminal's announcements, oldest first, and its description (what the program waits for) once the
// focus has left the terminal (while the terminal has the focus, the live region says each question).
const said = (page, program) => page.$$eval(`#${program}-said > p`, (ps) => ps.map((p) => p.textContent));
async function waitingFor(page, program) {
  await page.evaluate(() => document.activeElement.blur());
  const text = await page.$eval(`#${program}-waiting`, (e) => e.textContent);
  await page.focus(`#${program}-terminal textarea`);
  return text;
}

// Waits until beamshot has fired the shot of 1000 V at (5, 3) and waits for the next one.
async function shotFired(page) {
  await page.waitForFunction((echo) => {
    const pieces = window.lab.beamshot.terminal.transcript.map((p) => new TextDecoder().decode(p.bytes)).join('');
    return pieces.includes(echo) && /-{48}\nBeam accelerating voltage in V: $/.test(pieces);
  }, {}, ECHO);
}

async function focused(browser, url) {
  const page = await openPage(browser, url);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await page.focus('#beamshot-terminal textarea');
  return page;
}

// An on-screen keyboard's keys, as Android keyboards send them: a key down with code 229, then the text
// inserted, then the key up; typed one at a time, each once the terminal shows the one before, then as fast
// as the protocol goes.
async function onScreenKeyboard(browser, url) {
  const page = await focused(browser, url);
  const cdp = await page.createCDPSession();
  const key = async (text) => {
    const event = { windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, key: 'Unidentified', code: '' };
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event });
    await cdp.send('Input.insertText', { text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  };
  let typed = '';
  for (const ch of '1000 ') {
    await key(ch);
    typed += ch;
    await waitForPrompt(page, 'beamshot', `${VOLTAGE} ${typed}`.trimEnd());
  }
  for (const ch of '5 3') await key(ch);
  await page.keyboard.press('Enter');
  await shotFired(page);
  equal(JSON.stringify(await received(page, 'beamshot')), JSON.stringify(['1000 5 3\n']), 'the line beamshot received');
  return page;
}

// Dictation: text inserted without any key event, the line end too.
async function dictation(browser, url) {
  const page = await focused(browser, url);
  const cdp = await page.createCDPSession();
  await cdp.send('Input.insertText', { text: '1000 5' });
  await cdp.send('Input.insertText', { text: ' 3' });
  await cdp.send('Input.insertText', { text: '\n' });
  await shotFired(page);
  equal(JSON.stringify(await received(page, 'beamshot')), JSON.stringify(['1000 5 3\n']), 'the line beamshot received');
  return page;
}

// An input method: each word composed (shown while composing, taken when the composition ends), the blanks
// between them inserted directly.
async function composition(browser, url) {
  const page = await focused(browser, url);
  const cdp = await page.createCDPSession();
  for (const [i, word] of ['1000', '5', '3'].entries()) {
    if (i > 0) await cdp.send('Input.insertText', { text: ' ' });
    for (let n = 1; n <= word.length; n++) {
      await cdp.send('Input.imeSetComposition', { text: word.slice(0, n), selectionStart: n, selectionEnd: n });
    }
    await cdp.send('Input.insertText', { text: word });
  }
  // The composed text reaches the page a moment after the composition ends (xterm.js takes it then).
  await page.waitForFunction(() => window.lab.beamshot.terminal.line.chars.join('') === '1000 5 3');
  await page.keyboard.press('Enter');
  await shotFired(page);
  equal(JSON.stringify(await received(page, 'beamshot')), JSON.stringify(['1000 5 3\n']), 'the line beamshot received');
  return page;
}

// Pastes text into the terminal through the clipboard, with Ctrl+V.
async function paste(page, text) {
  const written = await page.evaluate((pasted) => navigator.clipboard.writeText(pasted).then(() => 'ok', (e) => String(e)), text);
  equal(written, 'ok', 'writing the clipboard');
  await page.keyboard.down('Control');
  await page.keyboard.press('v');
  await page.keyboard.up('Control');
}

// A row pasted from a spreadsheet: the tabs reach beamshot as tabs (it takes them as separators), shown as
// blanks up to the tab stops; Backspace takes back a tab whole; "\r\n" ends one line.
async function tabPaste(browser, url) {
  const page = await focused(browser, url);
  // A click on the terminal lets the page write the clipboard.
  await page.click('#beamshot-terminal');
  await paste(page, '10\t');
  // The prompt is 32 columns, "10" ends at 34: the tab reaches 40.
  await page.waitForFunction(() => window.lab.beamshot.terminal.line.chars.join('') === '10\t');
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => window.lab.beamshot.terminal.line.chars.join('') === '10');
  await paste(page, '00\t5\t3\r\n');
  await shotFired(page);
  equal(JSON.stringify(await received(page, 'beamshot')), JSON.stringify(['1000\t5\t3\n']), 'the line beamshot received');
  const lines = await screen(page, 'beamshot');
  equal(lines[0], `${VOLTAGE} 1000    5       3`, 'the pasted line as echoed');
  equal(lines[1], `x-coordinate of the electron beam in cm: y-coordinate of the electron beam in cm: ${ECHO}`, 'the next line');
  // Two rows in one paste, each ended by "\r\n": two shots, no empty line between.
  await paste(page, '1000\t5\t3\r\n1000\t5\t3\r\n');
  await page.waitForFunction(() => window.lab.beamshot.terminal.input.length === 3);
  equal(JSON.stringify(await received(page, 'beamshot')), JSON.stringify(['1000\t5\t3\n', '1000\t5\t3\n', '1000\t5\t3\n']),
    'the lines beamshot received');
  // The announcements: the first shot in the program's order with the prompt last (the first prompt came
  // with the focus, as the terminal's description, and is not announced).
  const texts = await said(page, 'beamshot');
  check(texts[0].startsWith('x-coordinate'), `the first announcement: ${texts[0]}`);
  const shot = texts.join(' ');
  let at = 0;
  for (const part of ['x-coordinate of the electron beam in cm:', '(x, y, V) equals (5cm, 3cm, 1000V).', 'detected',
    'Beam accelerating voltage in V:']) {
    at = shot.indexOf(part, at);
    check(at >= 0, `the shot announced in order (${part}): ${JSON.stringify(texts)}`);
  }
  check(texts.every((t) => !t.includes('\t') && !t.includes('1000 ') && !t.includes('-----')),
    `nothing typed and no rule announced: ${JSON.stringify(texts)}`);
  equal(await waitingFor(page, 'beamshot'), 'Beam accelerating voltage in V:', 'the terminal\'s description');
  return page;
}

// springbox's dialogue and a run as announced: the help in full once and then in a sentence, the invalid-line
// message, the listing with its symbols in words, the reading at the end of the run with its names and units,
// the end sentence; the help said again on request; the description says what the program waits for.
async function announced(browser, url) {
  const page = await openPage(browser, url, '#springbox');
  const lastSaid = (ending) => page.waitForFunction((end) => {
    const ps = document.querySelectorAll('#springbox-said > p');
    return ps.length && ps[ps.length - 1].textContent.endsWith(end);
  }, {}, ending);
  await waitForPrompt(page, 'springbox', HELP_END);
  await lastSaid('endrepeat").');
  equal(await waitingFor(page, 'springbox'), HELP_WAITING, 'the description at the dialogue');
  await type(page, 'springbox', '0.5 2\r');
  await page.waitForFunction(() => document.querySelectorAll('#springbox-said > p').length === 2);
  await type(page, 'springbox', 'x\r');
  await page.waitForFunction(() => document.querySelectorAll('#springbox-said > p').length === 3);
  await type(page, 'springbox', 'begin\r');
  await lastSaid(NAME_PROMPT_END);
  equal(await waitingFor(page, 'springbox'), `Enter name for output file (e.g. "results"). You should use Latin letters and numbers because some special characters ${NAME_PROMPT_END}`,
    'the description at the name prompt');
  await type(page, 'springbox', 'run\r');
  await lastSaid(HELP_AGAIN);
  const texts = await said(page, 'springbox');
  const listing = 'Current experiment sequence: Accelerate the box with a equals plus 2.00 metres per second squared for 0.50 seconds.';
  equal(texts[0].slice(0, 120), 'Varno 2020 - Experiment 2. Enter "(duration in s) (acceleration in metres per second squared)" (e.g. "1.5 minus 0.4") to'.slice(0, 120), 'the first announcement');
  equal(texts[1], `${listing} ${HELP_AGAIN}`, 'the announcement after a step');
  equal(texts[2], `Invalid entry. Please try again. ${listing} ${HELP_AGAIN}`, 'the announcement after an invalid line');
  const run = texts.slice(4).join(' ');
  check(new RegExp('^Begin experiment\\. Time 0\\.50 seconds, force \\d+\\.\\d\\d newtons, acceleration plus 2\\.00 metres per second'
    + ` squared\\. Experiment ended successfully\\. ${HELP_AGAIN.replace(/[.()]/g, '\\$&')}$`).test(run), `the run announced: ${run}`);
  // The help again, on request: the button reads the full help.
  await page.click('#springbox-help');
  await lastSaid('endrepeat").');
  equal((await said(page, 'springbox')).pop(), texts[0].slice(texts[0].indexOf('Enter')), 'the help said again');
  // The screen shows the program's bytes exactly: the help, unchanged, after the run.
  const out = (await transcript(page, 'springbox')).out;
  check(out.endsWith(`${HELP_END}\n`) && out.split(HELP_END).length === 5, 'the help on the screen at every turn');
  return page;
}

const CASES = {
  on_screen_keyboard: onScreenKeyboard,
  dictation,
  composition,
  tab_paste: tabPaste,
  announced,
};
const CHROMIUM_ONLY = ['on_screen_keyboard', 'dictation', 'composition'];

runCase(options, CASES, {
  script: 'typing_test.mjs',
  engines: (options.case || '').split(',').some((name) => CHROMIUM_ONLY.includes(name)) ? ['chromium'] : ENGINES,
  defaultMode: 'file',
  usage: ` (${CHROMIUM_ONLY.join(', ')}: Chromium only)`,
});
