// The class server killed (SIGKILL) while 30 students work, then started again on the same data folder:
// every byte of output a student was shown is on the record, each run the kill cut is kept as interrupted
// with its results file, and every student's page carries on (joins again and fires a shot). Talks to
// 127.0.0.1 only; bounded in students, shots and time.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { after, test } from 'node:test';

import { openStore } from '../store.js';
import { DEFAULT_PROGRAMS_DIR } from '../programs/host.js';
import { seeded, signIn, student } from '../bench/students.mjs';

const here = new URL('..', import.meta.url).pathname;
const programs = process.env.LAB_PROGRAMS_DIR || DEFAULT_PROGRAMS_DIR;
const skip = existsSync(join(programs, 'beamshot_server.js')) ? false : 'the server\'s programs are not built';
const STUDENTS = 30;
const PATIENCE = 60000;
const dir = mkdtempSync(join(tmpdir(), 'class-server-crash-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// The server started on a free port of 127.0.0.1; resolves with { child, base } once it says where it listens.
function startServer(data, port = 0) {
  const child = spawn(process.execPath, [join(here, 'main.mjs'), 'serve', '--host', '127.0.0.1', '--port', String(port), '--data', data, '--programs', programs],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start: ${out}`)), PATIENCE);
    const look = (chunk) => {
      out += chunk;
      const m = /(http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, base: m[1] });
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('exit', (code) => reject(new Error(`the server ended (${code}): ${out}`)));
    // What the server printed, for a failure's message.
    child.printed = () => out;
  });
}

test('killed while 30 students work: what they saw is on the record, and each carries on', { skip, timeout: 600000 }, async () => {
  const data = join(dir, 'data');
  const roster = join(dir, 'roster.txt');
  const keyFile = join(dir, 'key.txt');
  writeFileSync(roster, Array.from({ length: STUDENTS }, (_, i) => `Student ${i + 1}`).join('\n'));
  writeFileSync(keyFile, 'a class key for the crash test\n');
  const made = spawnSync(process.execPath, [join(here, 'main.mjs'), 'class', '--data', data, '--key-file', keyFile, '--kit-code', '7k2m-q9xd-4hwn-b3tc', roster], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  const links = made.stdout.trim().split('\n').map((l) => l.split('\t')[1]);
  assert.equal(links.length, STUDENTS);

  let { child, base } = await startServer(data);
  const figures = { roundTrips: [], rowLateness: [] };
  const students = links.map((link, i) => student(base, link, { rand: seeded(i + 1), shotEvery: 300, runEvery: 3000, runSeconds: 2, figures }));
  for (const [i, s] of students.entries()) await s.start(await signIn(base, links[i]));
  // Work until at least 60 shots have come back and some runs are going, then kill.
  const start = Date.now();
  while (figures.roundTrips.length < 60 && Date.now() - start < PATIENCE) await new Promise((r) => { setTimeout(r, 100); });
  assert.ok(figures.roundTrips.length >= 60, `only ${figures.roundTrips.length} shots came back`);
  const killed = once(child, 'exit');
  child.kill('SIGKILL');
  await killed;
  await Promise.all(students.map((s) => s.closed(PATIENCE)));
  for (const s of students) s.stop();

  // Every byte a student was shown is on the record, in the order shown (the record opened as the next
  // server opens it: a lock the kill left is taken away).
  const store = openStore(data, { server: true });
  let shownBytes = 0;
  try {
    const stored = store.classes().flatMap((c) => store.students(c.id));
    for (const [i, s] of students.entries()) {
      const me = stored.find((x) => x.name === `Student ${i + 1}`);
      for (const program of ['beamshot', 'springbox']) {
        const runs = store.record.runs(me.id).filter((r) => r.program === program);
        const kept = Buffer.concat(runs.flatMap((r) => store.record.events(r.id).filter((e) => e.kind === 'output').map((e) => Buffer.from(e.bytes))));
        const shown = Buffer.concat(s.shown[program]);
        shownBytes += shown.length;
        assert.ok(kept.subarray(0, shown.length).equals(shown), `${me.name}'s ${program}: what was shown is not what the record holds`);
      }
    }
  } finally {
    store.close();
  }

  // Started again: the runs the kill cut are kept as interrupted, and every student carries on.
  ({ child, base } = await startServer(data));
  try {
    const again = openStore(data);
    const runs = again.classes().flatMap((c) => again.students(c.id)).flatMap((x) => again.record.runs(x.id));
    again.close();
    assert.deepEqual(runs.filter((r) => r.endedAt === null), [], 'runs left unended after the restart');
    assert.ok(runs.some((r) => r.ending === 'interrupted'), 'no run kept as interrupted');
    const after2 = { roundTrips: [], rowLateness: [] };
    const carried = links.map((link, i) => student(base, link, { rand: seeded(100 + i), shotEvery: 200, runEvery: 1e9, runSeconds: 1, figures: after2 }));
    const restarted = child;
    for (const [i, s] of carried.entries()) {
      const cookie = await signIn(base, links[i]).catch((e) => {
        throw new Error(`${e.message} (${e.cause?.code ?? ''}) signing in student ${i + 1} after the restart; the server printed: ${restarted.printed()}`);
      });
      await s.start(cookie);
    }
    const t0 = Date.now();
    while (carried.some((s) => s.shown.beamshot.length === 0 || !s.shown.beamshot.some((b) => /Electron detected|not detected/.test(b.toString()))) && Date.now() - t0 < PATIENCE) {
      await new Promise((r) => { setTimeout(r, 100); });
    }
    const resumed = carried.filter((s) => s.shown.beamshot.some((b) => /Electron detected|not detected/.test(b.toString()))).length;
    for (const s of carried) s.stop();
    console.log(`crash: ${STUDENTS} students, ${figures.roundTrips.length} shots before the kill, ${shownBytes} bytes shown, all on the record; `
      + `${resumed} of ${STUDENTS} pages fired a shot after the restart`);
    assert.equal(resumed, STUDENTS);
  } finally {
    const ended = once(child, 'exit');
    child.kill('SIGTERM');
    await ended;
  }
});
