// Download all: the zip holds the shots, every results file and a CSV of each, and unzips to them; such a
// zip read back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unzipSync, zipSync, strToU8 } from 'fflate';
import { archive, readArchive } from '../../core/archive.js';
import { answersCsv } from '../../core/answers.js';

// An entry's text as it is, a byte-order mark shown as <BOM> (TextDecoder would drop it).
const BOM = [0xef, 0xbb, 0xbf];
const strFromU8 = (bytes) => (BOM.every((b, i) => bytes[i] === b) ? '<BOM>' : '')
  + new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes).replace(/^\uFEFF/, '');

const file = (path, text, time, open = false) => {
  const bytes = new TextEncoder().encode(text);
  return { path, bytes, length: bytes.length, open, time };
};

test('the zip unzips to the shots, each closed results file and its CSV', () => {
  const shots = [{ voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' }];
  const run = 'Varno 2020 - Experiment 2\n\n| Time (s) | Force (N) | Accel (m/s^2) |\n|     0.00 |     -49.05 |         +2.00 |\n';
  const files = [
    file('/run.txt', run, new Date(2026, 11, 16, 14, 0, 0).getTime()),
    file('/run 2026-12-16 13.00.00.txt', 'older', null),
    file('/open.txt', 'half written', null, true),
  ];
  // A buffer longer than the file: only the bytes written go in.
  const grown = new Uint8Array(64);
  grown.set(new TextEncoder().encode('short'));
  files.push({ path: '/grown.txt', bytes: grown, length: 5, open: false, time: null });
  const zip = archive(shots, files, Date.UTC(2026, 11, 16, 15, 0, 0));
  const got = Object.fromEntries(Object.entries(unzipSync(zip)).map(([name, bytes]) => [name, strFromU8(bytes)]));
  assert.deepEqual(Object.keys(got).sort(), ['beamshot/shots.csv', 'beamshot/shots.json', 'springbox/files.json',
    'springbox/grown.csv', 'springbox/grown.txt', 'springbox/run 2026-12-16 13.00.00.csv', 'springbox/run 2026-12-16 13.00.00.txt',
    'springbox/run.csv', 'springbox/run.txt']);
  // CSV starts with a byte-order mark; the results files are the program's bytes as they are.
  assert.equal(got['beamshot/shots.csv'], '<BOM>voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,4.9,2.7\n');
  assert.equal(got['beamshot/shots.json'], '[{"voltage":"1000","aimX":"5","aimY":"3","hitX":"4.9","hitY":"2.7"}]\n');
  assert.equal(got['springbox/run.txt'], run);
  assert.equal(got['springbox/run.csv'], '<BOM>time_s,force_N,acceleration_m_s2\n0.00,-49.05,2.00\n');
  assert.equal(got['springbox/run 2026-12-16 13.00.00.csv'], '<BOM>time_s,force_N,acceleration_m_s2\n');
  assert.equal(got['springbox/grown.txt'], 'short');
  assert.deepEqual(JSON.parse(got['springbox/files.json']).map((f) => f.name),
    ['run.txt', 'run 2026-12-16 13.00.00.txt', 'grown.txt']);
});

test('with nothing done, the zip holds the shots header and empty lists; a manifest when given', () => {
  const manifest = { student: null, page_version: '1.0.0', fingerprint: null };
  const got = unzipSync(archive([], [], Date.UTC(2026, 0, 1), manifest));
  assert.deepEqual(Object.keys(got).sort(), ['beamshot/shots.csv', 'beamshot/shots.json', 'manifest.json', 'springbox/files.json']);
  assert.equal(strFromU8(got['beamshot/shots.csv']), '<BOM>voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n');
  assert.deepEqual(JSON.parse(strFromU8(got['manifest.json'])), manifest);
});

test('a zip read back gives its manifest, shots and results files with their times and marks', () => {
  const shots = [{ voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' }, { voltage: '1', aimX: '20', aimY: '-20', hitX: '', hitY: '' }];
  const [t1, t2] = [Date.UTC(2026, 11, 16, 9), Date.UTC(2026, 11, 16, 10)];
  const files = [file('/a.txt', 'first', t1), { ...file('/b.txt', 'cut short', t2), interrupted: true }, file('/open.txt', 'x', null, true)];
  const manifest = { student: 'Ana', page_version: '1', fingerprint: '00' };
  const back = readArchive(archive(shots, files, Date.UTC(2026, 11, 16, 11), manifest));
  assert.deepEqual(back.manifest, manifest);
  assert.deepEqual(back.shots, shots);
  assert.deepEqual(back.files.map((f) => [f.name, new TextDecoder().decode(f.bytes), f.time, f.interrupted]),
    [['a.txt', 'first', t1, false], ['b.txt', 'cut short', t2, true]]);
});

test('the answers go in as answers.csv at the zip\'s top level and come back by quantity; a zip without them has none', () => {
  const manifest = { student: 'Ana', level: 1, kit: 2, page_version: '1', fingerprint: '00' };
  const typed = { charge_x_cm: '1,23', charge_x_cm_uncertainty: '0.05', charge_y_cm: '', total_mass_kg: '1.875e0' };
  const zip = archive([], [], Date.UTC(2026, 11, 16, 11), manifest, answersCsv(1, typed));
  const got = unzipSync(zip);
  assert.equal(strFromU8(got['answers.csv']), '<BOM>quantity,label,unit,answer,typed,uncertainty,uncertainty_typed\r\n'
    + 'charge_x_cm,x of the charge,cm,1.23,"1,23",0.05,0.05\r\n'
    + 'charge_y_cm,y of the charge,cm,,,,\r\ntotal_mass_kg,Total mass (box and both masses),kg,1.875,1.875e0,,\r\n');
  const back = readArchive(zip);
  assert.deepEqual(back.manifest, manifest);
  const none = { uncertainty: null, uncertaintyTyped: '' };
  assert.deepEqual([...back.answers], [['charge_x_cm', { answer: 1.23, typed: '1,23', uncertainty: 0.05, uncertaintyTyped: '0.05' }],
    ['charge_y_cm', { answer: null, typed: '', ...none }], ['total_mass_kg', { answer: 1.875, typed: '1.875e0', ...none }]]);
  assert.equal(readArchive(archive([], [], Date.UTC(2026, 0, 1), manifest)).answers, null);
  const damaged = readArchive(zipSync({ ...got, 'answers.csv': strToU8('quantity,"label\n') }));
  assert.equal(damaged.answers, null);
  assert.deepEqual(damaged.notes, ['answers.csv could not be read (it is not a list of answers): its answers were not graded.']);
});

test('an older zip (shots.csv only, no manifest) is read from its CSV, with or without a byte-order mark', () => {
  for (const bom of ['', '\uFEFF']) {
    const zip = zipSync({
      'beamshot/shots.csv': strToU8(`${bom}voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\r\n1000,5,3,4.9,2.7\r\n1,20,-20,,\r\n`),
      'springbox/run.txt': strToU8('rows'),
      'springbox/run.csv': strToU8('time_s,force_N,acceleration_m_s2\n'),
    });
    const back = readArchive(zip);
    assert.equal(back.manifest, null);
    assert.deepEqual(back.shots, [{ voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' },
      { voltage: '1', aimX: '20', aimY: '-20', hitX: '', hitY: '' }]);
    assert.deepEqual(back.files.map((f) => [f.name, f.time, f.interrupted]), [['run.txt', null, false]]);
  }
});

test('what is not a zip of Download all is refused with a sentence', () => {
  const cases = [
    [new TextEncoder().encode('not a zip'), /not a zip/],
    [zipSync({ 'other.txt': strToU8('x') }), /not saved by "Download all"/],
  ];
  for (const [bytes, message] of cases) assert.throws(() => readArchive(bytes), message);
});
