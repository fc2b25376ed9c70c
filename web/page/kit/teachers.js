// The page's side of the class kit: a student's file runs its programs with the student's apparatus, and the
// "For teachers" section of the lab file makes the kit (a file per roster name and the answer key) from the
// page's own text. Names and values are shown as text only.

import { wordlist } from '@scure/bip39/wordlists/english.js';
import { Zip, strToU8 } from 'fflate';

import { KEY_COLUMNS, KIT_VERSION, apparatusOf, fromBase64, programArguments } from '../../core/kit/variant.js';
import { answerKeyCsv, makeKit, studentFile, suggestKey } from '../../core/kit/kit.js';
import { centimetres, decimal, distanceFromScreen, scientific } from '../../core/spoken.js';
import {
  DEFAULT_TOLERANCES, MAX_HANDIN_BYTES, checkClass, flagSentence, gradebookCsv, landingOf, parseTolerance,
} from '../../core/check/check.js';
import { DEFAULT_LEVEL, LEVELS, QUANTITIES, quantitiesOf } from '../../core/quantities.js';

/* global labLanding */

const $ = (id) => document.getElementById(id);

// The student of this file, from its lab-student data block: { name, seed, version, level, apparatus, args },
// or null in the lab file itself. A block that cannot be read is reported rather than silently giving the
// built-in apparatus. A block without a level (a kit made before kits had levels) is of level 3.
export function studentOfPage() {
  const block = $('lab-student');
  if (!block) return null;
  const data = JSON.parse(block.textContent);
  const seed = fromBase64(data.seed);
  const level = data.level ?? DEFAULT_LEVEL;
  if (typeof data.name !== 'string' || seed.length !== 32 || !LEVELS.includes(level)) throw new Error('the lab-student block is damaged');
  const apparatus = apparatusOf(seed);
  // The values come from the seed whatever the kit's version (a block without one is of version 1).
  return { name: data.name, seed, version: data.kit || 1, level, apparatus, args: programArguments(apparatus) };
}

// The lab file's text as the page had it when it opened (pristine: a copy of the document made before the page
// changed anything). The scripts' and styles' text comes out as it came in, so their hashes in the
// Content-Security-Policy still hold; the rest of the markup may be written differently (entities as
// characters, attributes quoted) and means the same.
const fileText = (pristine) => `<!doctype html>\n${pristine.outerHTML}\n`;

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

// A cell showing a value; where the written form is not what a screen reader would say (a power of ten),
// the words are in the cell for it and the written form is hidden from it.
function valueCell({ shown, spoken }) {
  const td = document.createElement('td');
  if (shown.replace('\u2212', 'minus ') === spoken) {
    td.textContent = shown;
    return td;
  }
  const seen = document.createElement('span');
  seen.setAttribute('aria-hidden', 'true');
  seen.textContent = shown;
  const heard = document.createElement('span');
  heard.className = 'visually-hidden';
  heard.textContent = spoken;
  td.append(seen, heard);
  return td;
}

// The "For teachers" section. In a student's file it says whose file this is, and shows neither the kit
// maker nor the teacher's guide (a student's file does not carry it).
export function setUpTeachers(pristine, student, download) {
  if (student) {
    $('kit-details').hidden = true;
    $('check-details').hidden = true;
    $('guide-details').hidden = true;
    $('kit-student-note').hidden = false;
    return;
  }
  setUpCheck(download);
  $('guide-details').addEventListener('toggle', (event) => {
    const guide = $('guide');
    if (event.target.open && !guide.firstChild) guide.textContent = $('teachers-guide').textContent.trim();
  });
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

  const csvName = 'answer-key.csv';
  const fileOf = (entry) => studentFile(lab, entry.name, entry.seed, entry.version, entry.level);

  function fillTable() {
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
      save.addEventListener('click', () => download(entry.fileName, fileOf(entry), 'text/html'));
      td.append(save);
      tr.append(td);
      body.append(tr);
    }
  }

  let making = false;
  $('kit-make').addEventListener('click', async () => {
    if (making) return;
    const version = Number($('kit-version').value);
    const level = Number($('kit-level').value);
    kit = null;
    $('kit-result').hidden = true;
    // The stretch of the key takes about a second (the page stays usable meanwhile): say so first.
    if (version === KIT_VERSION) status.textContent = 'Stretching the key… about a second.';
    making = true;
    try {
      kit = await makeKit(key.value, $('kit-roster').value, { version, level });
    } catch (error) {
      status.textContent = error.message;
      return;
    } finally {
      making = false;
    }
    lab = lab || fileText(pristine);
    fillTable();
    $('kit-result').hidden = false;
    status.textContent = `Kit made for ${kit.length} name${kit.length === 1 ? '' : 's'} at level ${level}: save the files and the answer key below.`;
  });
  $('kit-csv').addEventListener('click', () => download(csvName, answerKeyCsv(kit), 'text/csv'));
  // The students' files for the zip: each is the lab file but for its head and the block after <body>, so the
  // rest, the same for all, is encoded (and packed) once, and only the start is made for each student
  // (studentFile of the head alone). Returns { rest, startOf(entry) }, bytes.
  function studentParts() {
    const head = lab.slice(0, lab.indexOf('<body>') + '<body>'.length);
    const headOf = (entry) => studentFile(head, entry.name, entry.seed, entry.version, entry.level);
    const whole = fileOf(kit[0]);
    const firstHead = headOf(kit[0]);
    if (!whole.startsWith(firstHead)) throw new Error('the lab file is not as the kit expects');
    return { rest: strToU8(whole.slice(firstHead.length)), startOf: (entry) => strToU8(headOf(entry)) };
  }

  let packing = false;
  $('kit-zip').addEventListener('click', async () => {
    if (packing) return;
    packing = true;
    const count = kit.length;
    status.textContent = `Packing the files… 0 of ${count}`;
    try {
      const { rest, startOf } = studentParts();
      const files = [
        { name: csvName, make: () => strToU8(answerKeyCsv(kit)), withShared: false },
        ...kit.map((entry) => ({ name: entry.fileName, make: () => startOf(entry), withShared: true })),
      ];
      // The count at most once a second: the status line is read out by screen readers, which would
      // otherwise queue a number for every file.
      let packed = 0;
      let shown = Date.now();
      const zip = await packZip(files, rest, (name) => {
        if (name !== csvName) packed += 1;
        if (Date.now() - shown >= 1000) {
          shown = Date.now();
          status.textContent = `Packing the files… ${packed} of ${count}`;
        }
      });
      download('class-kit.zip', zip, 'application/zip');
      status.textContent = `class-kit.zip saved: ${count} lab file${count === 1 ? '' : 's'} and ${csvName}.`;
    } catch (error) {
      status.textContent = `The zip could not be made: ${error.message}`;
    } finally {
      packing = false;
    }
  });
}

// The kit's zip: DEFLATE level 1. The shared rest of the students' files packs to about a third (13.6 MB for
// 30 students); level 6 gives 12.6 MB in about a fifth more time, and stored (level 0) the zip would be 39 MB,
// more than many e-mail and course platforms accept as one file.
const ZIP_LEVEL = 1;

// Packs files ({ name, make, withShared }: make() gives the file's bytes, or its start when the shared bytes
// follow it) into a zip: workers deflate them (the page's zip-worker block run from a Blob URL, as the
// programs' workers are), one per core up to four, each file to the first free one, so that the page stays
// responsive; the page puts each into the zip as it comes back. onFile(name) once a file is packed; resolves
// to the zip's bytes.
function packZip(files, shared, onFile) {
  const url = URL.createObjectURL(new Blob([$('zip-worker').textContent], { type: 'text/javascript' }));
  const count = Math.max(1, Math.min(files.length, navigator.hardwareConcurrency || 2, 4));
  const workers = Array.from({ length: count }, () => new Worker(url));
  const stop = () => {
    for (const worker of workers) worker.terminate();
    URL.revokeObjectURL(url);
  };
  return new Promise((resolve, reject) => {
    const fail = (error) => {
      stop();
      reject(error);
    };
    const chunks = [];
    const zip = new Zip((error, chunk, final) => {
      if (error) {
        fail(error);
        return;
      }
      chunks.push(chunk);
      if (final) {
        stop();
        resolve(joined(chunks));
      }
    });
    let sent = 0;
    let packed = 0;
    const send = (worker) => {
      const { name, make, withShared } = files[sent++];
      const start = make();
      worker.postMessage({ level: ZIP_LEVEL, name, start, withShared }, [start.buffer]);
    };
    for (const worker of workers) {
      worker.onmessage = ({ data }) => {
        if (data.error) {
          fail(new Error(data.error));
          return;
        }
        try {
          // The zip's entry: the deflated bytes with what the worker worked out (fflate's ZipInputFile).
          const entry = {
            filename: data.name, size: data.size, crc: data.crc, compression: data.compression, flag: data.flag,
            ondata: null, terminate: () => {},
          };
          zip.add(entry);
          entry.ondata(null, data.data, true);
          onFile(data.name);
          if (sent < files.length) send(worker);
          if (++packed === files.length) zip.end();
        } catch (error) {
          fail(error);
        }
      };
      worker.onerror = (event) => fail(new Error(event.message || 'the packing stopped'));
      worker.postMessage({ level: ZIP_LEVEL, shared });
      send(worker);
    }
  });
}

// Chunks of bytes as one array.
function joined(chunks) {
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

// --- Check hand-ins ---

// The gradebook table's short heading of each quantity (the caption gives the units).
const SHORT = {
  charge_x_cm: 'x', charge_y_cm: 'y', charge_distance_cm: 'Distance', charge_C: 'Charge', total_mass_kg: 'Total mass',
  box_kg: 'Box', upper_mass_kg: 'Upper mass', lower_mass_kg: 'Lower mass', upper_k0_N_per_m: 'Upper k₀',
  upper_k1_N_per_m2: 'Upper k₁', lower_k0_N_per_m: 'Lower k₀', lower_k1_N_per_m2: 'Lower k₁',
};
const UNIT_WORDS = { cm: 'centimetres', C: 'coulombs', kg: 'kilograms', 'N/m': 'newtons per metre', 'N/m²': 'newtons per square metre' };

// A number as a person reads it: a charge to three significant digits with its power of ten, anything else
// with the decimals it has (to six significant digits).
function readable(value, unit) {
  if (unit === 'C' && value !== 0) return scientific(value, Math.floor(Math.log10(Math.abs(value))) - 2);
  const text = String(Number(value.toPrecision(6)));
  return decimal(value, text.includes('e') ? 6 : (text.split('.')[1] || '').length);
}

// A cell of an answer: the answer, the true value, and whether it is within tolerance, as text.
function answerCell(entry, unit) {
  const answer = entry.answer === null ? { shown: 'no answer', spoken: 'no answer' } : readable(entry.answer, unit);
  const truth = readable(entry.truth, unit);
  const verdict = entry.answer === null ? '' : entry.within ? ', within' : ', off';
  return valueCell({ shown: `${answer.shown} (true ${truth.shown}${verdict})`, spoken: `${answer.spoken} (true ${truth.spoken}${verdict})` });
}

// The "Check hand-ins" part of "For teachers": the kit made again from the key and roster, the zips chosen
// checked in the page (the solver gives way to the page every few milliseconds), the gradebook as a table
// and as CSV.
function setUpCheck(download) {
  const key = $('check-key');
  $('check-show-key').addEventListener('change', (event) => { key.type = event.target.checked ? 'text' : 'password'; });
  const status = $('check-status');
  const fields = $('check-tolerances');
  for (const q of QUANTITIES) {
    const p = document.createElement('p');
    const label = document.createElement('label');
    label.htmlFor = `check-tolerance-${q.id}`;
    label.textContent = `${q.label} (${q.unit}) `;
    const input = document.createElement('input');
    input.id = `check-tolerance-${q.id}`;
    input.type = 'text';
    input.value = DEFAULT_TOLERANCES[q.id];
    input.autocomplete = 'off';
    input.spellcheck = false;
    p.append(label, input);
    fields.append(p);
  }
  let result = null;
  let landing = null;
  let checking = false;

  // The chosen zips: those of the file input and the folder's .zip files, each as { fileName, bytes } or,
  // when too large to be a hand-in, { fileName, size }.
  async function handins() {
    const files = [...$('check-files').files, ...[...$('check-folder').files].filter((f) => f.name.toLowerCase().endsWith('.zip'))];
    return Promise.all(files.map(async (file) => (file.size > MAX_HANDIN_BYTES
      ? { fileName: file.name, size: file.size }
      : { fileName: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
  }

  function fillTable() {
    const quantities = quantitiesOf(result.level);
    const table = $('check-table');
    const units = [...new Set(quantities.map((q) => q.unit))].map((unit) => `${UNIT_WORDS[unit]} (${unit})`);
    table.caption.textContent = `Gradebook at level ${result.level}: each answer with the true value and whether it is within `
      + `tolerance, in ${units.join(', ')}; the score is the percentage of answers within tolerance.`;
    const head = table.tHead.rows[0];
    head.replaceChildren();
    for (const text of ['Student', 'Score', ...quantities.map((q) => SHORT[q.id]), 'Flags and notes']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = text;
      head.append(th);
    }
    const body = table.tBodies[0];
    body.replaceChildren();
    for (const row of result.rows) {
      const tr = document.createElement('tr');
      const name = document.createElement('th');
      name.scope = 'row';
      name.textContent = row.student;
      const score = document.createElement('td');
      score.textContent = `${row.score} %`;
      tr.append(name, score, ...quantities.map((q) => answerCell(row.answers[q.id], q.unit)));
      const notes = document.createElement('td');
      notes.className = 'notes';
      const list = document.createElement('ul');
      for (const flag of row.flags) {
        const li = document.createElement('li');
        const strong = document.createElement('strong');
        strong.textContent = flag;
        li.append(strong, `: ${flagSentence(flag)}`);
        list.append(li);
      }
      const sentences = new Set(row.flags.map(flagSentence));
      for (const note of row.notes.filter((n) => !sentences.has(n))) {
        const li = document.createElement('li');
        li.textContent = note;
        list.append(li);
      }
      if (list.firstChild) notes.append(list);
      else notes.textContent = 'No flags';
      tr.append(notes);
      body.append(tr);
    }
    const problems = $('check-problem-list');
    problems.replaceChildren(...result.problems.map((p) => {
      const li = document.createElement('li');
      li.textContent = `${p.fileName}: ${p.message}`;
      return li;
    }));
    $('check-problems').hidden = result.problems.length === 0;
  }

  $('check-run').addEventListener('click', async () => {
    if (checking) return;
    checking = true;
    result = null;
    $('check-result').hidden = true;
    try {
      const tolerances = {};
      for (const q of QUANTITIES) {
        const text = $(`check-tolerance-${q.id}`).value;
        try {
          parseTolerance(text);
        } catch (error) {
          throw new Error(`Tolerance of ${q.label}: ${error.message}`, { cause: error });
        }
        tolerances[q.id] = text.trim();
      }
      const chosen = await handins();
      if (chosen.length === 0) throw new Error('Choose the students\' zips (or a folder of them) first.');
      const version = Number($('check-version').value);
      status.textContent = version === KIT_VERSION ? 'Stretching the key… about a second.' : 'Making the kit again…';
      const kit = await makeKit(key.value, $('check-roster').value, { version });
      landing = landing || await landingOf(labLanding, { wasmBinary: fromBase64($('landing-wasm').textContent) });
      const level = $('check-level').value === '' ? null : Number($('check-level').value);
      status.textContent = `Checking ${chosen.length} zip${chosen.length === 1 ? '' : 's'}…`;
      // The count at most once a second, as the packing's: a screen reader reads out every change.
      let shown = Date.now();
      result = await checkClass({
        kit, level, tolerances, handins: chosen, landing,
        onProgress: (done, all) => {
          if (Date.now() - shown < 1000) return;
          shown = Date.now();
          status.textContent = `Checking: ${done} of ${all} students done…`;
        },
      });
      fillTable();
      $('check-result').hidden = false;
      const flagged = result.rows.filter((row) => row.flags.length > 0).length;
      status.textContent = `Checked ${result.rows.length} student${result.rows.length === 1 ? '' : 's'} at level ${result.level}: `
        + `${flagged} flagged, ${result.problems.length} zip${result.problems.length === 1 ? '' : 's'} not checked. The gradebook is below.`
        + `${result.warning ? ` ${result.warning}` : ''}`;
    } catch (error) {
      status.textContent = error.message;
    } finally {
      checking = false;
    }
  });
  $('check-csv').addEventListener('click', () => download('gradebook.csv', gradebookCsv(result), 'text/csv'));
}
