// The teacher's guide's table of the class kit's ranges (docs/teachers.md, "The ranges, and why") against the
// kit's facts (web/kit-facts.json): each drawn value's range and step, and the springs' constant coefficients'
// extremes as the kit computes them from the loads.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import facts from '../../kit-facts.json' with { type: 'json' };
import { springConstant } from '../../core/kit/variant.js';

const guide = readFileSync(new URL('../../../docs/teachers.md', import.meta.url), 'utf8');

// The table's rows after its heading and header: cells without the outer bars.
function tableRows() {
  const lines = guide.slice(guide.indexOf('### The ranges, and why')).split('\n');
  const first = lines.findIndex((line) => line.startsWith('|'));
  const table = lines.slice(first, lines.findIndex((line, i) => i > first && !line.startsWith('|')));
  return table.slice(2).map((line) => line.split('|').slice(1, -1).map((cell) => cell.trim()));
}

const UNITS = { cm: 1e-2, mm: 1e-3, kg: 1, g: 1e-3, C: 1, 'N/m': 1, 'N/m²': 1 };
const SUPERSCRIPTS = { '⁻': '-', '⁰': '0', '¹': '1', '²': '2', '³': '3', '⁴': '4', '⁵': '5', '⁶': '6', '⁷': '7', '⁸': '8', '⁹': '9' };

// A number as the guide writes it: "-8", "0.150", "-5.0·10⁻¹¹", "10⁻¹³".
function number(text) {
  const m = /^(-?[\d.]+)?(?:·?10([⁻⁰¹²³⁴⁵⁶⁷⁸⁹]+))?$/.exec(text);
  assert.ok(m && (m[1] || m[2]), `a number: ${text}`);
  const exponent = m[2] ? Number([...m[2]].map((c) => SUPERSCRIPTS[c]).join('')) : 0;
  return Number(m[1] ?? '1') * 10 ** exponent;
}

// "A to B UNIT" in SI units, lowest first.
function range(text) {
  const m = /^(\S+) to (\S+) (\S+)$/.exec(text);
  assert.ok(m && m[3] in UNITS, `a range: ${text}`);
  const [a, b] = [number(m[1]), number(m[2])].map((v) => v * UNITS[m[3]]);
  return [Math.min(a, b), Math.max(a, b)];
}

// "STEP UNIT" in SI units.
function step(text) {
  const m = /^(\S+) (\S+)$/.exec(text);
  assert.ok(m && m[2] in UNITS, `a step: ${text}`);
  return number(m[1]) * UNITS[m[2]];
}

const close = (a, b) => Math.abs(a - b) <= 1e-9 * Math.max(Math.abs(a), Math.abs(b));
const draw = (id) => facts.draws.find((d) => d.id === id);

// The rows of drawn values and the draws each stands for.
const DRAWN_ROWS = {
  'charge x and y': ['charge_x_m', 'charge_y_m'],
  'charge z (in front of the screen)': ['charge_z_m'],
  charge: ['charge_C'],
  'box mass': ['box_kg'],
  'upper mass': ['upper_mass_kg'],
  'lower mass': ['lower_mass_kg'],
  'k₁ of each spring': ['upper_spring_k_linear_N_per_m2', 'lower_spring_k_linear_N_per_m2'],
  'extension of each spring at rest': ['upper_spring_rest_extension_m', 'lower_spring_rest_extension_m'],
};
const CONSTANT_ROW = 'k₀ of each spring (follows)';

// The lowest and highest constant coefficient of a spring over the corners of what it follows from (it
// falls as the extension or the linear coefficient grows and rises with the load, so its extremes lie at
// corners): the masses it carries, its linear coefficient and its extension.
function constantRange(spring) {
  const inputs = [...facts.loads[`${spring}_spring`], `${spring}_spring_k_linear_N_per_m2`, `${spring}_spring_rest_extension_m`];
  let [low, high] = [Infinity, -Infinity];
  for (let corner = 0; corner < 2 ** inputs.length; corner++) {
    const v = Object.fromEntries(inputs.map((id, i) => [id, ((corner >> i) & 1 ? draw(id).max : draw(id).min) / draw(id).scale]));
    const load = facts.loads[`${spring}_spring`].reduce((sum, id) => sum + v[id], 0) * facts.g_m_per_s2;
    const k0 = springConstant(load, v[inputs.at(-2)], v[inputs.at(-1)]);
    [low, high] = [Math.min(low, k0), Math.max(high, k0)];
  }
  return [low, high];
}

test('the guide\'s ranges table gives each drawn value\'s range and step as the kit draws it', () => {
  const rows = tableRows();
  const covered = [];
  for (const [label, rangeText, stepText] of rows) {
    if (label === CONSTANT_ROW) continue;
    assert.ok(label in DRAWN_ROWS, `a row the test knows: ${label}`);
    for (const id of DRAWN_ROWS[label]) {
      const d = draw(id);
      const [low, high] = range(rangeText);
      assert.ok(close(low, d.min / d.scale) && close(high, d.max / d.scale), `${label}: ${rangeText} against ${id} ${d.min / d.scale} to ${d.max / d.scale}`);
      assert.ok(close(step(stepText), 1 / d.scale), `${label}: step ${stepText} against ${1 / d.scale}`);
      covered.push(id);
    }
  }
  assert.deepEqual(covered.sort(), facts.draws.map((d) => d.id).sort(), 'every drawn value has its row');
});

test('the guide gives the springs\' constant coefficients from their true extremes', () => {
  const row = tableRows().find(([label]) => label === CONSTANT_ROW);
  assert.ok(row, CONSTANT_ROW);
  const m = /^upper (.+), lower (.+)$/.exec(row[1]);
  assert.ok(m, row[1]);
  for (const [spring, text] of [['upper', m[1]], ['lower', m[2]]]) {
    const [low, high] = constantRange(spring);
    const [guideLow, guideHigh] = range(text);
    assert.ok(close(guideLow, low) && close(guideHigh, high), `${spring} spring: ${text} against ${low} to ${high} N/m`);
  }
  // The constants are rounded to the step the guide gives.
  const s = step(row[2]);
  assert.ok(close(springConstant(1, 0, 3), Math.round(1 / 3 / s) * s), `step ${row[2]}`);
});
