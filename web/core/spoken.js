// Numbers written and said as a person reads them: a true minus sign, powers of ten with × and raised digits,
// and the words a screen reader should say for them. No DOM here.

/**
 * A number as shown (with a true minus sign, × and raised digits) and as said.
 * @typedef {{ shown: string, spoken: string }} Spoken
 */

const MINUS = '\u2212';
/** @type {Record<string, string>} */
const RAISED = { '-': '\u207B', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// The digits of a whole number of steps with the decimal point put in: digitsText(1335, 2) is '13.35'.
/**
 * @param {number} steps
 * @param {number} decimals
 * @returns {string}
 */
function digitsText(steps, decimals) {
  const digits = String(steps).padStart(decimals + 1, '0');
  return decimals ? `${digits.slice(0, -decimals)}.${digits.slice(-decimals)}` : digits;
}

// A value to a fixed number of decimals, rounded as a whole number of steps: { shown, spoken }, shown with a
// true minus sign. (Rounding the steps, not the text, gives the key's own digits for values drawn in steps.)
/**
 * @param {number} value
 * @param {number} decimals
 * @returns {Spoken}
 */
export function decimal(value, decimals) {
  const steps = Math.round(Math.abs(value) * 10 ** decimals);
  const text = digitsText(steps, decimals);
  const negative = value < 0 && steps !== 0;
  return { shown: `${negative ? MINUS : ''}${text}`, spoken: `${negative ? 'minus ' : ''}${text}` };
}

// A value in scientific notation with every digit down to its step, 10 ** stepExponent (charges are drawn in
// steps of 1e-13 C: -6.63e-11 is '−6.63 × 10⁻¹¹', said 'minus 6.63 times 10 to the minus 11').
/**
 * @param {number} value
 * @param {number} stepExponent
 * @returns {Spoken}
 */
export function scientific(value, stepExponent) {
  const steps = Math.round(Math.abs(value) * 10 ** -stepExponent);
  if (steps === 0) return { shown: '0', spoken: '0' };
  const digits = String(steps);
  const exponent = stepExponent + digits.length - 1;
  const mantissa = digitsText(steps, digits.length - 1);
  const sign = value < 0 ? MINUS : '';
  const raised = [...String(exponent)].map((c) => RAISED[c]).join('');
  return {
    shown: `${sign}${mantissa} × 10${raised}`,
    spoken: `${value < 0 ? 'minus ' : ''}${mantissa} times 10 to the ${exponent < 0 ? 'minus ' : ''}${Math.abs(exponent)}`,
  };
}

// Metres as centimetres, to the given decimals of a centimetre.
/** @type {(metres: number, decimals: number) => Spoken} */
export const centimetres = (metres, decimals) => decimal(metres * 100, decimals);

// A charge's z (m; negative in front of the screen) as its distance from the screen in cm:
// -0.1335 is '13.35 cm in front of the screen'.
/**
 * @param {number} metres
 * @param {number} decimals
 * @returns {Spoken}
 */
export function distanceFromScreen(metres, decimals) {
  const { spoken } = decimal(Math.abs(metres) * 100, decimals);
  const text = `${spoken} cm ${metres < 0 ? 'in front of' : 'behind'} the screen`;
  return { shown: text, spoken: text };
}

// A number as a person reads it, as the check's gradebook writes it: a charge to three significant digits
// with its power of ten, anything else with the decimals it has (to six significant digits).
/**
 * @param {number} value
 * @param {string} unit
 * @returns {Spoken}
 */
export function readable(value, unit) {
  if (unit === 'C' && value !== 0) return scientific(value, Math.floor(Math.log10(Math.abs(value))) - 2);
  const text = String(Number(value.toPrecision(6)));
  return decimal(value, text.includes('e') ? 6 : (text.split('.')[1] || '').length);
}
