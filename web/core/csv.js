// CSV as the kit's files write it and read it back: fields quoted where they must be, text that a spreadsheet
// would take for a formula made harmless, and records read back with quoted fields. No DOM.

// One field of a CSV row: quoted when it holds a comma, a quote or a line end; a text that begins with =, +,
// - or @ gets a ' before it, so that a spreadsheet does not take it for a formula (numbers are written as
// they are).
/**
 * @param {string | number} value
 * @returns {string}
 */
export function csvField(value) {
  let text = String(value);
  if (typeof value === 'string' && /^[=+\-@]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// Rows of fields as CSV text: CRLF line ends, a line end after the last row.
/** @type {(rows: (string | number)[][]) => string} */
export const csvText = (rows) => `${rows.map((row) => row.map(csvField).join(',')).join('\r\n')}\r\n`;

// The records of a CSV text (a byte-order mark dropped; CRLF, LF or CR line ends; fields in double quotes may
// hold commas, quotes written twice and line ends). Empty lines are skipped. Throws on a quote left open.
/**
 * @param {string} text
 * @returns {string[][]}
 */
export function parseCsv(text) {
  /** @type {string[][]} */
  const records = [];
  /** @type {string[]} */
  let record = [];
  let field = '';
  let quoted = false;
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  const endRecord = () => {
    record.push(field);
    if (record.length > 1 || record[0] !== '') records.push(record);
    record = [];
    field = '';
  };
  for (; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c !== '"') field += c;
      else if (text[i + 1] === '"') field += text[++i];
      else quoted = false;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      record.push(field);
      field = '';
    } else if (c === '\r' || c === '\n') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      endRecord();
    } else {
      field += c;
    }
  }
  if (quoted) throw new Error('a quoted field is not closed');
  if (field !== '' || record.length > 0) endRecord();
  return records;
}
