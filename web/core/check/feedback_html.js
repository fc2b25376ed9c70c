// The pieces of a student's feedback sheet as HTML text: every text escaped, numbers written as a person reads
// them (and the words a screen reader should say for them), and tables that scroll in a box of their own.

import { readable } from '../spoken.js';

/** @typedef {import('../spoken.js').Spoken} Spoken */

/** @type {Record<string, string>} */
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#39;' };

// Text made safe to stand in HTML, as an element's content or an attribute's value.
/** @type {(text: string | number) => string} */
export const esc = (text) => String(text).replace(/[&<>"']/g, (c) => ENTITIES[c]);

// A number with its unit, and a plus sign when signed and positive (an error).
/**
 * @param {number} value
 * @param {string} unit
 * @param {boolean} [signed]
 * @returns {Spoken}
 */
export function withUnit(value, unit, signed = false) {
  const { shown, spoken } = readable(value, unit);
  const plus = signed && value > 0 ? '+' : '';
  return { shown: `${plus}${shown} ${unit}`, spoken: `${plus ? 'plus ' : ''}${spoken} ${unit}` };
}

// A value as HTML: the written form, kept on one line (no-break spaces), and where a screen reader would not
// say it so (a power of ten), the words for it beside the written form hidden from it.
/** @type {(value: Spoken) => string} */
export function valueHtml({ shown, spoken }) {
  const kept = esc(shown.replace(/ /g, '\u00a0'));
  if (shown.replace(/\u2212/g, 'minus ') === spoken) return kept;
  return `<span aria-hidden="true">${kept}</span><span class="visually-hidden">${esc(spoken)}</span>`;
}

// A number printed by a program (a shot's field) as shown: a true minus sign where it is a number, else the
// text as it stands.
/** @type {(text: string) => string} */
export const printed = (text) => (text !== '' && Number.isFinite(Number(text)) ? text.replace(/^-/, '\u2212') : text);

/**
 * A table: its caption, its column headings, and its rows of cells as HTML (the first of each row the row's
 * heading).
 * @typedef {object} Table
 * @property {string} caption text
 * @property {string[]} head text
 * @property {string[][]} rows HTML
 */

// A table in a box that scrolls on a narrow screen, reachable by the keyboard and named for a screen reader.
/**
 * @param {Table} table
 * @param {string} label the box's name
 * @param {string} [className] the box's class besides "box"
 * @returns {string}
 */
export function tableBox({ caption, head, rows }, label, className = '') {
  const headRow = head.map((text) => `<th scope="col">${esc(text)}</th>`).join('');
  const body = rows.map(([first, ...rest]) => `<tr><th scope="row">${first}</th>${rest.map((cell) => `<td>${cell}</td>`).join('')}</tr>`);
  return `<div class="box${className ? ` ${className}` : ''}" role="region" tabindex="0" aria-label="${esc(label)}">\n`
    + `<table><caption>${esc(caption)}</caption>\n<thead><tr>${headRow}</tr></thead>\n<tbody>\n${body.join('\n')}\n</tbody></table>\n</div>`;
}

// "1 row", "2 rows".
/** @type {(n: number, what: string) => string} */
export const count = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;
