// The gradebook and the answer key as .xlsx, opened by LibreOffice Calc set to German (a decimal comma): each
// sheet saved again as CSV by Calc must give every number as that number (1.344 as "1,344", not 1344 or a
// text), every name as written (=SUM(A1) as text, not a formula nor with a ' before it).
//
//   node spreadsheet_locale_test.mjs
//
// Exits 0 (passed), 1 (failed) or 77 (skipped: no soffice on the PATH).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { gradebookRows, gradebookXlsx } from '../core/check/gradebook.js';
import { DEFAULT_TOLERANCES, grade } from '../core/check/grading.js';
import { parseCsv } from '../core/csv.js';
import { answerKeyRows, answerKeyXlsx, makeKit } from '../core/kit/kit.js';

const SKIPPED = 77;
if (spawnSync('soffice', ['--version'], { encoding: 'utf8' }).error) {
  console.log('skipped: no soffice (LibreOffice) on the PATH');
  process.exit(SKIPPED);
}

const ROSTER = 'Anna Virtanen,20231234\n=SUM(A1),eve@school.example\nSmith, Jo\n-1+2\nZoë Ðorđević,00123456\n';
const ANSWERS = new Map([['total_mass_kg', { answer: 1.344 }], ['charge_C', { answer: -1.024e-10 }], ['charge_x_cm', { answer: 1.7 }]]);

const dir = mkdtempSync(join(tmpdir(), 'spreadsheet-locale-test-'));
try {
  const kit = await makeKit('correct horse battery', ROSTER, { version: 1 });
  const rows = kit.map((student, i) => ({
    student: student.name, id: student.id, flags: [], notes: ['A note, with a comma.'],
    ...grade(student.apparatus, 3, i === 2 ? null : ANSWERS, DEFAULT_TOLERANCES),
  }));
  const result = { level: 3, rows };
  const tables = { gradebook: gradebookRows(result), 'answer-key': answerKeyRows(kit) };
  writeFileSync(join(dir, 'gradebook.xlsx'), await gradebookXlsx(result));
  writeFileSync(join(dir, 'answer-key.xlsx'), await answerKeyXlsx(kit));

  // Calc in German, with a profile of its own (a user's settings change nothing), writes each sheet as CSV:
  // comma-separated, UTF-8, cells as shown.
  const convert = spawnSync('soffice', [`-env:UserInstallation=${pathToFileURL(join(dir, 'profile'))}`, '--headless',
    '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1', '--outdir', join(dir, 'de'),
    join(dir, 'gradebook.xlsx'), join(dir, 'answer-key.xlsx')],
  { encoding: 'utf8', env: { ...process.env, LANG: 'de_DE.UTF-8', LC_ALL: 'de_DE.UTF-8', LANGUAGE: 'de' }, timeout: 300000 });
  assert.equal(convert.status, 0, `soffice: ${convert.stderr}`);

  let cells = 0;
  for (const [name, table] of Object.entries(tables)) {
    const shown = parseCsv(readFileSync(join(dir, 'de', `${name}.csv`), 'utf8'));
    assert.equal(shown.length, table.length, `${name}: rows`);
    for (const [r, row] of table.entries()) {
      for (const [c, value] of row.entries()) {
        const text = shown[r][c] ?? '';
        const where = `${name}, ${table[0][c]} of row ${r + 1}: ${JSON.stringify(value)} shown as ${JSON.stringify(text)}`;
        if (typeof value === 'number') {
          // A number, shown with the German decimal comma (and a power of ten, if any), no thousands separator.
          assert.match(text, /^-?\d+(,\d+)?(E[+-]\d+)?$/, where);
          assert.equal(Number(text.replace(',', '.')), value, where);
        } else {
          assert.equal(text, value ?? '', where);
        }
        cells += 1;
      }
    }
  }
  const anna = readFileSync(join(dir, 'de', 'gradebook.csv'), 'utf8').split('\n')[1];
  console.log(`Calc in German, gradebook.xlsx saved as CSV: ${anna.slice(0, 100)}…`);
  console.log(`ok: ${cells} cells of the gradebook and the answer key read back as written`);
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  rmSync(dir, { recursive: true, force: true });
}
