// The line discipline of a terminal in canonical mode, without the terminal: what a key or a pasted text does
// to the line being typed, what is echoed, and which lines go to the program.
//
// - typed characters are echoed and collected into a line; Backspace removes the last one, Ctrl-U the line;
// - a line end ("\r", "\n", or "\r\n" as one, as a terminal sends Enter) hands the line with "\n" over;
// - Ctrl-D hands the line over without a line end; on an empty line that is the end of input;
// - Ctrl-C ends the program;
// - a tab is kept in the line, as a terminal hands it to the program, and echoed as the blanks up to the
//   next tab stop, which Backspace erases again;
// - escape sequences (arrow and function keys) have no meaning in this dialogue and are dropped.

// The columns between tab stops, as in xterm.js and most terminals.
const TAB_WIDTH = 8;

// A line being typed: its characters and the columns each was echoed in, the column its echo began at and
// the one it ends at, and whether the last character was a "\r" (so that the "\n" of a "\r\n" is not a second
// line end).
/**
 * @typedef {object} Line
 * @property {string[]} chars
 * @property {number[]} widths
 * @property {number} column
 * @property {number} end
 * @property {boolean} afterCr
 */
/**
 * @param {number} [column]
 * @returns {Line}
 */
export function newLine(column = 0) {
  return { chars: [], widths: [], column, end: column, afterCr: false };
}

// Applies keys or pasted text to the line (which it changes) in a terminal cols columns wide. Returns what
// to echo, the lines handed over (text, each with "\n" unless Ctrl-D sent it, or null for the end of input)
// and whether Ctrl-C was pressed, which ends the program and drops whatever follows it.
/**
 * @param {Line} line
 * @param {string} data
 * @param {number} cols
 * @returns {{ echo: string, sent: (string | null)[], interrupted: boolean }}
 */
export function editLine(line, data, cols) {
  let echo = '';
  /** @type {(string | null)[]} */
  const sent = [];
  /** @param {number} column */
  const clear = (column) => {
    line.chars = [];
    line.widths = [];
    line.column = column;
    line.end = column;
  };
  data = data.replace(/\x1b\[[0-9;?]*[ -/]*[@-~]|\x1bO.|\x1b/g, '');
  for (const ch of data) {
    const skip = ch === '\n' && line.afterCr;
    line.afterCr = ch === '\r';
    if (skip) continue;
    switch (ch) {
      case '\r':
      case '\n':
        echo += '\r\n';
        sent.push(line.chars.join('') + '\n');
        clear(0);
        break;
      case '\x7f':
      case '\b':
        if (line.chars.length > 0) {
          // chars and widths are as long as each other: neither is empty here.
          const width = /** @type {number} */ (line.widths.pop());
          echo += erase(/** @type {string} */ (line.chars.pop()), width);
          line.end -= width;
        }
        break;
      case '\x15': // Ctrl-U
        while (line.chars.length > 0) {
          echo += erase(/** @type {string} */ (line.chars.pop()), /** @type {number} */ (line.widths.pop()));
        }
        clear(line.column);
        break;
      case '\x04': // Ctrl-D
        sent.push(line.chars.length === 0 ? null : line.chars.join(''));
        clear(line.end);
        break;
      case '\x03': // Ctrl-C
        echo += '^C\r\n';
        clear(0);
        return { echo, sent, interrupted: true };
      default: {
        // A character the terminal would show in no column (combining marks, format characters) is not
        // taken: Backspace could not erase it as shown. A tab reaches the next tab stop of its row (or the
        // row's last column).
        let width = charColumns(ch);
        if (ch === '\t') {
          const x = line.end % cols;
          width = Math.max(1, Math.min(TAB_WIDTH - (x % TAB_WIDTH), cols - x));
        }
        if (width === 0) break;
        line.chars.push(ch);
        line.widths.push(width);
        line.end += width;
        if (ch === '\t') echo += ' '.repeat(width);
        else echo += isControl(ch) ? '^' + String.fromCharCode(ch.charCodeAt(0) ^ 0x40) : ch;
      }
    }
  }
  return { echo, sent, interrupted: false };
}

// What erases a character's echo of that many columns: a tab's blanks one at a time (so that it also goes
// back across a wrapped row), a wide character's two cells at once.
/**
 * @param {string} ch
 * @param {number} width
 * @returns {string}
 */
function erase(ch, width) {
  return ch === '\t' || width === 1 ? '\b \b'.repeat(width) : '\b\b  \b\b';
}

// Control characters other than Tab, echoed as ^X.
/**
 * @param {string} ch
 * @returns {boolean}
 */
function isControl(ch) {
  const code = ch.charCodeAt(0);
  return (code < 0x20 && ch !== '\t') || code === 0x7f;
}

// The columns the terminal gives a character: 2 for a control character (^X) and for the wide characters
// of xterm.js's default Unicode tables (East Asian wide and fullwidth forms), 1 for other printable
// characters, 0 for what takes none (Tab, whose width depends on its column, marks, format and other
// invisible characters).
const WIDE = [[0x1100, 0x115f], [0x2329, 0x232a], [0x2e80, 0x303e], [0x3041, 0x33ff], [0x3400, 0x4dbf],
  [0x4e00, 0x9fff], [0xa000, 0xa4cf], [0xac00, 0xd7a3], [0xf900, 0xfaff], [0xfe10, 0xfe19], [0xfe30, 0xfe6f],
  [0xff00, 0xff60], [0xffe0, 0xffe6], [0x20000, 0x2fffd], [0x30000, 0x3fffd]];
const INVISIBLE = /^[\t\p{M}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}]$/u;
/**
 * @param {string} ch
 * @returns {number}
 */
export function charColumns(ch) {
  if (isControl(ch)) return 2;
  if (INVISIBLE.test(ch)) return 0;
  const code = /** @type {number} */ (ch.codePointAt(0)); // ch is one character
  return WIDE.some(([lo, hi]) => code >= lo && code <= hi) ? 2 : 1;
}
