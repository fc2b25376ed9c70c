// Download all: the zip holds the shots, every results file and a CSV of each, and unzips to them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unzipSync, strFromU8 } from 'fflate';
import { archive } from '../../src/archive.js';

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
  assert.deepEqual(Object.keys(got).sort(), ['beamshot/shots.csv', 'springbox/grown.csv', 'springbox/grown.txt',
    'springbox/run 2026-12-16 13.00.00.csv', 'springbox/run 2026-12-16 13.00.00.txt', 'springbox/run.csv', 'springbox/run.txt']);
  assert.equal(got['beamshot/shots.csv'], 'voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n1000,5,3,4.9,2.7\n');
  assert.equal(got['springbox/run.txt'], run);
  assert.equal(got['springbox/run.csv'], 'time_s,force_N,acceleration_m_s2\n0.00,-49.05,2.00\n');
  assert.equal(got['springbox/run 2026-12-16 13.00.00.csv'], 'time_s,force_N,acceleration_m_s2\n');
  assert.equal(got['springbox/grown.txt'], 'short');
});

test('with nothing done, the zip holds the shots header only', () => {
  const got = unzipSync(archive([], [], Date.UTC(2026, 0, 1)));
  assert.deepEqual(Object.keys(got), ['beamshot/shots.csv']);
  assert.equal(strFromU8(got['beamshot/shots.csv']), 'voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm\n');
});
