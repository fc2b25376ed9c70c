// Work brought back from a zip: the lab file's fingerprint, whether a zip's work may come in, and which of its
// shots and results files are new.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { checkManifest, fingerprint, manifestOf, newFiles, newShots } from '../../core/check/handin.js';

const seedA = new Uint8Array(32).map((_, i) => i);
const seedB = new Uint8Array(32).map((_, i) => 255 - i);

test('the fingerprint is the first 16 bytes of HMAC-SHA-256(seed, its label), in hex', () => {
  for (const seed of [seedA, seedB, new Uint8Array(32)]) {
    const expected = createHmac('sha256', seed).update('bench experiments hand-in fingerprint 1').digest().subarray(0, 16).toString('hex');
    assert.equal(fingerprint(seed), expected);
    assert.match(fingerprint(seed), /^[0-9a-f]{32}$/);
  }
  assert.notEqual(fingerprint(seedA), fingerprint(seedB));
});

test('the manifest names the student and the fingerprint; the lab file itself has neither', () => {
  // A student's file says its level and kit version; a block without a level is level 3 (studentOfPage), and
  // the lab file itself asks at level 3 and has no kit.
  assert.deepEqual(manifestOf({ name: 'Ana', seed: seedA, version: 2, level: 1 }, '0.1.0'),
    { student: 'Ana', level: 1, kit: 2, page_version: '0.1.0', fingerprint: fingerprint(seedA) });
  assert.deepEqual(manifestOf({ name: 'Ana', seed: seedA, version: 1, level: 3 }, '0.1.0'),
    { student: 'Ana', level: 3, kit: 1, page_version: '0.1.0', fingerprint: fingerprint(seedA) });
  assert.deepEqual(manifestOf(null, '0.1.0'), { student: null, level: 3, kit: null, page_version: '0.1.0', fingerprint: null });
});

test('a zip comes into the file it was saved from; another file\'s is refused; one without a manifest, with a note', () => {
  const ana = { name: 'Ana', seed: seedA };
  const cases = [
    // manifest, this file's student, what is said
    [manifestOf(ana, '1'), ana, {}],
    [manifestOf(null, '1'), null, {}],
    [manifestOf({ name: 'Bo', seed: seedB }, '1'), ana, /another lab file \(Bo's lab file\)/],
    // The same name from another kit (another seed) is another file.
    [manifestOf({ name: 'Ana', seed: seedB }, '1'), ana, /another lab file \(Ana's lab file\)/],
    [manifestOf(ana, '1'), null, /another lab file \(Ana's lab file\)/],
    [manifestOf(null, '1'), ana, /another lab file \(the lab file without a student\)/],
    [{ student: 'Ana', page_version: '1', fingerprint: fingerprint(seedA).toUpperCase() }, ana, /another lab file/],
    ['text', ana, /another lab file/],
  ];
  for (const [manifest, student, expected] of cases) {
    const said = checkManifest(manifest, student);
    if (expected instanceof RegExp) assert.match(said.refused, expected);
    else assert.deepEqual(said, expected);
  }
  assert.match(checkManifest(null, ana).note, /does not say which lab file it came from/);
  assert.equal(checkManifest(null, ana).refused, undefined);
});

const shot = (voltage, hitX = '1.0') => ({ voltage, aimX: '0', aimY: '0', hitX, hitY: '0.0' });

test('shots of the zip that are here already (the same fields) are not added again', () => {
  const here = [shot('100'), shot('200'), shot('200')];
  const cases = [
    [[], []],
    [[shot('100'), shot('200')], []],
    [[shot('100'), shot('300')], [shot('300')]],
    // Two equal shots here match two in the zip, not three.
    [[shot('200'), shot('200'), shot('200')], [shot('200')]],
    [[shot('100', '')], [shot('100', '')]],
  ];
  for (const [incoming, expected] of cases) assert.deepEqual(newShots(here, incoming), expected);
  assert.deepEqual(newShots([], [shot('1'), shot('1')]), [shot('1'), shot('1')]);
});

const bytes = (text) => new TextEncoder().encode(text);
const zipFile = (name, text, time = null) => ({ name, bytes: bytes(text), time, interrupted: false });

test('results files of the zip: the same name and bytes are here already; other bytes under a taken name get a new name', () => {
  const time = new Date(2026, 11, 16, 14, 32, 5).getTime();
  const here = new Map([['/run.txt', bytes('mine')], ['/other.txt', bytes('x')]]);
  const got = newFiles(here, [zipFile('run.txt', 'mine'), zipFile('run.txt', 'theirs', time), zipFile('new.txt', 'n'), zipFile('other.txt', 'y')]);
  assert.deepEqual(got.map((f) => [f.path, new TextDecoder().decode(f.bytes)]), [
    ['/run 2026-12-16 14.32.05.txt', 'theirs'], ['/new.txt', 'n'], ['/other earlier.txt', 'y']]);
  // The same zip again: everything is here by now, under the names given the first time.
  const after = new Map([...here, ...got.map((f) => [f.path, f.bytes])]);
  assert.deepEqual(newFiles(after, [zipFile('run.txt', 'mine'), zipFile('run.txt', 'theirs', time), zipFile('new.txt', 'n'), zipFile('other.txt', 'y')]), []);
  // A third version of run.txt goes on to the next free name.
  assert.deepEqual(newFiles(after, [zipFile('run.txt', 'third', time)]).map((f) => f.path), ['/run 2026-12-16 14.32.05 (2).txt']);
});
