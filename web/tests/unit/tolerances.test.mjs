// The teacher's guide's table of default tolerances (docs/teachers.md, "Tolerances") against the check's
// defaults (web/tolerances.json): a row for each quantity, by its gradebook column, with the tolerance the
// check uses, in the quantity's unit or as a share of the true value; and a tolerances file's rows, two fields
// each, and its tolerances typed as answers are.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import defaults from '../../tolerances.json' with { type: 'json' };
import { DEFAULT_TOLERANCES, parseTolerance, readGradingCsv, readTolerancesCsv } from '../../core/check/grading.js';
import { QUANTITIES } from '../../core/quantities.js';

const guide = readFileSync(new URL('../../../docs/teachers.md', import.meta.url), 'utf8');

// The table's rows after its heading and header: cells without the outer bars.
function tableRows() {
  const lines = guide.slice(guide.indexOf('### Tolerances')).split('\n');
  const first = lines.findIndex((line) => line.startsWith('|'));
  const table = lines.slice(first, lines.findIndex((line, i) => i > first && !line.startsWith('|')));
  return table.slice(2).map((line) => line.split('|').slice(1, -1).map((cell) => cell.trim()));
}

// A tolerance as the guide writes it: "0.1 cm" (in the quantity's unit) or "30%", as tolerances.json has it.
function asInDefaults(text, unit) {
  const relative = /^(\d+(?:\.\d+)?)%$/.exec(text);
  if (relative) return `${relative[1]}%`;
  const absolute = /^(\d+(?:\.\d+)?) (\S+)$/.exec(text);
  assert.ok(absolute, `a tolerance: ${text}`);
  assert.equal(absolute[2], unit, `${text} in the quantity's unit`);
  return absolute[1];
}

test('the guide gives each quantity\'s default tolerance as the check has it, with a reason', () => {
  const rows = tableRows();
  assert.ok(rows.length > 0, 'the guide has a tolerances table');
  const ids = rows.map(([, column]) => column.replace(/`/g, ''));
  assert.deepEqual([...ids].sort(), QUANTITIES.map((q) => q.id).sort(), 'a row for every quantity');
  assert.deepEqual([...ids].sort(), Object.keys(defaults.tolerances).sort(), 'a row for every default');
  for (const [label, column, tolerance, reason] of rows) {
    const q = QUANTITIES.find((quantity) => `\`${quantity.id}\`` === column);
    assert.equal(label, q.label, `${column}: the quantity as the answer field names it`);
    assert.equal(asInDefaults(tolerance, q.unit), defaults.tolerances[q.id], `${column}: ${tolerance}`);
    assert.ok(reason.length > 20, `${column}: a reason`);
  }
});

test('a tolerance the guide writes in another unit or form is caught', () => {
  assert.equal(asInDefaults('0.1 cm', 'cm'), '0.1');
  assert.equal(asInDefaults('25%', 'C'), '25%');
  assert.throws(() => asInDefaults('1 mm', 'cm'));
  assert.throws(() => asInDefaults('about 5 %', 'kg'));
});

test('a tolerances row has two fields: an unquoted decimal comma is refused with the line, not read as 0', () => {
  const fields = /^Line 3 of the tolerances has 3 fields, not 2: write the quantity, a comma and the tolerance, with a decimal point or the tolerance in quotes \("0,2"\)\.$/;
  assert.throws(() => readTolerancesCsv('quantity,tolerance\ncharge_y_cm,0.5\ncharge_x_cm,0,2\n'), { message: fields });
  assert.throws(() => readTolerancesCsv('charge_x_cm,0.5,\n'), { message: /^Line 1 of the tolerances has 3 fields, not 2:/ });
  assert.throws(() => readTolerancesCsv('charge_x_cm\n'), { message: /^Line 1 of the tolerances has 1 field, not 2:/ });
  assert.deepEqual(readTolerancesCsv('charge_x_cm,"0,2"\n'), { ...DEFAULT_TOLERANCES, charge_x_cm: '0,2' });
  assert.deepEqual(readTolerancesCsv('quantity,tolerance\ncharge_x_cm, 0.2 \n'), { ...DEFAULT_TOLERANCES, charge_x_cm: '0.2' });
});

test('a tolerance is read as an answer is: a comma that may separate thousands, hexadecimal or a lost number refused', () => {
  assert.deepEqual(parseTolerance('8.6·10⁻¹²'), { absolute: 8.6e-12 });
  assert.deepEqual(parseTolerance('1,5'), { absolute: 1.5 });
  for (const text of ['1,500', '0x1A', '1e-400', '1e400', '1,500%']) assert.throws(() => parseTolerance(text), /is not a tolerance/, text);
  assert.throws(() => readTolerancesCsv('charge_C,0x1A\n'), { message: /^Line 1 of the tolerances \(charge_C\): "0x1A" is not a tolerance/ });
});

test('a tolerances file whose header names them gives limits of partial credit and weights; without that header, two fields', () => {
  const text = 'quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,0.2,0.5,2\ntotal_mass_kg,1%,,\ncharge_C,25%,"50%",0\n';
  assert.deepEqual(readGradingCsv(text), {
    tolerances: { ...DEFAULT_TOLERANCES, charge_x_cm: '0.2', total_mass_kg: '1%', charge_C: '25%' },
    limits: { charge_x_cm: '0.5', charge_C: '50%' },
    weights: { charge_x_cm: 2, charge_C: 0 },
  });
  // Three columns named: rows of three fields.
  assert.deepEqual(readGradingCsv('quantity,tolerance,no_credit_beyond\ncharge_y_cm,0.1,0.3\n').limits, { charge_y_cm: '0.3' });
  const refused = [
    ['quantity,tolerance,weight\ncharge_x_cm,0.2,2\n', /^The header of the tolerances names quantity, tolerance, weight: it may name quantity, tolerance, no_credit_beyond, weight, in that order/],
    ['quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,0.2,0.5\n', /^Line 2 of the tolerances has 3 fields, not 4: write the quantity, a comma and the tolerance and the columns the header names/],
    ['quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,0.2,0.1,1\n', /^Line 2 of the tolerances \(charge_x_cm\): the limit "0.1" is smaller than its tolerance "0.2"/],
    ['quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,0.2,5%,1\n', /^Line 2 of the tolerances \(charge_x_cm\): the limit "5%" must be written as its tolerance "0.2" is/],
    ['quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,0.2,0.4,-1\n', /^Line 2 of the tolerances \(charge_x_cm\): "-1" is not a weight/],
    ['quantity,tolerance,no_credit_beyond,weight\ncharge_x_cm,,0.4,1\n', /^Line 2 of the tolerances \(charge_x_cm\): "" is not a tolerance/],
  ];
  for (const [file, message] of refused) assert.throws(() => readGradingCsv(file), { message }, file);
});
