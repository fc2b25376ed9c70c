// Numbers as a person reads them: the forms shown and said in the answer key's table.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { centimetres, decimal, distanceFromScreen, scientific } from '../../core/spoken.js';

// Written out by hand; the values are those the key holds (whole steps: charges of 1e-13 C, lengths of
// 0.1 mm, masses of 1 g, k₀ of 0.01, k₁ of 0.1), as a division of the steps gives them.
const CASES = [
  ['a charge', scientific(-663 / 1e13, -13), '−6.63 × 10⁻¹¹', 'minus 6.63 times 10 to the minus 11'],
  ['a charge at the least of its range', scientific(-1400 / 1e13, -13), '−1.400 × 10⁻¹⁰', 'minus 1.400 times 10 to the minus 10'],
  ['a charge with a trailing zero kept', scientific(-500 / 1e13, -13), '−5.00 × 10⁻¹¹', 'minus 5.00 times 10 to the minus 11'],
  ['a charge of a digit per step', scientific(-1234 / 1e13, -13), '−1.234 × 10⁻¹⁰', 'minus 1.234 times 10 to the minus 10'],
  ['a positive power', scientific(2.5e3, 2), '2.5 × 10³', '2.5 times 10 to the 3'],
  ['x in cm', centimetres(123 / 1e4, 2), '1.23', '1.23'],
  ['a negative x', centimetres(-800 / 1e4, 2), '−8.00', 'minus 8.00'],
  ['a small y', centimetres(-7 / 1e4, 2), '−0.07', 'minus 0.07'],
  ['zero', centimetres(0, 2), '0.00', '0.00'],
  ['z', distanceFromScreen(-1335 / 1e4, 2), '13.35 cm in front of the screen', '13.35 cm in front of the screen'],
  ['z at 6 cm', distanceFromScreen(-600 / 1e4, 2), '6.00 cm in front of the screen', '6.00 cm in front of the screen'],
  ['a mass', decimal(250 / 1e3, 3), '0.250', '0.250'],
  ['a box', decimal(1.2, 3), '1.200', '1.200'],
  ['a k₀ to 0.01', decimal(29.05, 2), '29.05', '29.05'],
  ['a negative k₀', decimal(-3.1, 2), '−3.10', 'minus 3.10'],
  ['a k₁ to 0.1', decimal(287 / 10, 1), '28.7', '28.7'],
  ['a value rounding to zero has no sign', decimal(-0.004, 2), '0.00', '0.00'],
];

for (const [what, form, shown, spoken] of CASES) {
  test(what, () => assert.deepEqual(form, { shown, spoken }));
}

// Every value of the key's ranges reads back as its own whole number of steps: no digit the key holds is lost.
test('every charge, x and z of the ranges reads back as the key\'s steps', () => {
  for (let n = -1400; n <= -500; n += 1) {
    const [, mantissa, power] = scientific(n / 1e13, -13).spoken.match(/^minus ([\d.]+) times 10 to the minus (\d+)$/);
    assert.equal(Number(`${mantissa}e${13 - Number(power)}`), -n);
  }
  for (let n = -800; n <= 800; n += 1) {
    const { spoken } = centimetres(n / 1e4, 2);
    assert.equal(Number(spoken.replace('minus ', '-').replace('.', '')), n, spoken);
  }
  for (let n = -1600; n <= -600; n += 1) {
    assert.equal(Number(distanceFromScreen(n / 1e4, 2).spoken.split(' ')[0].replace('.', '')), -n);
  }
});
