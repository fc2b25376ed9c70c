// The class kit's roster, file names, student files and answer key (web/src/kit.js).
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';

import { answerKeyCsv, fileNames, makeKit, rosterNames, studentFile } from '../../src/kit.js';

test('a roster gives one name a line, blanks skipped; a name twice or none at all is refused', () => {
  assert.deepEqual(rosterNames('Anna Virtanen\r\n\n  Bo Li  \rGroup 3\n'), ['Anna Virtanen', 'Bo Li', 'Group 3']);
  assert.throws(() => rosterNames('Bo Li\nAnna\n Bo Li'), /names "Bo Li" twice/);
  assert.throws(() => rosterNames('\n  \n'), /no names/);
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
  const file = studentFile(LAB, name, seed);
  assert.match(file, /<title>Eve &lt;\/script&gt;&lt;b&gt;"&amp;: Bench experiments: beamshot and springbox<\/title>/);
  const block = file.match(/<script id="lab-student" type="application\/json">(.*?)<\/script>/);
  assert.ok(block, 'the data block ends where it should');
  assert.deepEqual(JSON.parse(block[1]), { name, seed: Buffer.from(seed).toString('base64') });
  // Everything but title and block as before.
  assert.equal(file.replace(block[0], '').replace(/<title>.*<\/title>/, ''), LAB.replace('<body>', '<body>\n').replace(/<title>.*<\/title>/, ''));
  assert.throws(() => studentFile(file, 'Bo', seed), /student's file/);
});

test('the answer key has its header, one row per student, and names a spreadsheet takes as text', () => {
  const kit = makeKit('correct horse battery', 'Anna Virtanen\n=cmd|"x"\nSmith, Jo');
  const lines = answerKeyCsv(kit).split('\r\n');
  assert.equal(lines[0], 'student,charge_x_m,charge_y_m,charge_z_m,charge_C,box_kg,upper_mass_kg,lower_mass_kg,'
    + 'upper_spring_k_constant_N_per_m,upper_spring_k_linear_N_per_m2,lower_spring_k_constant_N_per_m,lower_spring_k_linear_N_per_m2');
  assert.equal(lines.length, 5);
  assert.equal(lines[4], '');
  assert.match(lines[1], /^Anna Virtanen,-?0\.\d+,/);
  assert.match(lines[2], /^"'=cmd\|""x""",/);
  assert.match(lines[3], /^"Smith, Jo",/);
  for (const line of lines.slice(1, 4)) assert.equal(line.split(',').length, 12 + (line.startsWith('"Smith') ? 1 : 0));
  assert.throws(() => makeKit('short', 'Anna'), /at least 8 characters/);
  // The same input, the same kit.
  assert.equal(answerKeyCsv(makeKit('correct horse battery', 'Anna Virtanen\n=cmd|"x"\nSmith, Jo')), answerKeyCsv(kit));
  assert.notEqual(createHash('sha256').update(answerKeyCsv(makeKit('correct horse battery!', 'Anna Virtanen'))).digest('hex'),
    createHash('sha256').update(answerKeyCsv(makeKit('correct horse battery', 'Anna Virtanen'))).digest('hex'));
});
