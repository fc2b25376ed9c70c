// The teacher's guide's table of default tolerances (docs/teachers.md, "Tolerances") against the check's
// defaults (web/tolerances.json): a row for each quantity, by its gradebook column, with the tolerance the
// check uses, in the quantity's unit or as a share of the true value.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import defaults from '../../tolerances.json' with { type: 'json' };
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
