// The class server in a real browser, end to end: the teacher signs in and makes a class in the pages; two
// students open their links, fire shots, run springbox and answer; a reload carries on where the student was;
// the live view shows their work; the check from the record grades it, and a student's exported zip checked
// offline gives the same gradebook row. Every HTTP body and socket frame the server sends is searched for
// the apparatus's values and the seed. The pages pass axe, at desktop and phone width.
//
//   node class_page_browser.mjs --engine chromium|firefox [--build WEB_EDITION_BUILD_DIR] [--shots DIR]
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import {
  AXE_SOURCE, HELP_END, NAME_PROMPT_END, PATIENCE, VOLTAGE, check, downloadedBytes, equal, launch, newPage, screen, type, waitForPrompt,
} from '../../web/tests/lab.mjs';
import { readArchive } from '../../web/core/archive.js';
import { fingerprint } from '../../web/core/check/handin.js';
import { downloadName } from '../../web/core/labfile.js';
import { checkClass } from '../../web/core/check/class_check.js';
import { gradebookCsv } from '../../web/core/check/gradebook.js';
import { makeKit } from '../../web/core/kit/kit.js';
import { apparatusOf, fromBase64, programArguments } from '../../web/core/kit/variant.js';
import { loadLanding } from '../../web/commands/landing.mjs';
import { loadReplay } from '../../web/commands/replay.mjs';
import { makeServer } from '../http/app.js';
import { keepInterruptedRuns, makeLabs } from '../lab/bridge.js';
import { loadPrograms } from '../programs/host.js';
import { hashPassword } from '../secrets.js';
import { openStore } from '../store.js';

const { values: options } = parseArgs({
  options: { engine: { type: 'string', default: 'chromium' }, build: { type: 'string', default: join(import.meta.dirname, '..', '..', 'build-tests', 'web-edition') }, shots: { type: 'string' } },
});
const programs = join(options.build, 'programs');
const PASSWORD = 'a long teacher password';
const KEY = 'Physics 7b, spring term, the server';
const ROSTER = 'Anna Virtanen,20231234\nBo <b>&amp;</b>\n';

// The server, with every body and frame it sends kept to be searched (s.sent).
async function startServer(dir) {
  const store = openStore(join(dir, 'data'));
  store.setSetting('teacher_password', await hashPassword(PASSWORD));
  const checkers = async () => ({ landing: await loadLanding(join(programs, 'landing.js')), replay: await loadReplay(join(programs, 'replay.js')) });
  const s = { store, sent: [], checkers };
  await listen(s, 0);
  return s;
}

// The server on the port (0: a free one) over s's record, as the serve command starts it: s.labs, s.server,
// s.base.
async function listen(s, port) {
  keepInterruptedRuns(s.store.record);
  s.labs = makeLabs(s.store.record, loadPrograms(programs));
  s.server = await makeServer({
    store: s.store,
    studentPage: join(options.build, 'test-page', 'class-page'),
    onStudentSocket: (ws, student) => {
      const send = ws.send.bind(ws);
      ws.send = (data, ...rest) => { s.sent.push(String(data)); return send(data, ...rest); };
      s.labs.join(ws, student);
    },
    checkers: s.checkers,
    log: () => {},
  });
  s.server.app.server.prependListener('request', (request, response) => {
    const chunks = [];
    const { write, end } = response;
    response.write = function (chunk, ...rest) { if (chunk) chunks.push(Buffer.from(chunk)); return write.call(this, chunk, ...rest); };
    response.end = function (chunk, ...rest) {
      if (chunk && typeof chunk !== 'function') chunks.push(Buffer.from(chunk));
      s.sent.push(Buffer.concat(chunks).toString('latin1'));
      return end.call(this, chunk, ...rest);
    };
  });
  s.base = await s.server.listen({ port, host: '127.0.0.1' });
}

const axe = async (page, what) => {
  await page.evaluate(AXE_SOURCE);
  const found = await page.evaluate(async () => (await window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'],
  })).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  equal(found.join('\n'), '', `axe on ${what}`);
};
// Presses Tab until the element the selector finds has the focus (at most 40 times).
async function tabTo(page, selector) {
  for (let i = 0; i < 40; i++) {
    if (await page.$eval(selector, (e) => e === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${selector}`);
}
const shoot = async (page, keys, count) => {
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await type(page, 'beamshot', keys);
  await page.waitForFunction((n) => window.lab.beamshot.log.shots.length === n, {}, count);
};
const shot = (page, name) => (options.shots ? page.screenshot({ path: join(options.shots, `class-server-${name}-${options.engine}.png`), fullPage: true }) : null);

async function main() {
  const dir = mkdtempSync(join(tmpdir(), 'class-server-page-'));
  if (options.shots) mkdirSync(options.shots, { recursive: true });
  const s = await startServer(dir);
  const browser = await launch(options.engine);
  try {
    // The teacher signs in and makes the class.
    const teacherContext = browser.createBrowserContext ? await browser.createBrowserContext() : browser;
    const teacher = await newPage(teacherContext);
    // By the keyboard alone: Tab to the password, type it, Enter.
    await teacher.goto(`${s.base}/`);
    await tabTo(teacher, '#password');
    await teacher.keyboard.type(PASSWORD);
    await Promise.all([teacher.waitForNavigation(), teacher.keyboard.press('Enter')]);
    equal(new URL(teacher.url()).pathname, '/teacher', 'the teacher\'s page after signing in');
    await axe(teacher, 'the classes page');
    // The new class's form by the keyboard alone too: each field in turn, the level chosen with the arrow keys.
    await tabTo(teacher, '#name');
    await teacher.keyboard.type('Physics 7b');
    await tabTo(teacher, '#roster');
    await teacher.keyboard.type(ROSTER);
    await tabTo(teacher, '#key');
    await teacher.keyboard.type(KEY);
    await tabTo(teacher, '#level');
    await teacher.keyboard.press('ArrowUp');
    equal(await teacher.$eval('#level', (e) => e.value), '2', 'the level chosen by key');
    await tabTo(teacher, 'form[action="/teacher/classes"] button');
    await Promise.all([teacher.waitForNavigation(), teacher.keyboard.press('Enter')]);
    const classPath = new URL(teacher.url()).pathname;
    check(/^\/teacher\/classes\/\d+$/.test(classPath), `the class's page: ${classPath}`);
    const links = await teacher.$$eval('td.link', (cells) => cells.map((c) => c.textContent));
    equal(links.length, 2, 'links on the class page');
    await axe(teacher, 'the class page');
    await shot(teacher, 'class');
    await teacher.goto(`${s.base}${classPath}/slips`);
    await axe(teacher, 'the slips');
    await shot(teacher, 'slips');
    const stored = s.store.classes()[0];
    const students = s.store.students(stored.id);

    // Anna: a shot, a springbox run, an answer.
    const annaContext = browser.createBrowserContext ? await browser.createBrowserContext() : browser;
    const anna = await newPage(annaContext);
    await anna.goto(links[0]);
    await anna.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
    equal(await anna.$eval('#your-name', (e) => e.value), 'Anna Virtanen', 'the name on the page');
    await shoot(anna, '1000 5 3\r', 1);
    await anna.click('[data-tab="springbox"]');
    await waitForPrompt(anna, 'springbox', HELP_END);
    await type(anna, 'springbox', '0.1 0 begin\r');
    await waitForPrompt(anna, 'springbox', NAME_PROMPT_END);
    await type(anna, 'springbox', 't\r');
    await anna.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].map((e) => e.textContent).join() === 't.txt');
    await anna.$eval('#answer-charge_x_cm', (e) => { e.value = '4.5'; e.dispatchEvent(new Event('input', { bubbles: true })); });
    const annaStored = students[0];
    const deadline = Date.now() + PATIENCE;
    while (s.store.record.answers(annaStored.id).charge_x_cm !== '4.5' && Date.now() < deadline) await new Promise((r) => { setTimeout(r, 50); });
    equal(s.store.record.answers(annaStored.id).charge_x_cm, '4.5', 'the answer on the record');
    await axe(anna, 'the student\'s page');

    // A reload carries on: the beamshot run's screen as it was, the shot, the file and the answer.
    const before = (await screen(anna, 'beamshot')).join('\n');
    await anna.reload();
    await anna.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running && window.lab.beamshot.log.shots.length === 1).catch(async (e) => {
      const state = await anna.evaluate(() => JSON.stringify({ lab: Boolean(window.lab), running: window.lab?.beamshot.terminal.running,
        shots: window.lab?.beamshot.log.shots, notes: [...document.querySelectorAll('.note:not([hidden])')].map((n) => n.id), refused: document.getElementById('server-refused')?.textContent }));
      throw new Error(`${e.message}: ${state}; ${anna.errors.join('; ')}`);
    });
    await anna.waitForFunction(() => [...document.querySelectorAll('#springbox-files .file-name')].map((e) => e.textContent).join() === 't.txt');
    await anna.click('[data-tab="beamshot"]');
    await waitForPrompt(anna, 'beamshot', VOLTAGE);
    equal((await screen(anna, 'beamshot')).join('\n'), before, 'beamshot\'s screen after the reload');
    equal(await anna.$eval('#answer-charge_x_cm', (e) => e.value), '4.5', 'the answer after the reload');
    await shoot(anna, '500 -5 2\r', 2);
    // What the page was sent is what the record holds, byte for byte.
    const runs = s.store.record.runs(annaStored.id).filter((r) => r.program === 'beamshot');
    equal(runs.length, 1, 'beamshot runs on the record (the reload joined the run)');
    const kept = Buffer.concat(s.store.record.events(runs[0].id).filter((e) => e.kind === 'output').map((e) => Buffer.from(e.bytes))).toString();
    const shown = await anna.evaluate(() => new TextDecoder().decode(new Uint8Array(window.lab.beamshot.terminal.transcript.flatMap((p) => [...p.bytes]))));
    check(kept.startsWith(shown) && shown.includes('(x, y, V) = (-5.0cm, 2.0cm, 500.0V)'), `the record holds what the page shows:\n${shown}\n---\n${kept}`);
    // Download all in the server's page: the student's own copy, from the same lab file's zip, checks as the
    // teacher's export of the record does.
    await anna.click('#download-all');
    const own = await downloadedBytes(anna, downloadName('Anna Virtanen', 'bench-experiments.zip'));
    const ownZip = readArchive(new Uint8Array(own));
    equal(ownZip.manifest.fingerprint, fingerprint(fromBase64(annaStored.seed)), 'the fingerprint in the student\'s own zip');
    equal(ownZip.shots.length, 2, 'shots in the student\'s own zip');
    equal(ownZip.files.map((f) => f.name).join(), 't.txt', 'results files in the student\'s own zip');
    await anna.setViewport({ width: 390, height: 844 });
    await axe(anna, 'the student\'s page on a phone');
    await shot(anna, 'student-phone');

    // Bo: a shot.
    const boContext = browser.createBrowserContext ? await browser.createBrowserContext() : browser;
    const bo = await newPage(boContext);
    await bo.goto(links[1]);
    await bo.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
    await shoot(bo, '2000 0 0\r', 1);

    // The server stopped and started again: the page says the connection is lost, comes back by itself, and
    // its beamshot starts afresh (the run the stop cut is kept as interrupted); the shots stay.
    s.labs.close();
    await s.server.close();
    await anna.waitForFunction(() => !document.getElementById('connection-note').hidden);
    await listen(s, Number(new URL(s.base).port));
    await anna.waitForFunction(() => document.getElementById('connection-note').hidden);
    await shoot(anna, '300 1 1\r', 3);
    equal(s.store.record.runs(annaStored.id).filter((r) => r.program === 'beamshot').map((r) => r.ending).join(), 'interrupted,', 'Anna\'s beamshot runs');

    // The live view shows both.
    await teacher.goto(`${s.base}${classPath}/live`);
    await teacher.waitForFunction(() => document.querySelectorAll('#live tbody tr').length === 2
      && [...document.querySelectorAll('#live tbody tr')].map((r) => r.cells[3]?.textContent).join() === '3,1');
    await axe(teacher, 'the live view');
    await shot(teacher, 'live');

    // The check from the record, and Anna's zip checked offline as the class-check command checks it.
    await teacher.goto(`${s.base}${classPath}/check`);
    await axe(teacher, 'the check page');
    const gradebook = await teacher.evaluate(async (path) => {
      const form = new URLSearchParams({ tolerances: '', gradeOn: 'tolerance', format: 'csv' });
      return (await fetch(`${path}/check`, { method: 'POST', body: form })).text();
    }, classPath);
    const zip = await teacher.evaluate(async (path) => Array.from(new Uint8Array(await (await fetch(`${path}/students/0/work.zip`)).arrayBuffer())), classPath);
    const kit = await makeKit(KEY, ROSTER, { level: 2, code: stored.kitCode });
    const { landing, replay } = await s.checkers();
    const offline = gradebookCsv(await checkClass({ kit, level: 2, handins: [{ fileName: 'anna.zip', bytes: new Uint8Array(zip) }], landing, replay }));
    const row = (csv, name) => csv.split('\n').find((l) => l.startsWith(name) || l.startsWith(`"${name}`));
    check(row(gradebook, 'Anna Virtanen'), `Anna's row in the gradebook:\n${gradebook}`);
    equal(row(offline, 'Anna Virtanen'), row(gradebook, 'Anna Virtanen'), 'Anna\'s row checked offline and from the record');

    // Nothing the server sent holds a value of the apparatus or a seed.
    for (const student of students) {
      const seed = fromBase64(student.seed);
      const args = programArguments(apparatusOf(seed));
      const secrets = [student.seed, Buffer.from(seed).toString('hex'), ...args.beamshot, ...args.springbox].filter((t) => String(t).length >= 6);
      const frames = s.sent.flatMap((frame) => [frame, ...[...frame.matchAll(/"bytes":"([^"]*)"/g)].map((m) => Buffer.from(m[1], 'base64').toString('latin1'))]);
      // The teacher's zip of the record holds the values' fingerprint only; the teacher's pages hold no seed either.
      for (const secret of secrets) check(!frames.some((f) => f.includes(String(secret))), `something sent holds ${secret}`);
    }
    console.log(`class server (${options.engine}): ${s.sent.length} bodies and frames searched; Anna's gradebook row the same from the record and offline:\n${row(gradebook, 'Anna Virtanen')}`);
    for (const page of [teacher, anna, bo]) equal(page.errors.join('\n'), '', 'errors in a page');
  } finally {
    await browser.close();
    s.labs.close();
    await s.server.close();
    s.store.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => { console.log(`class server (${options.engine}): passed`); process.exit(0); }, (e) => { console.error(e.stack || e); process.exit(1); });
