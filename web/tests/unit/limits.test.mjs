// The check's limits at their boundaries, with a solver made up for the test (every electron lands where it
// was aimed): a shot is allowed six aiming errors (6 × 0.05 cm = 0.30 cm) between its start and its aim, less
// half a unit of the last printed digit of its hit; a relative tolerance is a share of the true value's size.
import assert from 'node:assert/strict';
import test from 'node:test';

import { withinTolerance } from '../../core/check/grading.js';
import { shotVerdict } from '../../core/check/shots_check.js';

// Lands every electron where it was aimed (m), whatever the voltage.
const straight = (voltage, x, y) => ({ crossed: true, x, y });
const shot = (hitX) => ({ voltage: '1000', aimX: '0', aimY: '0', hitX, hitY: '0.0' });

test('a hit is allowed six aiming errors from its aim, less half its last digit', () => {
  const cases = [
    // hit (cm), refused?: the start lies at the hit; its least offset is the hit less its rounding.
    ['0.3', false], // 0.30 - 0.05 = 0.25 cm: within 0.30
    ['0.30', false], // 0.30 - 0.005 = 0.295 cm
    ['0.33', true], // 0.33 - 0.005 = 0.325 cm: beyond six errors, within seven
    ['0.4', true], // 0.40 - 0.05 = 0.35 cm: beyond, unless the rounding allowed were a digit and a half
    ['-0.4', true],
  ];
  for (const [hitX, refused] of cases) {
    const verdict = shotVerdict(straight, shot(hitX));
    assert.equal(verdict !== null, refused, `hit at ${hitX} cm: ${verdict}`);
  }
});

test('a relative tolerance is a share of the true value\'s size, whatever its sign', () => {
  const tenPercent = { relative: 0.1 };
  assert.equal(withinTolerance(-1.05, -1, tenPercent), true);
  assert.equal(withinTolerance(-0.95, -1, tenPercent), true);
  assert.equal(withinTolerance(-1.2, -1, tenPercent), false);
  assert.equal(withinTolerance(1.05, 1, tenPercent), true);
  assert.equal(withinTolerance(1.2, 1, tenPercent), false);
});
