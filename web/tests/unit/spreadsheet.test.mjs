// The gradebook and the answer key as .xlsx workbooks (web/core/check/spreadsheet.js): read back from the
// sheet's XML, numbers are number cells, names and notes text cells, nothing a formula; and the ids a roster
// gives, in both tables and both formats.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { strFromU8, unzipSync } from 'fflate';

import { gradebookCsv, gradebookXlsx } from '../../core/check/gradebook.js';
import { DEFAULT_TOLERANCES, grade } from '../../core/check/grading.js';
import { xlsxBytes } from '../../core/check/spreadsheet.js';
import { parseCsv } from '../../core/csv.js';
import { answerKeyCsv, answerKeyXlsx, makeKit } from '../../core/kit/kit.js';

const XML_ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: '\'' };
const unescapeXml = (text) => text.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => XML_ENTITIES[name]);

// The column number (0 for A) and row number (0 for 1) of a cell reference such as "AB12".
function cellPlace(reference) {
  const [, letters, digits] = reference.match(/^([A-Z]+)(\d+)$/);
  const column = [...letters].reduce((n, letter) => n * 26 + letter.charCodeAt(0) - 64, 0) - 1;
  return [Number(digits) - 1, column];
}

// A workbook's first sheet as rows of cells, read from its XML: each cell as { type, value, formula }, its
// type 's' (shared text), 'inlineStr', 'n' (a number: no t attribute) or another; a cell the sheet leaves
// out is undefined.
function readSheet(bytes) {
  const files = unzipSync(bytes);
  assert.ok(files['xl/worksheets/sheet1.xml'], `the sheet is in the workbook: ${Object.keys(files).join(', ')}`);
  const shared = files['xl/sharedStrings.xml']
    ? [...strFromU8(files['xl/sharedStrings.xml']).matchAll(/<si>(.*?)<\/si>/gs)]
      .map(([, si]) => [...si.matchAll(/<t(?:\s[^>]*)?>(.*?)<\/t>/gs)].map(([, t]) => unescapeXml(t)).join(''))
    : [];
  const rows = [];
  for (const [, attributes, inner = ''] of strFromU8(files['xl/worksheets/sheet1.xml']).matchAll(/<c\s([^>]*?)(?:\/>|>(.*?)<\/c>)/gs)) {
    const [row, column] = cellPlace(attributes.match(/\br="([A-Z]+\d+)"/)[1]);
    const type = (attributes.match(/\bt="(\w+)"/) || [null, 'n'])[1];
    const v = inner.match(/<v>(.*?)<\/v>/s);
    const formula = /<f[\s>/]/.test(inner);
    let value = v ? unescapeXml(v[1]) : null;
    if (type === 's') value = shared[Number(value)];
    else if (type === 'inlineStr') value = unescapeXml(inner.match(/<t(?:\s[^>]*)?>(.*?)<\/t>/s)[1]);
    (rows[row] ??= [])[column] = { type, value, formula };
  }
  return rows;
}

// Each cell of a sheet against the table it was written from: a number as a number cell holding the same
// number, a text as a text cell holding the same text, a blank (null or '') as no cell; no formula anywhere.
function assertSheetHolds(sheet, table) {
  assert.equal(sheet.length, table.length, 'one sheet row per table row');
  for (const [r, row] of table.entries()) {
    for (const [c, value] of row.entries()) {
      const cell = sheet[r]?.[c];
      const where = `row ${r + 1}, column ${c + 1} (${JSON.stringify(value)})`;
      if (value === null || value === '') {
        assert.equal(cell, undefined, where);
      } else if (typeof value === 'number') {
        assert.equal(cell.type, 'n', where);
        assert.equal(Number(cell.value), value, where);
      } else {
        assert.ok(cell.type === 's' || cell.type === 'inlineStr', `${where}: a text cell, not ${cell.type}`);
        assert.equal(cell.value, value, where);
      }
      assert.equal(cell?.formula ?? false, false, `${where}: no formula`);
    }
  }
}

// Numbers that a spreadsheet in a decimal-comma locale misreads in CSV, names that begin like formulas.
const NAMES = ['=SUM(A1)', '+1+2', '-1+2', '@SUM(A1)', 'Zoë Ðorđević', '李小龙', 'Smith, Jo', ' x <b>&amp;"\'</b> '.trim()];

test('a table as .xlsx: numbers are number cells, texts are text cells as written, blanks are no cells', async () => {
  const table = [
    ['name', 'mass', 'charge', 'blank', 'tiny'],
    ...NAMES.map((name, i) => [name, [1.344, 1.7, 0.1 + 0.2, 0][i % 4], -1.024e-10, i % 2 ? null : '', 5e-324 * (i + 1)]),
    ['00123', 1e21, 1234567.891, null, 'TRUE'],
  ];
  assertSheetHolds(readSheet(await xlsxBytes(table, 'Test')), table);
  const workbook = strFromU8(unzipSync(await xlsxBytes(table, 'Test'))['xl/workbook.xml']);
  assert.match(workbook, /<sheet [^>]*name="Test"/);
  await assert.rejects(xlsxBytes([['x'], [Number.NaN]], 'Test'), /cannot hold NaN/);
  await assert.rejects(xlsxBytes([['x'], [Infinity]], 'Test'), /cannot hold Infinity/);
});

// A gradebook row as checkClass gives it, with the student's id when there is one.
const gradebookRow = (kitStudent, answers) => ({
  student: kitStudent.name, id: kitStudent.id, flags: [], notes: ['A note, with a comma.'],
  ...grade(kitStudent.apparatus, 3, answers, DEFAULT_TOLERANCES),
});

test('the gradebook as .xlsx holds the CSV\'s table: numbers as numbers, names as written (no \' before them)', async () => {
  const kit = await makeKit('correct horse battery', NAMES.join('\n'), { version: 1 });
  const answers = new Map([['total_mass_kg', { answer: 1.344 }], ['charge_C', { answer: -1.024e-10 }], ['charge_x_cm', { answer: 1.7 }]]);
  const rows = kit.map((student, i) => gradebookRow(student, i % 2 ? answers : null));
  const sheet = readSheet(await gradebookXlsx({ level: 3, rows }));
  const csv = parseCsv(gradebookCsv({ level: 3, rows }));
  // The same header, the same rows; where the CSV guards a name with a ' the sheet holds the name itself.
  assert.deepEqual(sheet[0].map((cell) => cell.value), csv[0]);
  assert.deepEqual(sheet.slice(1).map((row) => row[0].value), NAMES);
  assert.deepEqual(csv.slice(1).map((row) => row[0]), NAMES.map((name) => (/^[=+\-@]/.test(name) ? `'${name}` : name)));
  const col = (name) => csv[0].indexOf(name);
  assert.deepEqual(sheet[2][col('total_mass_kg')], { type: 'n', value: '1.344', formula: false });
  assert.equal(Number(sheet[2][col('charge_C')].value), -1.024e-10);
  assert.equal(Number(sheet[2][col('charge_x_cm')].value), 1.7);
  assert.equal(sheet[1][col('charge_x_cm')], undefined, 'no answer, no cell');
  assert.deepEqual(sheet[1][col('charge_x_cm_within')], { type: 's', value: 'no', formula: false });
  for (const [r, row] of csv.slice(1).entries()) {
    for (const [c, field] of row.entries()) {
      const cell = sheet[r + 1][c];
      if (field === '') assert.equal(cell, undefined);
      else if (cell.type === 'n') assert.equal(Number(cell.value), Number(field), `${csv[0][c]} of ${NAMES[r]}`);
      else assert.equal(cell.value, c === 0 ? NAMES[r] : field, `${csv[0][c]} of ${NAMES[r]}`);
    }
  }
  // Every number the CSV writes is a number cell: the score, the true values, errors and relative errors.
  for (const q of ['score', 'charge_C_true', 'total_mass_kg_error', 'total_mass_kg_relative_error']) assert.equal(sheet[2][col(q)].type, 'n', q);
});

test('the answer key as .xlsx holds the CSV\'s table: the values as numbers, names and files as text', async () => {
  const kit = await makeKit('correct horse battery', NAMES.map((name, i) => (i % 3 ? name : `${name},s${20230000 + i}`)).join('\n'), { version: 1 });
  const sheet = readSheet(await answerKeyXlsx(kit));
  const csv = parseCsv(answerKeyCsv(kit));
  assert.deepEqual(sheet[0].map((cell) => cell.value), csv[0]);
  assert.deepEqual(csv[0].slice(0, 3), ['student', 'id', 'charge_x_m']);
  assert.equal(sheet.length, NAMES.length + 1);
  for (const [r, student] of kit.entries()) {
    const row = sheet[r + 1];
    assert.deepEqual(row[0], { type: 's', value: NAMES[r], formula: false });
    assert.deepEqual(row[1], r % 3 ? undefined : { type: 's', value: `s${20230000 + r}`, formula: false });
    assert.equal(Number(row[2].value), student.apparatus.charge_x_m);
    assert.equal(row[csv[0].indexOf('file')].value, student.fileName);
    for (const [c, field] of csv[r + 1].entries()) {
      if (c < 2 || csv[0][c] === 'file') continue;
      assert.equal(row[c].type, 'n', csv[0][c]);
      assert.equal(Number(row[c].value), Number(field), csv[0][c]);
    }
  }
});

test('the ids of a roster: a column after the student in both tables, the other columns as before', async () => {
  const plain = await makeKit('correct horse battery', 'Anna Virtanen\nSmith, Jo\nBo Li', { version: 1 });
  const withIds = await makeKit('correct horse battery', 'Anna Virtanen,20231234\nSmith, Jo\nBo Li, bo.li@school.example', { version: 1 });
  // The ids change no value and no file: the seed is the name's.
  assert.deepEqual(withIds.map((s) => [s.name, s.fileName, s.apparatus]), plain.map((s) => [s.name, s.fileName, s.apparatus]));
  assert.deepEqual(withIds.map((s) => s.id), ['20231234', '', 'bo.li@school.example']);
  const dropId = (rows) => rows.map((row) => row.filter((_, i) => i !== 1));
  const key = parseCsv(answerKeyCsv(withIds));
  assert.deepEqual(key.map((row) => row[1]), ['id', '20231234', '', 'bo.li@school.example']);
  assert.deepEqual(dropId(key), parseCsv(answerKeyCsv(plain)));
  assert.ok(!answerKeyCsv(plain).includes(',id,'), 'no id column without ids');
  const level = 2;
  const book = parseCsv(gradebookCsv({ level, rows: withIds.map((s) => gradebookRow(s, null)) }));
  assert.deepEqual(book[0].slice(0, 3), ['student', 'id', 'flags']);
  assert.deepEqual(book.map((row) => row[1]), ['id', '20231234', '', 'bo.li@school.example']);
  assert.deepEqual(dropId(book), parseCsv(gradebookCsv({ level, rows: plain.map((s) => gradebookRow(s, null)) })));
  // A row without an id field at all (as a check made before ids) gives the old columns.
  const old = plain.map((s) => { const { id, ...row } = gradebookRow(s, null); return id === '' ? row : null; });
  assert.equal(gradebookCsv({ level, rows: old }), gradebookCsv({ level, rows: plain.map((s) => gradebookRow(s, null)) }));
  const sheet = readSheet(await gradebookXlsx({ level, rows: withIds.map((s) => gradebookRow(s, null)) }));
  assert.deepEqual(sheet.map((row) => row[1]?.value), ['id', '20231234', undefined, 'bo.li@school.example']);
});

test('class-check refuses --out and --xlsx naming the same file, and its help names --xlsx', () => {
  const command = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'commands', 'class_check.mjs');
  const same = spawnSync(process.execPath, [command, '--landing', 'x.js', '--out', 'g', '--xlsx', 'g', 'roster.txt', 'zips'], { encoding: 'utf8' });
  assert.equal(same.status, 2);
  assert.match(same.stderr, /--out and --xlsx name the same file/);
  const help = spawnSync(process.execPath, [command, '--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^ {2}--xlsx FILE {10}also write the gradebook to FILE as a spreadsheet$/m);
});
