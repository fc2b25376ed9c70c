// What a screen reader is told of a program's output: its lines followed as a terminal shows them, gathered
// into batches (one announcement each, the waiting prompt last), and the words said for them.
//
// A batch is announced as one piece of text, so that a screen reader can neither drop some of its lines nor
// reorder them. Lines of nothing but rules are left out; springbox's help, printed unchanged before every
// line of commands, is said in full the first time and then as one short sentence; a results row is said
// with its column names and units; "=", "+", "-" and "^2" are said as words, since speech drops them.

// The longest line said (a pasted line echoed back by the program can be huge), and the most lines said in
// one batch (the latest ones; the rest are on the screen).
const LONGEST_LINE = 400;
const MOST_LINES = 60;

// springbox's help: its first and last lines begin so.
const HELP_FIRST = 'Enter "(duration in s)';
const HELP_LAST = 'You can write multiple instructions';
export const HELP_AGAIN = 'Help as before (the Hear the help button reads it again).';
export const HELP_WAITING = 'Waiting for a line of commands (the Hear the help button reads the help).';

// The output followed so far: the current line as the terminal shows it (a backspace takes back a
// character) and how much of it was said, the complete lines not yet said, the complete lines not yet shown
// in the list of lines (whole, with what was typed after a prompt), and the last help heard.
/**
 * @typedef {object} Listener
 * @property {string} line
 * @property {number} said
 * @property {string[]} lines
 * @property {string[]} shown
 * @property {string[]} help
 */
/** @returns {Listener} */
export function newListener() {
  return { line: '', said: 0, lines: [], shown: [], help: [] };
}

// Follows a piece of the program's output.
/**
 * @param {Listener} listener
 * @param {string} text
 * @returns {void}
 */
export function hear(listener, text) {
  for (const ch of text) {
    if (ch === '\n') {
      listener.lines.push(listener.line.slice(listener.said));
      listener.shown.push(listener.line);
      listener.line = '';
      listener.said = 0;
    } else if (ch === '\b') {
      listener.line = Array.from(listener.line).slice(0, -1).join('');
      listener.said = Math.min(listener.said, listener.line.length);
    } else if (ch !== '\r') {
      listener.line += ch;
    }
  }
}

// The user's line end ends the terminal's line too: what the program writes next begins a new one. typed:
// the line typed, shown after what the program wrote on that line.
/**
 * @param {Listener} listener
 * @param {string} [typed]
 * @returns {void}
 */
export function lineEnded(listener, typed = '') {
  if (listener.said < listener.line.length) listener.lines.push(listener.line.slice(listener.said));
  listener.shown.push(listener.line + typed);
  listener.line = '';
  listener.said = 0;
}

// Takes the lines heard and not said yet, and with waiting the current line too (the prompt the program
// waits at, or what it had written when it ended). Returns { text, prompt }: what to announce ('' for
// nothing) and, with waiting, what the program waits for, in words.
/**
 * @param {Listener} listener
 * @param {boolean} waiting
 * @returns {{ text: string, prompt: string }}
 */
export function takeBatch(listener, waiting) {
  const raw = listener.lines;
  listener.lines = [];
  const partial = waiting ? listener.line.slice(listener.said) : '';
  if (waiting) listener.said = listener.line.length;
  // The help, when it is the same as the last time, is said as one sentence.
  /** @type {string[]} */
  let said = [];
  let helpLast = false;
  for (let i = 0; i < raw.length; i++) {
    if (!raw[i].startsWith(HELP_FIRST)) {
      said.push(spoken(raw[i]));
      continue;
    }
    let end = i;
    while (end < raw.length && !raw[end].startsWith(HELP_LAST)) end++;
    const help = raw.slice(i, end + 1);
    if (help.join('\n') === listener.help.join('\n')) said.push(HELP_AGAIN);
    else said.push(...help.map(spoken));
    listener.help = help;
    helpLast = end >= raw.length - 1;
    i = end;
  }
  if (partial) said.push(spoken(partial));
  said = said.filter((s) => s !== '');
  if (said.length > MOST_LINES) {
    const left = said.length - MOST_LINES;
    said = [`${left} earlier line${left === 1 ? ' is' : 's are'} on the screen.`, ...said.slice(-MOST_LINES)];
  }
  let prompt = '';
  if (waiting) {
    const current = spoken(listener.line);
    if (current) prompt = current;
    else if (helpLast && !partial) prompt = HELP_WAITING;
    else if (said.length) prompt = said[said.length - 1];
  }
  return { text: said.map(sentence).join(' '), prompt };
}

// Takes the complete lines not shown yet, with ended the current line too (the program has ended).
/**
 * @param {Listener} listener
 * @param {boolean} ended
 * @returns {string[]}
 */
export function takeShown(listener, ended) {
  const lines = listener.shown;
  listener.shown = [];
  if (ended && listener.line) {
    lines.push(listener.line);
    listener.line = '';
    listener.said = 0;
  }
  return lines;
}

// The last help heard, to be said again on request.
/**
 * @param {Listener} listener
 * @returns {string}
 */
export function helpText(listener) {
  return listener.help.map(spoken).filter((s) => s !== '').map(sentence).join(' ');
}

// A line as it is said: '' for nothing worth saying (a blank line, a rule of dashes or asterisks, the
// results table's column header, whose names each reading says).
const ROW = /^\|\s*(\S+)\s*\|\s*(\S+)\s*\|\s*(\S+)\s*\|$/;
const COLUMN_HEADER = /^\|\s*Time \(s\)\s*\|\s*Force \(N\)\s*\|\s*Accel \(m\/s\^2\)\s*\|$/;
/**
 * @param {string} line
 * @returns {string}
 */
export function spoken(line) {
  let text = line.trim();
  if (!/[\p{L}\p{N}]/u.test(text) || COLUMN_HEADER.test(text)) return '';
  if (text.length > LONGEST_LINE) text = text.slice(0, LONGEST_LINE) + ' …';
  // A framed message: "******* Invalid entry. Please try again. *******".
  const framed = /^\*+\s+(.*?)\s+\*+$/.exec(text);
  if (framed) text = framed[1];
  const row = ROW.exec(text);
  if (row) text = `Time ${row[1]} seconds, force ${row[2]} newtons, acceleration ${row[3]} m/s^2.`;
  return text
    .replace(/m\/s\^2/g, 'metres per second squared')
    .replace(/\^2/g, ' squared')
    .replace(/(^|[\s(,=])\+(?=\.?\d)/g, '$1plus ')
    .replace(/(^|[\s(,=])-(?=\.?\d)/g, '$1minus ')
    .replace(/\s=\s/g, ' equals ');
}

// A line ending as a sentence, so that speech pauses between the lines of a batch.
/**
 * @param {string} text
 * @returns {string}
 */
function sentence(text) {
  return /[.:;!?…]$/.test(text) ? text : text + '.';
}
