// The kit maker of "For teachers": the kit (a file per roster name and the answer key) made from the class
// key, the roster and the page's own text, shown as a table, and saved file by file or as one zip. Names
// and values are shown as text only.

import { wordlist } from '@scure/bip39/wordlists/english.js';
import { strToU8 } from 'fflate';

import { KEY_COLUMNS, newKitCode } from '../../core/kit/variant.js';
import { answerKeyCsv, answerKeyXlsx, kitCodeText, makeKit, studentFile, suggestKey } from '../../core/kit/kit.js';
import { centimetres, decimal, distanceFromScreen, scientific } from '../../core/spoken.js';
import { throttled } from '../../core/throttle.js';
import { valueCell } from './value_cell.js';
import { packZip } from './zip.js';

const $ = (id) => document.getElementById(id);

const CSV_NAME = 'answer-key.csv';
const XLSX_NAME = 'answer-key.xlsx';
const CODE_NAME = 'kit-code.txt';

// The lab file's text as the page had it when it opened (pristine: a copy of the document made before the page
// changed anything). The scripts' and styles' text comes out as it came in, so their hashes in the
// Content-Security-Policy still hold; the rest of the markup may be written differently (entities as
// characters, attributes quoted) and means the same.
const fileText = (pristine) => `<!doctype html>\n${pristine.outerHTML}\n`;

// A student's file: the lab file's text with the student's title and data block.
const fileOf = (lab, entry) => studentFile(lab, entry.name, entry.seed, entry.version, entry.level, entry.code);

// The answer key's table: a short heading for each column (the units are in the caption) and its values as
// a person reads them, each to the digits the key holds (x, y, z in steps of 0.1 mm, charges of 1e-13 C,
// masses of 1 g, k₁ of 0.1 and k₀ of 0.01).
const CELLS = {
  charge_x_m: ['x', (v) => centimetres(v, 2)],
  charge_y_m: ['y', (v) => centimetres(v, 2)],
  charge_z_m: ['Distance', (v) => distanceFromScreen(v, 2)],
  charge_C: ['Charge', (v) => {
    const { shown, spoken } = scientific(v, -13);
    return { shown: `${shown} C`, spoken: `${spoken} coulombs` };
  }],
  box_kg: ['Box', (v) => decimal(v, 3)],
  upper_mass_kg: ['Upper mass', (v) => decimal(v, 3)],
  lower_mass_kg: ['Lower mass', (v) => decimal(v, 3)],
  upper_spring_k_constant_N_per_m: ['Upper k₀', (v) => decimal(v, 2)],
  upper_spring_k_linear_N_per_m2: ['Upper k₁', (v) => decimal(v, 1)],
  lower_spring_k_constant_N_per_m: ['Lower k₀', (v) => decimal(v, 2)],
  lower_spring_k_linear_N_per_m2: ['Lower k₁', (v) => decimal(v, 1)],
};

// The kit maker: the key field (shown or hidden, or a suggested key), the kit made on request, its table,
// the answer key as CSV and the zip of it all. download(name, data, type) saves a file.
export function setUpKit(pristine, download) {
  const key = $('kit-key');
  const showKey = $('kit-show-key');
  showKey.addEventListener('change', () => { key.type = showKey.checked ? 'text' : 'password'; });
  const status = $('kit-status');
  let kit = null;
  let lab = null;

  // Six words from BIP-39's English list, picked with the browser's cryptographic random source; shown, so
  // that the teacher can write them down.
  $('kit-suggest').addEventListener('click', () => {
    key.value = suggestKey(wordlist, (array) => crypto.getRandomValues(array));
    showKey.checked = true;
    key.type = 'text';
    status.textContent = 'A key of six random words is in the class key field, shown: write it down and keep it '
      + 'from the students; without it you cannot make a lost file again.';
  });

  let making = false;
  $('kit-make').addEventListener('click', async () => {
    if (making) return;
    const version = Number($('kit-version').value);
    const level = Number($('kit-level').value);
    kit = null;
    $('kit-result').hidden = true;
    // The stretch of the key takes about a second (the page stays usable meanwhile): say so first.
    if (version !== 1) status.textContent = 'Stretching the key… about a second.';
    making = true;
    try {
      // A new kit gets a kit code of its own; the code typed makes that kit again.
      const typed = $('kit-code').value.trim();
      const code = version === 3 ? typed || newKitCode((array) => crypto.getRandomValues(array)) : '';
      kit = await makeKit(key.value, $('kit-roster').value, { version, level, code });
    } catch (error) {
      status.textContent = error.message;
      return;
    } finally {
      making = false;
    }
    lab = lab || fileText(pristine);
    fillTable(kit, lab, download);
    $('kit-result').hidden = false;
    const made = `Kit made for ${kit.length} name${kit.length === 1 ? '' : 's'} at level ${level}`;
    status.textContent = kit[0].code
      ? `${made}, kit code ${kit[0].code}: save the files and the answer key below (the zip keeps the code in ${CODE_NAME}); `
        + 'the check and a lost file made again need the class key, the roster and this code.'
      : `${made}: save the files and the answer key below.`;
  });
  $('kit-csv').addEventListener('click', () => download(CSV_NAME, answerKeyCsv(kit), 'text/csv'));

  let packing = false;
  $('kit-zip').addEventListener('click', async () => {
    if (packing) return;
    packing = true;
    try {
      await saveZip(kit, lab, status, download);
    } finally {
      packing = false;
    }
  });
}

// The kit's table: a row per student with the student's values and a button that saves the student's file.
function fillTable(kit, lab, download) {
  const head = $('kit-table').tHead.rows[0];
  head.replaceChildren();
  for (const text of ['Student', ...KEY_COLUMNS.map((column) => CELLS[column][0]), 'File']) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = text;
    head.append(th);
  }
  const body = $('kit-table').tBodies[0];
  body.replaceChildren();
  for (const entry of kit) {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = entry.name;
    tr.append(name);
    for (const column of KEY_COLUMNS) {
      tr.append(valueCell(CELLS[column][1](entry.apparatus[column])));
    }
    const td = document.createElement('td');
    const save = document.createElement('button');
    save.type = 'button';
    save.textContent = `Save ${entry.fileName}`;
    save.addEventListener('click', () => download(entry.fileName, fileOf(lab, entry), 'text/html'));
    td.append(save);
    tr.append(td);
    body.append(tr);
  }
}

// The students' files for the zip: each is the lab file but for its head and the block after <body>, so the
// rest, the same for all, is encoded (and packed) once, and only the start is made for each student
// (studentFile of the head alone). Returns { rest, startOf(entry) }, bytes.
function studentParts(kit, lab) {
  const head = lab.slice(0, lab.indexOf('<body>') + '<body>'.length);
  const headOf = (entry) => fileOf(head, entry);
  const whole = fileOf(lab, kit[0]);
  const firstHead = headOf(kit[0]);
  if (!whole.startsWith(firstHead)) throw new Error('the lab file is not as the kit expects');
  return { rest: strToU8(whole.slice(firstHead.length)), startOf: (entry) => strToU8(headOf(entry)) };
}

// Packs the kit (the students' files, the answer key as CSV and as a spreadsheet, and the kit code) into class-kit.zip and
// saves it, saying how far the packing has got on the status line.
async function saveZip(kit, lab, status, download) {
  const count = kit.length;
  status.textContent = `Packing the files… 0 of ${count}`;
  try {
    const { rest, startOf } = studentParts(kit, lab);
    const xlsx = await answerKeyXlsx(kit);
    const files = [
      { name: CSV_NAME, make: () => strToU8(answerKeyCsv(kit)), withShared: false },
      { name: XLSX_NAME, make: () => xlsx, withShared: false },
      ...(kit[0].code ? [{ name: CODE_NAME, make: () => strToU8(kitCodeText(kit)), withShared: false }] : []),
      ...kit.map((entry) => ({ name: entry.fileName, make: () => startOf(entry), withShared: true })),
    ];
    // The count at most once a second: the status line is read out by screen readers, which would
    // otherwise queue a number for every file.
    let packed = 0;
    const showCount = throttled(() => { status.textContent = `Packing the files… ${packed} of ${count}`; });
    const zip = await packZip(files, rest, (name) => {
      if (![CSV_NAME, XLSX_NAME, CODE_NAME].includes(name)) packed += 1;
      showCount();
    });
    download('class-kit.zip', zip, 'application/zip');
    const keys = kit[0].code ? `${CSV_NAME}, ${XLSX_NAME} and ${CODE_NAME}` : `${CSV_NAME} and ${XLSX_NAME}`;
    status.textContent = `class-kit.zip saved: ${count} lab file${count === 1 ? '' : 's'}, ${keys}.`;
  } catch (error) {
    status.textContent = `The zip could not be made: ${error.message}`;
  }
}
