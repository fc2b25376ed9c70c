// A table as an .xlsx workbook of one sheet with typed cells: numbers as numbers, text as text (never a
// formula, nothing put before it), so that a spreadsheet in any locale opens it as written. The answer key
// and the gradebook use it; it runs in the page and in Node.js alike.

import writeXlsxFile from 'write-excel-file/universal';

/** @typedef {import('write-excel-file/universal').Cell} Cell */

// The media type of an .xlsx file, for a download.
export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// A cell of the sheet: a number (finite) as a number, a text as a text cell, null or '' as an empty cell.
/**
 * @param {string | number | null} value
 * @returns {Cell}
 */
function cellOf(value) {
  if (value === null || value === '') return null;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) throw new Error(`a spreadsheet cell cannot hold ${value}`);
    return { value, type: Number };
  }
  return { value, type: String };
}

// The workbook's bytes: one sheet named sheetName holding the rows (the first, the header, stays in view as
// the sheet scrolls).
/**
 * @param {(string | number | null)[][]} rows
 * @param {string} sheetName
 * @returns {Promise<Uint8Array>}
 */
export async function xlsxBytes(rows, sheetName) {
  const blob = await writeXlsxFile(rows.map((row) => row.map(cellOf)), { sheet: sheetName, stickyRowsCount: 1 }).toBlob();
  return new Uint8Array(await blob.arrayBuffer());
}
