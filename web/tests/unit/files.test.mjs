// The results-file bookkeeping: files opened, written and closed by the program, their buffers, their names,
// and an earlier file of the same name kept under a name with its time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openFile, writeFile, closeFile, keptPath, nameOf, baseName, contents } from '../../core/files.js';

const bytes = (text) => new TextEncoder().encode(text);
const text = (file) => new TextDecoder().decode(contents(file));

test('names of a path', () => {
  assert.equal(nameOf('/run.txt'), 'run.txt');
  assert.equal(nameOf('/a/run.txt'), '/a/run.txt');
  assert.equal(baseName('/a/run.txt'), 'run.txt');
});

test('writes at any position grow the buffer; the length is the furthest byte written', () => {
  const files = new Map();
  openFile(files, '/run.txt', new Uint8Array(0));
  writeFile(files, '/run.txt', 0, bytes('hello'));
  writeFile(files, '/run.txt', 5, bytes(' world'));
  writeFile(files, '/run.txt', 0, bytes('J'));
  const file = files.get('/run.txt');
  assert.equal(text(file), 'Jello world');
  assert.equal(file.bytes.length, 4096, 'the first growth');
  const big = new Uint8Array(10000).fill(65);
  writeFile(files, '/run.txt', 11, big);
  assert.equal(file.length, 10011);
  assert.equal(file.bytes.length, 10011, 'grown to the end written when that is more than double');
  writeFile(files, '/run.txt', 10011, bytes('!'));
  assert.equal(file.bytes.length, 20022, 'doubled');
  assert.equal(text(file).slice(0, 12), 'Jello worldA');
  writeFile(files, '/other.txt', 0, bytes('x'));
  assert.equal(files.has('/other.txt'), false, 'a write to a file not open is dropped');
});

test('the bytes given at open are copied; close marks the time once', () => {
  const files = new Map();
  const given = bytes('abc');
  openFile(files, '/a.txt', given);
  given[0] = 120;
  assert.equal(text(files.get('/a.txt')), 'abc');
  assert.equal(closeFile(files, '/a.txt', 1000).time, 1000);
  assert.equal(closeFile(files, '/a.txt', 2000), null, 'closed already');
  assert.equal(closeFile(files, '/b.txt', 2000), null, 'never opened');
  assert.equal(files.get('/a.txt').time, 1000);
});

test('a kept file is renamed with its local time, and numbered when that name is taken', () => {
  const t = new Date(2026, 11, 16, 9, 5, 7).getTime();
  const none = () => false;
  assert.equal(keptPath('/run.txt', t, none), '/run 2026-12-16 09.05.07.txt');
  assert.equal(keptPath('/data.txt.txt', t, none), '/data.txt 2026-12-16 09.05.07.txt');
  assert.equal(keptPath('/a.b/run', t, none), '/a.b/run 2026-12-16 09.05.07');
  assert.equal(keptPath('/run.txt', null, none), '/run earlier.txt');
  const taken = new Set(['/run 2026-12-16 09.05.07.txt', '/run 2026-12-16 09.05.07 (2).txt']);
  assert.equal(keptPath('/run.txt', t, (p) => taken.has(p)), '/run 2026-12-16 09.05.07 (3).txt');
});

test('a second run under the same name keeps the first file, renamed; a file still open is replaced', () => {
  const files = new Map();
  const first = new Date(2026, 11, 16, 14, 0, 0).getTime();
  assert.equal(openFile(files, '/results.txt', new Uint8Array(0)), null);
  writeFile(files, '/results.txt', 0, bytes('first'));
  closeFile(files, '/results.txt', first);
  const moved = openFile(files, '/results.txt', new Uint8Array(0));
  assert.deepEqual(moved, { from: '/results.txt', to: '/results 2026-12-16 14.00.00.txt' });
  writeFile(files, '/results.txt', 0, bytes('second'));
  closeFile(files, '/results.txt', first + 1000);
  assert.deepEqual([...files.keys()], ['/results 2026-12-16 14.00.00.txt', '/results.txt']);
  assert.equal(text(files.get(moved.to)), 'first');
  assert.equal(files.get(moved.to).path, moved.to);
  assert.equal(text(files.get('/results.txt')), 'second');
  // A third run in the same second as the second one.
  openFile(files, '/results.txt', new Uint8Array(0));
  closeFile(files, '/results.txt', first + 1500);
  openFile(files, '/results.txt', new Uint8Array(0));
  assert.deepEqual([...files.keys()], ['/results 2026-12-16 14.00.00.txt', '/results 2026-12-16 14.00.01.txt',
    '/results 2026-12-16 14.00.01 (2).txt', '/results.txt']);
  // Still open: replaced, nothing kept.
  assert.equal(openFile(files, '/results.txt', bytes('new')), null);
  assert.equal(files.size, 4);
  assert.equal(text(files.get('/results.txt')), 'new');
});
