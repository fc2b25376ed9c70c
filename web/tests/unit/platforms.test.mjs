// The scores as each course platform's grade-import CSV (web/core/check/platforms.js): the columns each
// platform's import reads, the score as points out of 100 to a tenth, the students without the id a platform
// needs left out and named, names and ids with commas, quotes or a leading = written safely; each file read back
// by the kit's own parser and by Python's csv module alike; the teacher's guide's example files are these files.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { parseCsv } from '../../core/csv.js';
import { DEFAULT_ASSIGNMENT, PLATFORMS, canvasGrades, classroomGrades, missingSentence, moodleGrades } from '../../core/check/platforms.js';

const row = (student, id, score) => ({ student, ...(id === undefined ? {} : { id }), flags: [], notes: [], answers: {}, score });
// Three e-mail addresses (one a formula in disguise), a student number, a student without an id; names with a
// comma and quotes, and one that a spreadsheet would take for a formula.
const ROWS = [
  row('Anna Virtanen', 'anna@school.example', 100),
  row('Ek, Bo "Bosse"', '20231234', 66.7),
  row('=HYPERLINK("x")', '=2+5@evil.example', 33.3),
  row('Zoë Ðorđević', undefined, 0),
  row('Li Wei', 'li@school.example', 200 / 3),
];
const RESULT = { level: 1, rows: ROWS, problems: [], warning: null };
const ASSIGNMENT = 'Lab 3, "springs"';

// The records of a platform's file, byte-order mark and CRLF line ends checked on the way.
function records(csv) {
  assert.ok(csv.startsWith('\uFEFF'), 'a byte-order mark');
  assert.doesNotMatch(csv.replace(/\r\n/g, ''), /[\r\n]/, 'CRLF line ends only');
  return parseCsv(csv);
}

test('Moodle: an identifier column (Email address, the roster\'s usual kind) and the grade item\'s column', () => {
  const { csv, missing } = moodleGrades(RESULT, ASSIGNMENT);
  assert.deepEqual(records(csv), [
    ['Email address', ASSIGNMENT],
    ['anna@school.example', '100'],
    ['\'=2+5@evil.example', '33.3'],
    ['li@school.example', '66.7'],
  ]);
  assert.deepEqual(missing, ['Ek, Bo "Bosse"', 'Zoë Ðorđević']);
  // A roster mostly of student numbers: the ID number column, the e-mail addresses left out.
  const numbers = moodleGrades({ rows: [row('P', '1001', 50), row('Q', '1002', 75.25), row('R', 'r@s.example', 10)] });
  assert.deepEqual(records(numbers.csv), [['ID number', DEFAULT_ASSIGNMENT], ['1001', '50'], ['1002', '75.3']]);
  assert.deepEqual(numbers.missing, ['R']);
  assert.equal(missingSentence('moodle-grades.csv', numbers),
    'moodle-grades.csv leaves out 1 student whose roster line gives no student number (Moodle\'s ID number), to be entered by hand: R.');
});

test('Canvas: Student, ID, SIS User ID, SIS Login ID, Section, the assignment, and a Points Possible row', () => {
  const { csv, missing } = canvasGrades(RESULT, ASSIGNMENT);
  const [header, possible, ...students] = records(csv);
  assert.deepEqual(header, ['Student', 'ID', 'SIS User ID', 'SIS Login ID', 'Section', ASSIGNMENT]);
  assert.deepEqual(possible, ['Points Possible', '', '', '', '', '100']);
  assert.deepEqual(students, [
    ['Anna Virtanen', '', '', 'anna@school.example', '', '100'],
    ['Ek, Bo "Bosse"', '', '20231234', '', '', '66.7'],
    ['\'=HYPERLINK("x")', '', '', '\'=2+5@evil.example', '', '33.3'],
    ['Li Wei', '', '', 'li@school.example', '', '66.7'],
  ]);
  assert.deepEqual(missing, ['Zoë Ðorđević']);
  assert.ok(csv.includes('"Ek, Bo ""Bosse"""'), 'the name with a comma and quotes quoted, its quotes doubled');
});

test('Google Classroom: Email Address and the assignment; a student without an e-mail address left out and named', () => {
  const grades = classroomGrades(RESULT, ASSIGNMENT);
  assert.deepEqual(records(grades.csv), [
    ['Email Address', ASSIGNMENT],
    ['anna@school.example', '100'],
    ['\'=2+5@evil.example', '33.3'],
    ['li@school.example', '66.7'],
  ]);
  assert.equal(missingSentence('classroom-grades.csv', grades),
    'classroom-grades.csv leaves out 2 students whose roster line gives no e-mail address, to be entered by hand: Ek, Bo "Bosse"; Zoë Ðorđević.');
  assert.equal(missingSentence('x.csv', { missing: [], needs: 'e-mail address' }), '');
});

test('every platform\'s file reads the same in Python\'s csv module', (t) => {
  const script = 'import csv, io, json, sys\nprint(json.dumps(list(csv.reader(io.StringIO(sys.stdin.buffer.read().decode("utf-8-sig"), newline="")))))';
  for (const [key, { grades }] of Object.entries(PLATFORMS)) {
    const { csv } = grades(RESULT, ASSIGNMENT);
    const python = spawnSync('python3', ['-c', script], { input: csv, encoding: 'utf8' });
    if (python.error) {
      t.skip('python3 is not installed');
      return;
    }
    assert.equal(python.status, 0, python.stderr);
    assert.deepEqual(JSON.parse(python.stdout), parseCsv(csv), key);
  }
});

test('the teacher\'s guide\'s example of each platform\'s file is the file written for its roster of four', () => {
  const guide = readFileSync(new URL('../../../docs/teachers.md', import.meta.url), 'utf8');
  const rows = [row('Anna Virtanen', 'anna.virtanen@school.example', 100), row('Bo Ek', 'bo.ek@school.example', 66.7),
    row('Zoë Ðorđević', '20231234', 83.3), row('Li Wei', undefined, 0)];
  const missing = { moodle: ['Zoë Ðorđević', 'Li Wei'], canvas: ['Li Wei'], classroom: ['Zoë Ðorđević', 'Li Wei'] };
  for (const [key, { name, file, grades }] of Object.entries(PLATFORMS)) {
    const heading = guide.indexOf(`#### ${name}: \`${file}\``);
    assert.ok(heading > 0, `the guide's example of ${file}`);
    const start = guide.indexOf('```\n', heading) + 4;
    const example = guide.slice(start, guide.indexOf('\n```', start) + 1);
    const written = grades({ rows });
    assert.equal(written.csv, `\uFEFF${example.replace(/\n/g, '\r\n')}`, file);
    assert.deepEqual(written.missing, missing[key], `${file}: left out`);
  }
});
