// The class-check command (web/commands/class_check.mjs) on a kit of four made with class-kit's modules: one honest
// zip with right answers, one that names its student but was saved from another student's file, one with an
// edited shot, one student missing, and a zip that is none; its gradebook, its summary and its refusals.
//
//   node class_check_test.mjs --build DIR
//
// DIR is the web edition's build folder (programs/landing.js, the shot's solver, and programs/replay.js, the
// replay of springbox's results files).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { loadLanding } from '../commands/landing.mjs';
import { loadReplay } from '../commands/replay.mjs';
import { parseCsv } from '../core/csv.js';
import { answerKeyCsv, makeKit } from '../core/kit/kit.js';
import { classHandins, handinZip, rightAnswers } from './handins.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({ options: { build: { type: 'string' } } });
const LANDING = resolve(values.build, 'programs', 'landing.js');
const KEY = 'Physics 7b, spring term';
const ROSTER = 'Anna Virtanen\nZoë Ðorđević\n李小龙\nBo Ek\n';
const CODE = '7k2m-q9xd-4hwn-b3tc';

const dir = mkdtempSync(join(tmpdir(), 'class-check-test-'));
try {
  const kit = await makeKit(KEY, ROSTER, { code: CODE });
  const landing = await loadLanding(LANDING);
  const replay = await loadReplay(resolve(values.build, 'programs', 'replay.js'));
  const { handins, flags } = classHandins(kit, landing, replay);
  mkdirSync(join(dir, 'zips'));
  for (const { fileName, bytes } of handins) writeFileSync(join(dir, 'zips', fileName), bytes);
  writeFileSync(join(dir, 'notes.zip'), 'not a zip at all');
  writeFileSync(join(dir, 'roster.txt'), ROSTER);
  writeFileSync(join(dir, 'key.txt'), `${KEY}\n`);
  const run = (...args) => spawnSync(process.execPath, [join(here, '..', 'commands', 'class_check.mjs'), '--landing', LANDING, ...args],
    { encoding: 'utf8', cwd: dir, env: { ...process.env, CLASS_KIT_KEY: undefined } });

  // The folder of zips and a file that is no zip; the gradebook to a file.
  const r = run('--key-file', 'key.txt', 'roster.txt', 'zips', 'notes.zip', '--out', 'gradebook.csv');
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, '');
  assert.match(r.stderr, /^class-check: notes\.zip: Not a hand-in: This file is not a zip/m);
  assert.match(r.stderr, /^4 students checked at level 3: 3 handed in, 1 missing, 3 flagged, 1 zip not checked; gradebook written to gradebook\.csv\.$/m);
  // No --kit-code: every zip states the kit's, and the command says so.
  assert.match(r.stderr, new RegExp(`^class-check: kit code ${CODE}, the one the zips state, as no --kit-code was given\\.$`, 'm'));
  // No --level: every zip states level 3, and the command says that it graded at that level.
  assert.match(r.stderr, /^class-check: graded at level 3, the level every zip states, as no --level was given\.$/m);
  const bytes = readFileSync(join(dir, 'gradebook.csv'));
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const [header, ...rows] = parseCsv(bytes.toString('utf8'));
  const col = (name) => header.indexOf(name);
  assert.deepEqual(rows.map((row) => row[0]), kit.map((s) => s.name));
  assert.deepEqual(rows.map((row) => row[col('flags')]), flags.map((f) => f.join('; ')));
  // Anna typed every true value to four digits: all twelve within tolerance. Bo handed in nothing.
  assert.equal(rows[0][col('score')], '100');
  assert.equal(rows[3][col('score')], '0');
  assert.equal(rows[3][col('charge_x_cm')], '');
  // The true values are the answer key's, in the students' units.
  const key = parseCsv(answerKeyCsv(kit));
  for (const [i, row] of rows.entries()) {
    assert.equal(Number(row[col('charge_x_cm_true')]), Number((Number(key[i + 1][1]) * 100).toPrecision(12)));
    assert.equal(Number(row[col('charge_distance_cm_true')]), Number((-Number(key[i + 1][3]) * 100).toPrecision(12)));
  }
  assert.match(rows[2][col('notes')], /is reported at .*; this apparatus sends it there only with an aiming error/);
  assert.match(rows[1][col('notes')], /The zip was saved from 李小龙's lab file\./);

  // The gradebook to standard output is the same; the key from CLASS_KIT_KEY.
  const out = spawnSync(process.execPath, [join(here, '..', 'commands', 'class_check.mjs'), '--landing', LANDING, 'roster.txt', 'zips', 'notes.zip'],
    { cwd: dir, env: { ...process.env, CLASS_KIT_KEY: KEY } });
  assert.equal(out.status, 0, String(out.stderr));
  assert.deepEqual(out.stdout, bytes);

  // Level 1 and a tolerance of the teacher's: x within 0 cm only if exact (Anna's four digits are).
  writeFileSync(join(dir, 'tolerances.csv'), 'quantity,tolerance\ncharge_x_cm,0\n');
  const level1 = run('--key-file', 'key.txt', '--level', '1', '--tolerances', 'tolerances.csv', 'roster.txt', 'zips');
  assert.equal(level1.status, 0, level1.stderr);
  const [header1, ...rows1] = parseCsv(level1.stdout);
  assert.deepEqual(header1.slice(0, 6), ['student', 'flags', 'charge_x_cm', 'charge_y_cm', 'total_mass_kg', 'score']);
  assert.doesNotMatch(level1.stderr, /graded at level/);
  // Each zip states level 3: noted in its row (Bo handed in none).
  assert.deepEqual(rows1.map((row) => row[header1.indexOf('notes')].includes('The zip states level 3; the class was graded at level 1.')), [true, true, true, false]);

  // A zip that states another level than the others: the command grades no level it was not given.
  mkdirSync(join(dir, 'more'));
  writeFileSync(join(dir, 'more', 'bo.zip'), handinZip({ student: kit[3], level: 1 }));
  const unclear = run('--key-file', 'key.txt', 'roster.txt', 'zips', 'more');
  assert.equal(unclear.status, 2, unclear.stderr);
  assert.equal(unclear.stdout, '');
  assert.match(unclear.stderr, /^class-check: The zips do not all state the same level \(level 1 in 1 zip, level 3 in 3 zips\), so the level to grade at must be chosen: the level the kit was made at\. Give it with --level N\.$/m);
  const given = run('--key-file', 'key.txt', '--level', '1', 'roster.txt', 'zips', 'more');
  assert.equal(given.status, 0, given.stderr);

  // Refusals, with a sentence and the status of a misuse (2) or a failure (1).
  writeFileSync(join(dir, 'bad.csv'), 'charge_z,5%\n');
  const refusals = [
    [['--level', '4', 'roster.txt', 'zips'], 2, /--level takes 1, 2, 3, not "4"/],
    [['--grade-on', 'luck', 'roster.txt', 'zips'], 2, /--grade-on takes tolerance, uncertainty, both, not "luck"/],
    [['--tolerances', 'bad.csv', 'roster.txt', 'zips'], 1, /"charge_z", which is no quantity/],
    [['roster.txt', 'zips'], 2, /no class key: give --key-file FILE/],
    [['roster.txt'], 2, /^Usage: \.\/run\.sh class-check/],
    [['--key-file', 'key.txt', '--kit-code', 'not a code', 'roster.txt', 'zips'], 1, /A kit code is 16 letters and digits/],
    [['--key-file', 'key.txt', '--kit-version', '2', '--kit-code', CODE, 'roster.txt', 'zips'], 2, /--kit-code is for kits of version 3 only/],
  ];
  for (const [args, status, message] of refusals) {
    const refused = run(...args);
    assert.equal(refused.status, status, `${args.join(' ')}: ${refused.stderr}`);
    assert.match(refused.stderr, message);
  }
  // Another key, or another kit's code: not one zip fits the kit, and the command says so.
  for (const args of [['--key', 'Physics 7b, autumn term'], ['--key-file', 'key.txt', '--kit-code', '7K2M Q9XD 4HWN B3TD']]) {
    const wrongKit = run(...args, 'roster.txt', 'zips');
    assert.equal(wrongKit.status, 0, wrongKit.stderr);
    assert.match(wrongKit.stderr, /^class-check: No zip was saved from a file of this kit: check the class key/m);
  }
  // The kit's code as given, in capitals and blanks: the gradebook of the code the zips state.
  const given3 = run('--key-file', 'key.txt', '--kit-code', CODE.toUpperCase().replace(/-/g, ' '), 'roster.txt', 'zips', 'notes.zip');
  assert.equal(given3.status, 0, given3.stderr);
  assert.doesNotMatch(given3.stderr, /the one the zips state/);
  assert.deepEqual(Buffer.from(given3.stdout, 'utf8'), bytes);
  // A kit made before kits had a code (version 2) still checks, with its version given; without it, the
  // command asks for the code that such zips cannot state.
  const kit2 = await makeKit(KEY, ROSTER, { version: 2 });
  mkdirSync(join(dir, 'v2'));
  writeFileSync(join(dir, 'v2', 'anna.zip'), handinZip({ student: kit2[0], level: 1, typed: rightAnswers(kit2[0].apparatus, 1) }));
  const v2 = run('--key-file', 'key.txt', '--kit-version', '2', '--level', '1', 'roster.txt', 'v2');
  assert.equal(v2.status, 0, v2.stderr);
  const [header2, anna2] = parseCsv(v2.stdout);
  assert.deepEqual([anna2[0], anna2[header2.indexOf('score')]], ['Anna Virtanen', '100']);
  const noCode = run('--key-file', 'key.txt', '--level', '1', 'roster.txt', 'v2');
  assert.equal(noCode.status, 2, noCode.stderr);
  assert.match(noCode.stderr, /^class-check: No zip states the kit code of a kit of version 3: give the kit's code .*\. Give it with --kit-code CODE\.$/m);
  const help = run('--help');
  assert.equal(help.status, 0);
  assert.match(help.stdout, /Writes the gradebook as CSV \(UTF-8 with a byte-order mark\) to standard\noutput, or to FILE with --out/);
  console.log('class-check: flags, gradebook and refusals as expected');
} finally {
  rmSync(dir, { recursive: true, force: true });
}
