// A student's answers: a number read as a person types it (decimal comma or point, a sign, a power of ten),
// and answers.csv, the answers as the zip of "Download all" carries them and the teacher's check reads them.
// No DOM.

import { csvText, parseCsv } from './csv.js';
import { QUANTITIES, quantitiesOf } from './quantities.js';

/** @type {Record<string, string>} */
const RAISED_DIGITS = { '⁰': '0', '¹': '1', '²': '2', '³': '3', '⁴': '4', '⁵': '5', '⁶': '6', '⁷': '7', '⁸': '8', '⁹': '9', '⁻': '-', '⁺': '+' };
// A number: sign, digits with one decimal point, then a power of ten as e-11, E-11, × 10^-11, x10⁻¹¹, *10^-11
// or ·10⁻¹¹ (a middle dot, or the dot operator).
const NUMBER = /^([+-]?)(\d+\.?\d*|\.\d+)(?:[eE]([+-]?\d+)|\s*[×xX*·⋅]\s*10\s*\^?\s*([+-]?\d+))?$/;
// Hexadecimal as programs write it (0x1A): refused, though 0x103 would read as 0 × 10³.
const HEX = /^[+-]?0[xX][\da-fA-F]+$/;
// One comma with exactly three digits after it and one to three before (not a lone 0): 1,234 is 1.234 with
// a decimal comma and 1234 with a thousands separator.
const UNCLEAR_COMMA = /^[+-]?[1-9]\d{0,2},\d{3}$/;
// The smallest magnitude a number keeps all its digits at (2^-1022): below it digits are lost, then all.
const SMALLEST = 2 ** -1022;
const NOT_A_NUMBER = 'This is not a number: type digits with a decimal point or comma, for example -6.63e-11 or 12,5.';

/** @typedef {{ value: number | null, error?: undefined } | { error: string, value?: undefined }} ParsedAnswer */

// A typed answer as a number: { value } (null for a blank field) or { error } with a sentence that says what
// is wrong. Blanks around and inside the number are ignored, a true minus sign counts as '-', and a single
// comma is a decimal comma, unless it may as well separate thousands (1,234): then the student is asked.
/**
 * @param {string} typed
 * @returns {ParsedAnswer}
 */
export function parseAnswer(typed) {
  let text = String(typed).trim();
  if (text === '') return { value: null };
  text = text.replace(/\u2212/g, '-').replace(/[⁰¹²³⁴⁵⁶⁷⁸⁹⁻⁺]/g, (c) => RAISED_DIGITS[c]).replace(/\s+(?=[\d.,eE^])/g, '');
  if (HEX.test(text)) return { error: NOT_A_NUMBER };
  if (text.includes(',')) {
    if (text.includes('.')) return { error: 'Use a decimal point or a decimal comma, not both.' };
    if (text.indexOf(',') !== text.lastIndexOf(',')) return { error: 'A number has at most one decimal comma.' };
    if (UNCLEAR_COMMA.test(text)) {
      return { error: `It is unclear whether the comma in ${text} is a decimal comma or a thousands separator: type ${text.replace(',', '.')} or ${text.replace(',', '')}.` };
    }
    text = text.replace(',', '.');
  }
  const m = NUMBER.exec(text);
  if (!m) {
    if (/^[+-]?[\d.]+\s*[^\d\s.eE×xX*·⋅^]/.test(text)) return { error: 'Type the number only: the unit is shown beside the field.' };
    return { error: NOT_A_NUMBER };
  }
  const value = Number(`${m[1]}${m[2]}e${m[3] ?? m[4] ?? 0}`);
  if (!Number.isFinite(value)) return { error: 'This number is too large.' };
  if (Math.abs(value) < SMALLEST && Number(m[2]) !== 0) return { error: 'This number is too small to be told from zero: type 0 if you mean zero.' };
  return { value };
}

const byId = new Map(QUANTITIES.map((q) => [q.id, q]));

// The key of a quantity's uncertainty among the texts typed (beside the answer's, which is the quantity's id).
/** @type {(id: string) => string} */
export const uncertaintyKey = (id) => `${id}_uncertainty`;

/** @typedef {{ value: number | null, error?: undefined } | { error: string, value?: undefined }} ParsedUncertainty */

// A typed uncertainty (the ± beside an answer) as a distance in the answer's unit: { value } (null for a blank
// field, or for a percentage without an answer to take it of) or { error }. "0.2" is in the quantity's unit,
// "5%" a share of the answer.
/**
 * @param {string} typed
 * @param {number | null} answer
 * @returns {ParsedUncertainty}
 */
export function parseUncertainty(typed, answer) {
  const text = String(typed).trim().replace(/^±\s*/, '');
  if (text === '') return { value: null };
  const percent = text.endsWith('%');
  const parsed = parseAnswer(percent ? text.slice(0, -1) : text);
  if (parsed.error !== undefined) return { error: parsed.error };
  if (parsed.value === null || parsed.value < 0) return { error: 'An uncertainty is a number of 0 or more, in the answer\'s unit (0.2) or as a percentage of the answer (5%).' };
  if (!percent) return { value: parsed.value };
  return { value: answer === null ? null : Number(((parsed.value / 100) * Math.abs(answer)).toPrecision(12)) };
}

// answers.csv: a header, then one row per quantity of the level in order, with the quantity's id, label and
// unit, the answer as a number (blank when the field is blank or not a number) and the text as typed, then
// the stated uncertainty as a distance in the quantity's unit (blank when none or not a number) and its text
// as typed. typed: { id: text, uncertaintyKey(id): text }.
/**
 * @param {number} level
 * @param {Record<string, string>} typed
 * @returns {string}
 */
export function answersCsv(level, typed) {
  /** @type {(string | number)[][]} */
  const rows = [['quantity', 'label', 'unit', 'answer', 'typed', 'uncertainty', 'uncertainty_typed']];
  for (const q of quantitiesOf(level)) {
    const text = typed[q.id] ?? '';
    const { value } = parseAnswer(text);
    const plusMinus = typed[uncertaintyKey(q.id)] ?? '';
    const uncertainty = parseUncertainty(plusMinus, value ?? null).value ?? '';
    rows.push([q.id, q.label, q.unit, value ?? '', text, uncertainty, plusMinus]);
  }
  return csvText(rows);
}

/**
 * A student's answer to one quantity as answers.csv has it: the number (null when blank or not a number) and
 * the text as typed; the stated uncertainty in the quantity's unit (null when none) and its text (files
 * written before answers had uncertainties: null and '').
 * @typedef {object} Answer
 * @property {number | null} answer
 * @property {string} typed
 * @property {number | null} uncertainty
 * @property {string} uncertaintyTyped
 */

// answers.csv read back: a Map from quantity id to { answer (a number, or null), typed }. Rows of quantities
// this page does not know are left out. Throws, with a sentence, when the text is not such a file.
/**
 * @param {string} text
 * @returns {Map<string, Answer>}
 */
export function readAnswersCsv(text) {
  const [header, ...rows] = parseCsv(text);
  if (!header || header[0] !== 'quantity' || header[3] !== 'answer') throw new Error('answers.csv is not a list of answers.');
  /** @type {Map<string, Answer>} */
  const answers = new Map();
  const withUncertainty = header[5] === 'uncertainty';
  for (const [id, , , answer = '', typed = '', uncertainty = '', uncertaintyTyped = ''] of rows) {
    if (!byId.has(id)) continue;
    // Read as an answer field reads it: a forged 0x1A or 1e-400 is no number; an uncertainty below 0 is none.
    const stated = withUncertainty ? parseAnswer(uncertainty).value ?? null : null;
    answers.set(id, {
      answer: parseAnswer(answer).value ?? null,
      typed: typed.replace(/^'(?=[=+\-@])/, ''),
      uncertainty: stated !== null && stated >= 0 ? stated : null,
      uncertaintyTyped: withUncertainty ? uncertaintyTyped.replace(/^'(?=[=+\-@])/, '') : '',
    });
  }
  return answers;
}
