// Which lab file the page is: the student block, the storage name, and the names of downloads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readStudent, storageName, safeName, downloadName, csvName, SHARED_STORAGE } from '../../src/labfile.js';

test('the student block read, anything else the default file', () => {
  assert.deepEqual(readStudent('{"name": "Ana Novak", "seed": "AAEC"}'), { name: 'Ana Novak', seed: 'AAEC' });
  assert.deepEqual(readStudent('\n {"name": "B", "seed": "x", "other": 1}\n'), { name: 'B', seed: 'x' });
  for (const text of ['', 'null', '{', '[]', '{"name": "A"}', '{"name": 1, "seed": "x"}', '"text"']) {
    assert.equal(readStudent(text), null, JSON.stringify(text));
  }
});

test('each place and each student has its own storage', () => {
  const a = { name: 'Ana', seed: 'AAEC' };
  const names = [
    storageName(null, '/home/a/lab.html'),
    storageName(null, '/home/b/lab.html'),
    storageName(a, '/home/a/lab.html'),
    storageName({ name: 'Ana', seed: 'AAED' }, '/home/a/lab.html'),
    storageName({ name: 'Bo', seed: 'AAEC' }, '/home/a/lab.html'),
    storageName(null, '/'),
  ];
  assert.equal(new Set(names).size, names.length);
  assert.equal(storageName(a, '/x'), storageName({ ...a }, '/x'), 'the same file, the same storage');
  for (const name of names) assert.notEqual(name, SHARED_STORAGE);
  // A name and seed that would run together in a plain join stay apart.
  assert.notEqual(storageName({ name: 'a b', seed: 'c' }, '/x'), storageName({ name: 'a', seed: 'b c' }, '/x'));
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
