// The storage name of a lab file, and the names of downloads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { storageName, safeName, downloadName, csvName, SHARED_STORAGE } from '../../src/labfile.js';

test('each place and each student has its own storage', () => {
  const seed = (...bytes) => Uint8Array.from(bytes);
  const a = { name: 'Ana', seed: seed(0, 1, 2) };
  const names = [
    storageName(null, '/home/a/lab.html'),
    storageName(null, '/home/b/lab.html'),
    storageName(a, '/home/a/lab.html'),
    storageName({ name: 'Ana', seed: seed(0, 1, 3) }, '/home/a/lab.html'),
    storageName({ name: 'Bo', seed: seed(0, 1, 2) }, '/home/a/lab.html'),
    storageName(null, '/'),
  ];
  assert.equal(new Set(names).size, names.length);
  assert.equal(storageName(a, '/x'), storageName({ name: 'Ana', seed: seed(0, 1, 2) }, '/x'), 'the same file, the same storage');
  assert.equal(storageName(a, '/x'), 'bench-experiments /x student ["Ana","000102"]');
  for (const name of names) assert.notEqual(name, SHARED_STORAGE);
  // Names that would run into the seed in a plain join stay apart.
  assert.notEqual(storageName({ name: 'a 01', seed: seed(2) }, '/x'), storageName({ name: 'a', seed: seed(1, 2) }, '/x'));
});

test('names safe for files, and download names', () => {
  const cases = [
    ['Ana Novak', 'Ana-Novak'],
    ['  Ana   Novak ', 'Ana-Novak'],
    ['Žiga Šuštar', 'Žiga-Šuštar'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a-b-c-d-e-f-g-h-i-j'],
    ['..hidden.', 'hidden'],
    ['tab\tand\nline', 'tab-and-line'],
    ['', ''],
    ['///', ''],
    ['x'.repeat(80), 'x'.repeat(60)],
  ];
  for (const [name, safe] of cases) assert.equal(safeName(name), safe, JSON.stringify(name));
  assert.equal(downloadName('Ana Novak', 'shots.csv'), 'Ana-Novak_shots.csv');
  assert.equal(downloadName('', 'shots.csv'), 'shots.csv');
  assert.equal(downloadName(' / ', 'run.txt'), 'run.txt');
  assert.equal(csvName('run.txt'), 'run.csv');
  assert.equal(csvName('data.txt.txt'), 'data.txt.csv');
  assert.equal(csvName('run 2026-12-16 14.00.00.txt'), 'run 2026-12-16 14.00.00.csv');
});
