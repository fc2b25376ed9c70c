// The class kit's roster, file names, student files and answer key (web/core/kit/kit.js).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';

import { wordlist } from '@scure/bip39/wordlists/english.js';

import { MIN_KEY_LENGTH, answerKeyCsv, checkKey, fileNames, keyLength, makeKit, rosterEntries, rosterNames, studentBlockText, studentFile,
  suggestKey }
  from '../../core/kit/kit.js';
import { parseCsv } from '../../core/csv.js';
import { studentOfPage } from '../../page/kit/student.js';

test('a roster gives one name a line, blanks skipped; a name twice or none at all is refused', () => {
  assert.deepEqual(rosterNames('Anna Virtanen\r\n\n  Bo Li  \rGroup 3\n'), ['Anna Virtanen', 'Bo Li', 'Group 3']);
  assert.throws(() => rosterNames('Bo Li\nAnna\n Bo Li'), /names "Bo Li" twice/);
  assert.throws(() => rosterNames('\n  \n'), /no names/);
});

// Roster lines and the name and id each gives: a name alone reads as it always did, commas and all; a
// student number (three digits or more, one word) or an e-mail address after the last comma is the id.
const ROSTER_LINES = [
  // Rosters of names alone: the whole line is the name.
  ['Anna Virtanen', 'Anna Virtanen', ''],
  ['  Bo Li  ', 'Bo Li', ''],
  ['Smith, Jo', 'Smith, Jo', ''],
  ['Smith,Jo', 'Smith,Jo', ''],
  ['Group, 7', 'Group, 7', ''],
  ['Group,12', 'Group,12', ''],
  ['Lab bench 3, room 101 B', 'Lab bench 3, room 101 B', ''],
  ['Doe, J. (2nd)', 'Doe, J. (2nd)', ''],
  [',20231234', ',20231234', ''],
  ['Eve,', 'Eve,', ''],
  ['=SUM(A1)', '=SUM(A1)', ''],
  ['a@b', 'a@b', ''],
  ['Bo Li, bo li@school.example', 'Bo Li, bo li@school.example', ''],
  // A name and an id.
  ['Anna Virtanen,20231234', 'Anna Virtanen', '20231234'],
  ['Anna Virtanen , 20231234 ', 'Anna Virtanen', '20231234'],
  ['Smith, Jo,s1234567', 'Smith, Jo', 's1234567'],
  ['Group,123', 'Group', '123'],
  ['Bo Li, bo.li@school.example', 'Bo Li', 'bo.li@school.example'],
  ['Zoe\u0308 Ðorđević,A00123456', 'Zoë Ðorđević', 'A00123456'],
  ['=SUM(A1),=1+2+3', '=SUM(A1)', '=1+2+3'],
];

test('a roster line gives a name, or a name and the student\'s number or e-mail after the last comma', () => {
  for (const [line, name, id] of ROSTER_LINES) {
    assert.deepEqual(rosterEntries(line), [{ name, id }], line);
    assert.deepEqual(rosterNames(line), [name], line);
  }
  // A whole roster, old and new lines mixed (each name once); blank lines skipped as before.
  const lines = ROSTER_LINES.filter(([, name], i) => ROSTER_LINES.findIndex((other) => other[1] === name) === i);
  assert.ok(lines.length >= 15);
  const text = lines.map(([line]) => line).join('\r\n');
  assert.deepEqual(rosterEntries(`\n${text}\n\n`), lines.map(([, name, id]) => ({ name, id })));
  // A name twice is refused, whatever the ids; so is an id twice.
  assert.throws(() => rosterNames('Bo Li,20231234\nBo Li,20231235'), /names "Bo Li" twice/);
  assert.throws(() => rosterNames('Bo Li,20231234\nAnna,20231234'), /gives the id "20231234" twice/);
  assert.deepEqual(rosterNames('Bo Li\nAnna'), ['Bo Li', 'Anna'], 'no ids at all are no id given twice');
});

test('file names are safe on every system and unique, letter case aside', () => {
  const cases = [
    [['Anna Virtanen', 'Zoë Ðorđević', 'a/b\\c:d*e?f"g<h>i|j', '../../etc', 'CON', '   ', 'Bo Li', 'bo li', 'Bo-Li', 'answer key', 'answer-key'],
      ['Anna-Virtanen', 'Zoë-Ðorđević', 'a-b-c-d-e-f-g-h-i-j', 'etc', 'CON-', 'student', 'Bo-Li', 'bo-li-2', 'Bo-Li-3', 'answer-key-2', 'answer-key-3']],
    [['x'.repeat(80)], ['x'.repeat(60)]],
    // Windows' device names, whatever their case; the file gets .html after the name.
    [['LPT1', 'lpt9', 'Com3', 'nul', 'PRN', 'aux', 'lpt', 'com10', 'Con Lee'], ['LPT1-', 'lpt9-', 'Com3-', 'nul-', 'PRN-', 'aux-', 'lpt', 'com10', 'Con-Lee']],
    [['lpt1', 'LPT1', 'lpt1-'], ['lpt1-', 'LPT1--2', 'lpt1--3']],
  ];
  for (const [names, want] of cases) assert.deepEqual(fileNames(names), want);
});

const LAB = '<!doctype html>\n<html lang="en">\n<head>\n<meta http-equiv="Content-Security-Policy" content="script-src \'sha256-x\'">\n'
  + '<title>Bench experiments: beamshot and springbox</title>\n</head>\n<body>\n<header>x</header>\n<script>run()</script>\n</body>\n</html>\n';

test('a student\'s file is the lab file with the student\'s title and data block, its scripts unchanged', () => {
  const seed = new Uint8Array(32).fill(7);
  const name = 'Eve </script><b>"&';
  const file = studentFile(LAB, name, seed, 1);
  assert.match(file, /<title>Eve &lt;\/script&gt;&lt;b&gt;"&amp;: Bench experiments: beamshot and springbox<\/title>/);
  const block = file.match(/<script id="lab-student" type="application\/json">(.*?)<\/script>/);
  assert.ok(block, 'the data block ends where it should');
  assert.deepEqual(JSON.parse(block[1]), { name, seed: Buffer.from(seed).toString('base64') });
  // Everything but title and block as before.
  assert.equal(file.replace(block[0], '').replace(/<title>.*<\/title>/, ''), LAB.replace('<body>', '<body>\n').replace(/<title>.*<\/title>/, ''));
  assert.throws(() => studentFile(file, 'Bo', seed), /student's file/);
  // From version 2 on the block says which version made it; from version 3 on, with the kit code.
  assert.match(studentFile(LAB, 'Bo', seed, 2), /\{"name":"Bo","seed":"[^"]+","kit":2\}<\/script>/);
  assert.match(studentFile(LAB, 'Bo', seed, 3, 3, '7k2m-q9xd-4hwn-b3tc'), /\{"name":"Bo","seed":"[^"]+","kit":3,"code":"7k2m-q9xd-4hwn-b3tc"\}<\/script>/);
});

test('a student\'s file leaves out the teacher\'s guide that the lab file carries', () => {
  const guide = '<script id="teachers-guide" type="text/plain">\n# Teacher\'s guide\n\n### How the values are made\n</script>';
  const lab = LAB.replace('<script>run()</script>', `${guide}\n<script id="third-party-notices" type="text/plain">\nMIT\n</script>\n<script>run()</script>`);
  const file = studentFile(lab, 'Bo', new Uint8Array(32));
  assert.ok(!file.includes('teachers-guide') && !file.includes('How the values are made'), file);
  assert.ok(file.includes('<script id="third-party-notices" type="text/plain">\nMIT\n</script>\n<script>run()</script>'));
});

// Keys and their length in characters as a person sees them.
const KEYS = [
  ['correct hors', 12], // ASCII
  ['correct hor', 11],
  ['  correct hors  ', 12], // blanks at the ends do not count
  ['Zoë Ðorđević', 12], // accents composed
  ['Zoe\u0308 Ðorđević', 12], // and decomposed (NFC composes them)
  ['a\u0301\u0301\u0301'.repeat(12), 12], // a letter with several combining marks is one character
  ['😀'.repeat(11), 11], // emoji: two UTF-16 units each
  ['😀'.repeat(12), 12],
  ['👩‍👩‍👧‍👦'.repeat(11), 11], // a family: seven code points joined (ZWJ) make one character
  ['🇫🇮🇯🇵🇩🇪🇨🇳🇧🇷🇰🇪🇺🇸🇮🇳🇫🇷🇪🇸🇮🇹🇳🇴', 12], // twelve flags, two code points each
  ['👍🏽'.repeat(12), 12], // with a skin tone
  ['物理七年级春季学期班', 10], // CJK
  ['物理七年级春季学期班级钥', 12],
];

test('a key\'s length counts characters as a person sees them; at least 12 are taken', () => {
  assert.equal(MIN_KEY_LENGTH, 12);
  for (const [key, length] of KEYS) {
    assert.equal(keyLength(key), length, key);
    if (length >= 12) assert.doesNotThrow(() => checkKey(key), key);
    else assert.throws(() => checkKey(key), /at least 12 characters/, key);
  }
  // An old kit's key (version 1) needs the 8 characters it needed then.
  assert.doesNotThrow(() => checkKey('class 7b', 1));
  assert.throws(() => checkKey('class 7', 1), /at least 8 characters/);
});

test('a suggested key is six words of the list, each picked by eleven random bits', () => {
  assert.equal(wordlist.length, 2048);
  const fixed = (values) => (array) => { array.set(values); return array; };
  // The low eleven bits pick the word: 0 → abandon, 2047 → zoo, 2048 → abandon again, 65535 → zoo.
  assert.equal(suggestKey(wordlist, fixed([0, 2047, 2048, 65535, 1, 4095])), 'abandon zoo abandon zoo ability zoo');
  const key = suggestKey(wordlist, (array) => crypto.getRandomValues(array));
  assert.equal(key.split(' ').length, 6);
  for (const word of key.split(' ')) assert.ok(wordlist.includes(word), word);
  assert.doesNotThrow(() => checkKey(key));
});

test('the answer key has its header, one row per student, and names a spreadsheet takes as text', async () => {
  const kit = await makeKit('correct horse battery', 'Anna Virtanen\n=cmd|"x"\nSmith, Jo', { version: 1 });
  const csv = answerKeyCsv(kit);
  assert.ok(csv.startsWith('\uFEFFstudent,'), 'a byte-order mark starts the answer key');
  const lines = csv.slice(1).split('\r\n');
  // The columns of the first answer keys come first, as they were; the file and the students' units follow.
  assert.ok(lines[0].startsWith('student,charge_x_m,charge_y_m,charge_z_m,charge_C,box_kg,upper_mass_kg,lower_mass_kg,'
    + 'upper_spring_k_constant_N_per_m,upper_spring_k_linear_N_per_m2,lower_spring_k_constant_N_per_m,lower_spring_k_linear_N_per_m2,file,'), lines[0]);
  assert.equal(lines.length, 5);
  assert.equal(lines[4], '');
  assert.match(lines[1], /^Anna Virtanen,-?0\.\d+,/);
  assert.match(lines[2], /^"'=cmd\|""x""",/);
  assert.match(lines[3], /^"Smith, Jo",/);
  for (const line of lines.slice(1, 4)) assert.equal(parseCsv(line)[0].length, 12 + 1 + 8);
  await assert.rejects(makeKit('short key', 'Anna'), /at least 12 characters/);
  // The same input, the same kit.
  assert.equal(answerKeyCsv(await makeKit('correct horse battery', 'Anna Virtanen\n=cmd|"x"\nSmith, Jo', { version: 1 })), csv);
  const digest = async (key) => createHash('sha256').update(answerKeyCsv(await makeKit(key, 'Anna Virtanen', { version: 1 }))).digest('hex');
  assert.notEqual(await digest('correct horse battery!'), await digest('correct horse battery'));
});

test('a name that a spreadsheet would take for a formula gets a \' before it', async () => {
  const names = ['=1+2', '+1+2', '-1+2', '@SUM(A1)', 'a-b', '1+2'];
  const csv = answerKeyCsv(await makeKit('correct horse battery', names.join('\n'), { version: 1 }));
  const firsts = csv.slice(1).split('\r\n').slice(1, -1).map((line) => line.split(',')[0]);
  assert.deepEqual(firsts, ["'=1+2", "'+1+2", "'-1+2", "'@SUM(A1)", 'a-b', '1+2']);
});

test('the answer key gives after its SI columns the file name and every quantity in the students\' units', async () => {
  const kit = await makeKit('correct horse battery', 'Anna Virtanen\nSmith, Jo', { version: 1, level: 1 });
  const [head, ...rows] = parseCsv(answerKeyCsv(kit));
  // Quantities already in a column of their own (kg and C) are not written twice.
  assert.deepEqual(head.slice(12), ['file', 'charge_x_cm', 'charge_y_cm', 'charge_distance_cm', 'total_mass_kg',
    'upper_k0_N_per_m', 'upper_k1_N_per_m2', 'lower_k0_N_per_m', 'lower_k1_N_per_m2']);
  assert.equal(new Set(head).size, head.length, 'every column has a name of its own');
  for (const [i, row] of rows.entries()) {
    const v = Object.fromEntries(head.map((column, j) => [column, j === 0 || column === 'file' ? row[j] : Number(row[j])]));
    assert.equal(v.file, ['Anna-Virtanen.html', 'Smith-Jo.html'][i]);
    // From the SI columns of the same row, by hand: cm = 100 m, the distance in front of the screen = -z.
    const close = (a, b) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(b));
    assert.ok(close(v.charge_x_cm, 100 * v.charge_x_m) && close(v.charge_y_cm, 100 * v.charge_y_m), 'x and y in cm');
    assert.ok(v.charge_distance_cm > 0 && close(v.charge_distance_cm, -100 * v.charge_z_m), 'the distance in cm');
    assert.ok(close(v.total_mass_kg, v.box_kg + v.upper_mass_kg + v.lower_mass_kg), 'the total mass');
    assert.equal(v.upper_k0_N_per_m, v.upper_spring_k_constant_N_per_m);
    assert.equal(v.lower_k1_N_per_m2, v.lower_spring_k_linear_N_per_m2);
    // No trail of binary rounding: at most the digits the drawn values have (0.1 mm, 1 g).
    assert.match(row[head.indexOf('charge_x_cm')], /^-?\d+(\.\d{1,2})?$/);
    assert.match(row[head.indexOf('total_mass_kg')], /^\d+(\.\d{1,3})?$/);
  }
});

test('a kit\'s level goes into each file\'s block when it is 1 or 2; a block without one is read as level 3', async () => {
  const seed = new Uint8Array(32).fill(7);
  const seedText = Buffer.from(seed).toString('base64');
  const cases = [
    // version, level, the block, the level read back
    [3, 1, { name: 'Bo', seed: seedText, kit: 3, level: 1, code: '7k2m-q9xd-4hwn-b3tc' }, 1],
    [3, 3, { name: 'Bo', seed: seedText, kit: 3, code: '7k2m-q9xd-4hwn-b3tc' }, 3],
    [2, 1, { name: 'Bo', seed: seedText, kit: 2, level: 1 }, 1],
    [2, 2, { name: 'Bo', seed: seedText, kit: 2, level: 2 }, 2],
    [2, 3, { name: 'Bo', seed: seedText, kit: 2 }, 3],
    [1, 1, { name: 'Bo', seed: seedText, level: 1 }, 1],
    [1, 3, { name: 'Bo', seed: seedText }, 3],
  ];
  for (const [version, level, block, read] of cases) {
    const code = block.code ?? '';
    const text = studentBlockText('Bo', seed, version, level, code);
    assert.deepEqual(JSON.parse(text), block, `version ${version}, level ${level}`);
    assert.match(studentFile(LAB, 'Bo', seed, version, level, code), new RegExp(`>${text.replace(/[+/]/g, '\\$&')}</script>`));
    globalThis.document = { getElementById: (id) => (id === 'lab-student' ? { textContent: text } : null) };
    const student = studentOfPage();
    assert.deepEqual([student.name, student.version, student.level, student.code], ['Bo', version, read, code]);
  }
  // A level that is none of the kit's is a damaged block, not a quiet level 3.
  globalThis.document = { getElementById: () => ({ textContent: JSON.stringify({ name: 'Bo', seed: seedText, kit: 2, level: 4 }) }) };
  assert.throws(() => studentOfPage(), /damaged/);
  delete globalThis.document;
  const kit = await makeKit('correct horse battery', 'Bo', { version: 1, level: 2 });
  assert.equal(kit[0].level, 2);
  assert.equal((await makeKit('correct horse battery', 'Bo', { version: 1 }))[0].level, 3);
  for (const level of [0, 4, 2.5, '2']) await assert.rejects(makeKit('correct horse battery', 'Bo', { version: 1, level }), /There is no level/);
});
