// Two tabs of one lab file: each brings what it shows in line with the storage they share.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { storedFiles, storedShots } from '../../core/tabs.js';

const shot = (voltage) => ({ voltage, aimX: '0', aimY: '0', hitX: '1.0', hitY: '0.0' });

test('shots: the storage\'s order; shots shown stay the same objects, the others\' are added, removed ones go', () => {
  const keyOf = new WeakMap();
  const mine = shot('100');
  const gone = shot('200');
  keyOf.set(mine, [20, 'a', 0]);
  keyOf.set(gone, [10, 'a', 1]);
  // The other tab fired one before mine and one after; "gone" was removed there.
  const records = [
    { key: [0, '', 0], shot: shot('1') },
    { key: [15, 'b', 0], shot: shot('2') },
    { key: [20, 'a', 0], shot: shot('100') },
    { key: [30, 'b', 1], shot: shot('3') },
  ];
  const list = storedShots(records, [gone, mine], keyOf);
  assert.deepEqual(list.map((s) => s.voltage), ['1', '2', '100', '3']);
  assert.equal(list[2], mine, 'the shot shown is kept as it is');
  assert.deepEqual(keyOf.get(list[3]), [30, 'b', 1], 'the new shot\'s key is known');
  assert.deepEqual(storedShots([], list, keyOf), [], 'all removed elsewhere');
});

const bytes = (text) => new TextEncoder().encode(text);
const file = (path, text, time, extra = {}) => ({ path, bytes: bytes(text), length: bytes(text).length, open: false, time, ...extra });

test('files: added, renamed, rewritten and removed elsewhere; those written here or kept in memory stay', () => {
  const files = new Map([
    ['/same.txt', file('/same.txt', 'same', 1)],
    ['/rerun.txt', file('/rerun.txt', 'old run', 1)],
    ['/removed.txt', file('/removed.txt', 'x', 1)],
    ['/memory.txt', file('/memory.txt', 'not stored', 1)],
    ['/writing.txt', { ...file('/writing.txt', 'half', null), open: true }],
  ]);
  const same = files.get('/same.txt');
  const records = [
    { path: '/same.txt', bytes: bytes('same'), time: 1 },
    // The other tab ran "rerun" again: the earlier file renamed, the new one under the name.
    { path: '/rerun 1970-01-01 00.00.00.txt', bytes: bytes('old run'), time: 1 },
    { path: '/rerun.txt', bytes: bytes('new run!'), time: 2 },
    { path: '/cut.txt', bytes: bytes('cut'), time: 3, interrupted: true },
    { path: '/other-writing.txt', bytes: bytes('h'), time: null, open: true, page: 'b' },
  ];
  const { open, changed } = storedFiles(files, records, (path) => path === '/memory.txt');
  assert.deepEqual(open.map((r) => r.path), ['/other-writing.txt']);
  assert.deepEqual(changed.sort(), ['/cut.txt', '/removed.txt', '/rerun 1970-01-01 00.00.00.txt', '/rerun.txt']);
  assert.deepEqual([...files.keys()].sort(), ['/cut.txt', '/memory.txt', '/rerun 1970-01-01 00.00.00.txt', '/rerun.txt', '/same.txt', '/writing.txt']);
  assert.equal(files.get('/same.txt'), same, 'an unchanged file is kept as it is');
  assert.equal(new TextDecoder().decode(files.get('/rerun.txt').bytes), 'new run!');
  assert.equal(files.get('/cut.txt').interrupted, true);
  assert.equal(files.get('/writing.txt').open, true);
  // Nothing changed since: nothing to do.
  assert.deepEqual(storedFiles(files, records, (path) => path === '/memory.txt').changed, []);
});
