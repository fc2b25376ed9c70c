// A hand-in zip read within limits (core/check/reader.js, core/archive.js's readArchive): hostile zips refused
// or read in part with a note, each without unpacking more than it may; every copy in a zip compared with what
// it copies; shots that beamshot cannot have printed told apart; honest zips read as they were written.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { strToU8, zipSync } from 'fflate';

import { answersCsv, readAnswersCsv } from '../../core/answers.js';
import { archiveEntries, csvBytes, readArchive } from '../../core/archive.js';
import { checkClass } from '../../core/check/class_check.js';
import { fingerprint } from '../../core/check/handin.js';
import { MAX_ENTRIES, MAX_ENTRY_BYTES } from '../../core/check/reader.js';
import { makeKit } from '../../core/kit/kit.js';
import { resultsCsv } from '../../core/results.js';
import { parseShotsCsv, unprintable } from '../../core/shots.js';
import { classHandins, handinZip, randomSource, restingRun } from '../handins.mjs';

import { landing, needsBoth, replay } from '../checkers.mjs';

const NOW = Date.UTC(2026, 11, 17, 12, 0, 0);
const MANIFEST = { student: 'Ana', level: 1, kit: 2, page_version: 'test', fingerprint: '00' };
const SHOTS = [
  { voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' },
  { voltage: '300.0', aimX: '-6.0', aimY: '0.0', hitX: '', hitY: '' },
];
const RUN = restingRun(1.5, 0.9, randomSource(3));
const TYPED = { charge_x_cm: '5,4', charge_y_cm: '-2.1', total_mass_kg: '1.5' };

// The entries of an honest zip as Download all makes them, each as bytes, for a case to change.
function honestEntries() {
  const bytes = strToU8(RUN);
  const entries = archiveEntries(SHOTS, [{ path: '/run.txt', bytes, length: bytes.length, open: false, time: NOW }], NOW, MANIFEST,
    answersCsv(1, TYPED));
  return Object.fromEntries(Object.entries(entries).map(([name, [data]]) => [name, data]));
}

// The honest zip's entries but one.
const without = (left) => Object.fromEntries(Object.entries(honestEntries()).filter(([name]) => name !== left));

// What the honest zip reads back as.
const HONEST = {
  manifest: MANIFEST, answers: readAnswersCsv(answersCsv(1, TYPED)), shots: SHOTS,
  files: [{ name: 'run.txt', bytes: strToU8(RUN), time: NOW, interrupted: false }], notes: [], mismatches: [],
};

/** @type {(entries: Record<string, Uint8Array | string>) => Uint8Array} */
const zip = (entries) => zipSync(Object.fromEntries(Object.entries(entries).map(([name, data]) => [name, typeof data === 'string' ? strToU8(data) : data])), { level: 6 });

// The zip with the directory's record of one entry changed: its size unpacked (at 24) or its method (at 10).
function patched(bytes, name, { size, compression }) {
  const out = bytes.slice();
  const view = new DataView(out.buffer);
  const end = out.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50, 'a zip without a comment');
  let at = view.getUint32(end + 16, true);
  for (let i = 0; i < view.getUint16(end + 10, true); i++) {
    const nameLength = view.getUint16(at + 28, true);
    if (new TextDecoder().decode(out.subarray(at + 46, at + 46 + nameLength)) === name) {
      if (size !== undefined) view.setUint32(at + 24, size, true);
      if (compression !== undefined) {
        view.setUint16(at + 10, compression, true);
        view.setUint16(view.getUint32(at + 42, true) + 8, compression, true);
      }
    }
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

// A bomb: an entry just over the limit of one entry, of blanks, which DEFLATE packs to about 9 KB.
const bomb = zip({ ...honestEntries(), 'springbox/big.txt': new Uint8Array(MAX_ENTRY_BYTES + 1024).fill(32) });
// Bytes that do not compress, so that the directory may declare them 1000 times as many.
const noise = (n) => {
  const random = randomSource(n);
  return Uint8Array.from({ length: n }, () => Math.floor(random.uniform() * 256));
};
const TOO_LARGE = Object.fromEntries(['a', 'b', 'c', 'd', 'e'].map((name) => [`springbox/${name}.txt`, noise(7200)]));

// Each hostile zip and what reading it gives: what changes from the honest reading, or the sentence it is
// refused with.
const CASES = [
  ['an entry over the limit by its declared size: not unpacked, and said', () => bomb,
    { notes: ['springbox/big.txt could not be read (it unpacks to more than 8 MB): it was not checked.'] }],
  ['an entry that unpacks to more than its declared size: the zip refused', () => patched(bomb, 'springbox/big.txt', { size: 1000 }),
    'This zip\'s springbox/big.txt unpacks to more than the zip declares: it was not saved by "Download all".'],
  ['entries declared more than 32 MB in all: the zip refused', () => Object.keys(TOO_LARGE).reduce(
    (bytes, name) => patched(bytes, name, { size: 7 * 1024 * 1024 }), zip({ ...honestEntries(), ...TOO_LARGE })),
  'This zip unpacks to more than 32 MB, far more than a hand-in.'],
  ['more entries than a hand-in has: the zip refused', () => zip({ ...honestEntries(),
    ...Object.fromEntries(Array.from({ length: MAX_ENTRIES }, (_, i) => [`other/${i}.txt`, '']))}),
  'This zip holds more than 1000 files, far more than a hand-in.'],
  ['entries not read are not unpacked: one that cannot be, one that unpacks to more than declared', () => patched(patched(
    zip({ ...honestEntries(), 'notes.bin': new Uint8Array(64).fill(255), 'other/big.txt': new Uint8Array(MAX_ENTRY_BYTES + 1024).fill(32) }),
    'notes.bin', { compression: 8 }), 'other/big.txt', { size: 1000 }), {}],
  ['files.json of another shape: the files without their times', () => zip({ ...honestEntries(), 'springbox/files.json': '{"name":"run.txt"}' }),
    { files: [{ ...HONEST.files[0], time: null }],
      notes: ['springbox/files.json could not be read (it is not a list of files): the results files were read without their times and marks.'] }],
  ['answers.csv saved again by a spreadsheet with ";": no answers, and said', () => zip({ ...honestEntries(),
    'answers.csv': csvBytes('quantity;label;unit;answer;typed\r\ncharge_x_cm;x of the charge;cm;5,4;5,4\r\n') }),
  { answers: null, notes: ['answers.csv could not be read (it is not a list of answers): its answers were not graded.'] }],
  ['answers.csv with a quote left open', () => zip({ ...honestEntries(), 'answers.csv': 'quantity,"label\n' }),
    { answers: null, notes: ['answers.csv could not be read (it is not a list of answers): its answers were not graded.'] }],
  ['a manifest of another shape: none, and said', () => zip({ ...honestEntries(), 'manifest.json': '{"student":5}' }),
    { manifest: null, notes: ['manifest.json could not be read (it is not a manifest as the page writes it): the zip was taken for one saved by an older version of the page, which has none.'] }],
  ['a damaged manifest', () => zip({ ...honestEntries(), 'manifest.json': '{' }),
    { manifest: null, notes: ['manifest.json could not be read (it is damaged): the zip was taken for one saved by an older version of the page, which has none.'] }],
  ['shots.csv edited: a mismatch', () => zip({ ...honestEntries(), 'beamshot/shots.csv': csvBytes('voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,4.9,2.6\n300.0,-6.0,0.0,,\n') }),
    { mismatches: ['beamshot/shots.csv does not match beamshot/shots.json.'] }],
  ['shots.csv left out: a mismatch', () => zip(without('beamshot/shots.csv')), { mismatches: ['beamshot/shots.json has no copy beamshot/shots.csv beside it.'] }],
  ['shots.json of another shape: the shots from shots.csv', () => zip({ ...honestEntries(), 'beamshot/shots.json': '[{"voltage":1000}]' }),
    { notes: ['beamshot/shots.json could not be read (it is not a list of shots): its shots were read from beamshot/shots.csv.'] }],
  ['a results file\'s CSV edited: a mismatch', () => zip({ ...honestEntries(), 'springbox/run.csv': csvBytes('time_s,force_N,acceleration_m_s2\n0.00,14.70,0.00\n') }),
    { mismatches: ['springbox/run.csv does not match springbox/run.txt.'] }],
  ['a results file without its CSV, and a CSV without its results file', () => zip({ ...without('springbox/run.csv'),
    'springbox/lost.csv': honestEntries()['springbox/run.csv'] }), { mismatches: ['springbox/lost.csv is the copy of no results file in the zip.', 'springbox/run.txt has no copy springbox/run.csv beside it.'] }],
  ['more shots than a zip gives', () => {
    const many = Array.from({ length: 2001 }, (_, i) => ({ ...SHOTS[1], voltage: `${i + 1}` }));
    const entries = archiveEntries(many, [], NOW, MANIFEST);
    return zip(Object.fromEntries(Object.entries(entries).map(([name, [data]]) => [name, data])));
  }, { answers: null, files: [], shots: Array.from({ length: 2000 }, (_, i) => ({ ...SHOTS[1], voltage: `${i + 1}` })),
    notes: ['The zip holds 2001 shots: only the first 2000 were read.'] }],
  ['more lines of results files than a zip gives', () => zip({ ...honestEntries(), 'springbox/long.txt': '\n'.repeat(200000),
    'springbox/long.csv': csvBytes('time_s,force_N,acceleration_m_s2\n') }),
  { notes: ['springbox/long.txt was not read: the zip\'s results files hold more than 200000 lines in all.'] }],
  ['a zip of an older page (shots.csv only, no BOM): no mismatch', () => zip({
    'beamshot/shots.csv': 'voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\r\n1000,5,3,4.9,2.7\r\n300.0,-6.0,0.0,,\r\n',
    'springbox/run.txt': RUN, 'springbox/run.csv': resultsCsv(RUN),
  }), { manifest: null, answers: null, files: [{ ...HONEST.files[0], time: null }] }],
  ['shots.csv alone, not a list of shots: no shots, and said', () => zip({ 'beamshot/shots.csv': 'a,b\n1,2\n' }),
    { manifest: null, answers: null, shots: [], files: [], notes: ['beamshot/shots.csv could not be read (it is not a list of shots): its shots were not checked.'] }],
];

for (const [name, make, expected] of CASES) {
  test(`hostile zip: ${name}`, () => {
    const bytes = make();
    if (typeof expected === 'string') {
      assert.throws(() => readArchive(bytes), (error) => {
        assert.equal(error.message, expected);
        return true;
      });
      return;
    }
    const got = readArchive(bytes);
    const want = { ...HONEST, ...expected };
    for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], key);
  });
}

// A zip read by a Node.js of its own: how much the reading raised that process's peak memory (kB), and what
// it said.
function peakOfReading(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'reader-test-'));
  try {
    writeFileSync(join(dir, 'bomb.zip'), bytes);
    const script = `import { readFileSync } from 'node:fs';
      import { readArchive } from ${JSON.stringify(new URL('../../core/archive.js', import.meta.url).href)};
      const bytes = new Uint8Array(readFileSync(process.argv[1]));
      const before = process.resourceUsage().maxRSS;
      let said;
      try { readArchive(bytes); said = 'read'; } catch (error) { said = error.message; }
      console.log(JSON.stringify({ said, raised: process.resourceUsage().maxRSS - before }));`;
    const run = spawnSync(process.execPath, ['--input-type=module', '-e', script, join(dir, 'bomb.zip')], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return JSON.parse(run.stdout);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A bomb of 32 MB declared as 1000 bytes: fed to the inflater whole, it would take twice that.
test('a bomb that lies about its size is stopped within a step: the reading takes a few MB at most', () => {
  const bytes = patched(zip({ ...honestEntries(), 'springbox/big.txt': new Uint8Array(32 * 1024 * 1024).fill(32) }), 'springbox/big.txt', { size: 1000 });
  const { said, raised } = peakOfReading(bytes);
  assert.match(said, /springbox\/big\.txt unpacks to more than the zip declares/);
  assert.ok(raised < 16 * 1024, `the peak rose by ${raised} kB`);
});

test('numbers as beamshot prints them: its first format (%g) or, after a hit, one decimal', () => {
  const shot = (fields) => ({ ...SHOTS[0], ...fields });
  // Printable: the general format's forms, -0, a small number with its exponent, the edges of each range.
  const printable = [{}, { voltage: '1', aimX: '-20', aimY: '20' }, { voltage: '10000.0', aimX: '-20.0', aimY: '-0.0' },
    { aimX: '-0', aimY: '1e-05' }, { aimX: '0.0001', aimY: '-1.23457e-05' }, { voltage: '9999.99' }, { hitX: '-0.0', hitY: '20.0' },
    { hitX: '', hitY: '' }];
  for (const fields of printable) assert.equal(unprintable(shot(fields), 1), null, JSON.stringify(fields));
  const cases = [
    [{ hitX: '9.1cm' }, 'Shot 1 (1000 V aimed at (5, 3) cm, detected at (9.1cm, 2.7) cm) could not have been printed by beamshot: it prints a hit with one decimal, not as "9.1cm".'],
    [{ hitY: 'abc' }, 'Shot 1 (1000 V aimed at (5, 3) cm, detected at (4.9, abc) cm) could not have been printed by beamshot: it prints a hit with one decimal, not as "abc".'],
    [{ hitX: '4.91' }, 'Shot 1 (1000 V aimed at (5, 3) cm, detected at (4.91, 2.7) cm) could not have been printed by beamshot: it prints a hit with one decimal, not as "4.91".'],
    [{ hitY: '' }, 'Shot 1 (1000 V aimed at (5, 3) cm, detected at (4.9, ) cm) could not have been printed by beamshot: it prints both coordinates of a hit or neither.'],
    [{ hitX: '20.1' }, 'Shot 1 (1000 V aimed at (5, 3) cm, detected at (20.1, 2.7) cm) could not have been printed by beamshot: its detector reaches from -20 to 20 cm only.'],
    [{ voltage: '20000' }, 'Shot 1 (20000 V aimed at (5, 3) cm, detected at (4.9, 2.7) cm) could not have been printed by beamshot: it takes voltages of 1 to 10000 V only.'],
    [{ voltage: '0.5' }, 'Shot 1 (0.5 V aimed at (5, 3) cm, detected at (4.9, 2.7) cm) could not have been printed by beamshot: it takes voltages of 1 to 10000 V only.'],
    [{ aimX: '25', hitX: '', hitY: '' }, 'Shot 1 (1000 V aimed at (25, 3) cm, not detected) could not have been printed by beamshot: it takes aims of -20 to 20 cm only.'],
    [{ aimY: '-20.1' }, 'Shot 1 (1000 V aimed at (5, -20.1) cm, detected at (4.9, 2.7) cm) could not have been printed by beamshot: it takes aims of -20 to 20 cm only.'],
    [{ voltage: '1e3' }, 'Shot 1 (1e3 V aimed at (5, 3) cm, detected at (4.9, 2.7) cm) could not have been printed by beamshot: it prints no number as "1e3".'],
    [{ aimX: '5.0' }, 'Shot 1 (1000 V aimed at (5.0, 3) cm, detected at (4.9, 2.7) cm) could not have been printed by beamshot: it prints the voltage and the aim of a shot in one number format, not two.'],
  ];
  for (const [fields, sentence] of cases) assert.equal(unprintable(shot(fields), 1), sentence);
  for (const text of ['05', '5.', '+5', ' 5', '0.00001', '1.0000001', 'NaN', 'Infinity', '0x10', '']) {
    assert.match(unprintable(shot({ aimX: text }), 7), /^Shot 7 .* could not have been printed by beamshot: it prints no number as /, text);
  }
  assert.match(unprintable(shot({ voltage: 'x'.repeat(100) }), 2), /^Shot 2 \(x{23}… V aimed .*"x{23}…"\.$/);
  // Every shot the native beamshot printed, in both formats, hits and misses.
  for (const name of ['strong', 'weak']) {
    const shots = parseShotsCsv(readFileSync(new URL(`fixtures/honest_shots_${name}.csv`, import.meta.url), 'utf8'));
    assert.ok(shots.some((s) => s.voltage === '30') && shots.some((s) => s.voltage === '10000.0'), 'both formats');
    assert.deepEqual(shots.map((s, i) => unprintable(s, i + 1)).filter(Boolean), [], name);
  }
});

test('shots.csv read back: each line a field for each of the shot\'s fields', () => {
  assert.deepEqual(parseShotsCsv('voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,,\n'), [{ ...SHOTS[0], hitX: '', hitY: '' }]);
  assert.throws(() => parseShotsCsv('voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3\n'), /not a list of shots/);
  assert.throws(() => parseShotsCsv('voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,4.9,2.7,1\n'), /not a list of shots/);
});

const noSolver = () => () => { throw new Error('a shot beamshot cannot have printed is not traced'); };

test('the check flags a zip whose copies differ or whose shots beamshot cannot have printed', async () => {
  const kit = await makeKit('Physics 7b, spring term', 'Anna Virtanen\nBo Ek\n', { version: 1 });
  const [anna, bo] = kit;
  const shots = [{ voltage: '1000', aimX: '5', aimY: '3', hitX: '9.1cm', hitY: '2.7' }, { voltage: '20000', aimX: '5', aimY: '3', hitX: '', hitY: '' },
    { voltage: '1000', aimX: '25', aimY: '3', hitX: '', hitY: '' }];
  const entries = archiveEntries([], [], NOW, { student: bo.name, page_version: 'test', fingerprint: fingerprint(bo.seed), level: 3, kit: 1 });
  const edited = zip({ ...Object.fromEntries(Object.entries(entries).map(([name, [data]]) => [name, data])),
    'beamshot/shots.csv': csvBytes('voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,4.9,2.7\n') });
  const handins = [{ fileName: 'anna.zip', bytes: handinZip({ student: anna, shots }) }, { fileName: 'bo.zip', bytes: edited }];
  const { rows } = await checkClass({ kit, level: 3, handins, landing: noSolver });
  assert.ok(rows[0].flags.includes('data-not-from-apparatus'));
  for (const sentence of [
    'Shot 1 (1000 V aimed at (5, 3) cm, detected at (9.1cm, 2.7) cm) could not have been printed by beamshot: it prints a hit with one decimal, not as "9.1cm".',
    'Shot 2 (20000 V aimed at (5, 3) cm, not detected) could not have been printed by beamshot: it takes voltages of 1 to 10000 V only.',
    'Shot 3 (1000 V aimed at (25, 3) cm, not detected) could not have been printed by beamshot: it takes aims of -20 to 20 cm only.',
  ]) assert.ok(rows[0].notes.includes(sentence), sentence);
  assert.ok(rows[1].flags.includes('data-not-from-apparatus'));
  assert.ok(rows[1].notes.includes('beamshot/shots.csv does not match beamshot/shots.json.'));
});

test('honest zips of a class read back as they were written: no note, no mismatch, every shot printable', needsBoth, async () => {
  const students = await makeKit('Physics 7b, spring term', 'A\nB\nC\nD\nE\n', { code: '7k2m-q9xd-4hwn-b3tc' });
  const { handins } = classHandins(students, landing, replay);
  for (const { fileName, bytes } of handins) {
    const got = readArchive(bytes);
    assert.deepEqual([got.notes, got.mismatches], [[], []], fileName);
    assert.equal(got.shots.length, 18);
    assert.deepEqual(got.shots.map((s, i) => unprintable(s, i + 1)).filter(Boolean), [], fileName);
    assert.deepEqual(got.files.map((f) => [f.name, f.time, f.interrupted]), [['rest.txt', NOW, false]]);
    assert.equal(got.answers.size, 12);
  }
});
