// The storage name of a lab file, and the names of downloads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { storageName, formerStorageName, safeName, clearOfDevices, downloadName, csvName, SHARED_STORAGE } from '../../core/labfile.js';
import { hex } from '../../core/text.js';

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
  assert.match(storageName(a, '/x'), /^bench-experiments \/x student [0-9a-f]{64}$/);
  for (const name of names) assert.notEqual(name, SHARED_STORAGE);
  // Names that would run into the seed in a plain join stay apart.
  assert.notEqual(storageName({ name: 'a 01', seed: seed(2) }, '/x'), storageName({ name: 'a', seed: seed(1, 2) }, '/x'));
  // The name the storage had before: the student and the seed as they were.
  assert.equal(formerStorageName(a, '/x'), 'bench-experiments /x student ["Ana","000102"]');
});

// Any page of the same origin lists the storages' names: a classmate's must not give away the seed.
test('a class file\'s storage name shows neither its seed nor its student', () => {
  const seed = Uint8Array.from({ length: 32 }, (_, i) => (i * 37 + 11) % 256);
  const name = storageName({ name: 'Ana Novak', seed }, '/home/lab/Ana-Novak.html');
  assert.ok(name.startsWith('bench-experiments /home/lab/Ana-Novak.html student '), name);
  const tag = name.slice(name.lastIndexOf(' ') + 1);
  assert.doesNotMatch(tag, /Ana|Novak/);
  // No four bytes of the seed in a row, in hex (either case) or as the numbers themselves.
  for (let i = 0; i + 4 <= seed.length; i++) {
    const part = hex(seed.subarray(i, i + 4));
    assert.ok(!tag.toLowerCase().includes(part), `seed bytes ${i} to ${i + 3}`);
    assert.ok(!name.includes(seed.subarray(i, i + 4).join(',')), `seed bytes ${i} to ${i + 3} as numbers`);
  }
  assert.ok(formerStorageName({ name: 'Ana Novak', seed }, '/x').includes(hex(seed)), 'the check can see the seed where it is');
  // Another seed, the same name: another storage.
  assert.notEqual(storageName({ name: 'Ana Novak', seed: seed.map((b) => b ^ 1) }, '/home/lab/Ana-Novak.html'), name);
});

// Names as the teacher's guide says: letters (of any script, with their accents), marks and digits kept,
// every other run of characters one "-", none at the ends, at most 60 characters as a person sees them.
test('names safe for files keep letters, marks and digits, and are cut by whole characters', () => {
  const cases = [
    ['Ana Novak', 'Ana-Novak'],
    ['  Ana   Novak ', 'Ana-Novak'],
    ['Žiga Šuštar', 'Žiga-Šuštar'],
    ['Zoe\u0308 Ðorđević', 'Zoë-Ðorđević'], // composed
    ['a/b\\c:d*e?f"g<h>i|j', 'a-b-c-d-e-f-g-h-i-j'],
    ["O'Brien (2) + #1 & co.", 'O-Brien-2-1-co'],
    ['..hidden.', 'hidden'],
    ['tab\tand\nline', 'tab-and-line'],
    ['zero\u200bwidth\u200djoin\u2060er', 'zero-width-join-er'],
    ['👩‍👩‍👧 family 🇸🇮', 'family'],
    ['\u0301 orphan mark -\u0301x', 'orphan-mark-x'],
    ['张伟 Παπαδόπουλος Иванов ٣٤', '张伟-Παπαδόπουλος-Иванов-٣٤'],
    ['क्षत्रिय', 'क्षत्रिय'],
    ['', ''],
    ['///', ''],
    ['x'.repeat(80), 'x'.repeat(60)],
    // The cut keeps whole characters: a letter with its vowel sign (two code points) stays whole ...
    [`${'x'.repeat(59)}कि more`, `${'x'.repeat(59)}कि`],
    [`${'é'.repeat(70)}`, 'é'.repeat(60)],
    // ... and a "-" left at the end by the cut goes too.
    [`${'x'.repeat(59)} y`, 'x'.repeat(59)],
    [`${'x'.repeat(58)}!!!!yz`, `${'x'.repeat(58)}-y`], // a run counts as its one "-"
    [`${'x'.repeat(59)}…..yz`, 'x'.repeat(59)],
  ];
  for (const [name, safe] of cases) assert.equal(safeName(name), safe, JSON.stringify(name));
});

test('names that Windows keeps for devices get "-" after their stem, whatever their case and extension', () => {
  const cases = [
    ['con.txt', 'con-.txt'],
    ['CON', 'CON-'],
    ['Lpt1.tar', 'Lpt1-.tar'],
    ['lpt9', 'lpt9-'],
    ['LPT0.txt', 'LPT0-.txt'],
    ['com1.tar.gz', 'com1-.tar.gz'],
    ['COM²', 'COM²-'],
    ['lpt³.txt', 'lpt³-.txt'],
    ['prn .txt', 'prn- .txt'],
    ['aux', 'aux-'],
    ['Nul.csv', 'Nul-.csv'],
    ['conin$', 'conin$-'],
    // Not devices: a longer stem, no digit, two digits.
    ['console.txt', 'console.txt'],
    ['lpt.txt', 'lpt.txt'],
    ['com10', 'com10'],
    ['icon.txt', 'icon.txt'],
    ['run.txt', 'run.txt'],
  ];
  for (const [file, clear] of cases) assert.equal(clearOfDevices(file), clear, file);
});

test('download names', () => {
  assert.equal(downloadName('Ana Novak', 'shots.csv'), 'Ana-Novak_shots.csv');
  assert.equal(downloadName('Ana Novak & Bo Berg', 'bench-experiments.zip'), 'Ana-Novak-Bo-Berg_bench-experiments.zip');
  assert.equal(downloadName('', 'shots.csv'), 'shots.csv');
  assert.equal(downloadName(' / ', 'run.txt'), 'run.txt');
  assert.equal(downloadName('', 'con.txt'), 'con-.txt');
  assert.equal(downloadName('Con', 'run.txt'), 'Con_run.txt');
  assert.equal(csvName('run.txt'), 'run.csv');
  assert.equal(csvName('data.txt.txt'), 'data.txt.csv');
  assert.equal(csvName('run 2026-12-16 14.00.00.txt'), 'run 2026-12-16 14.00.00.csv');
});
