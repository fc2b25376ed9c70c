// The "Check hand-ins" part of "For teachers": the kit made again from the key and roster and the zips chosen
// checked in a worker (so the page stays responsive, and the check goes on in a hidden tab), the gradebook
// as a table, as CSV and as a spreadsheet (.xlsx). Names, answers and notes are shown as text only.

import { readable } from '../../core/spoken.js';
import { MAX_HANDIN_BYTES } from '../../core/check/class_check.js';
import { flagSentence, gradebookCsv, gradebookXlsx } from '../../core/check/gradebook.js';
import { DEFAULT_TOLERANCES, SUGGESTED_LIMITS, limitCheck, parseTolerance, parseWeight } from '../../core/check/grading.js';
import { XLSX_TYPE } from '../../core/check/spreadsheet.js';
import { LEVELS, QUANTITIES, quantitiesOf } from '../../core/quantities.js';
import { throttled } from '../../core/throttle.js';
import { checkInWorker } from './checkers.js';
import { setUpFeedback } from './feedback_page.js';
import { showOverview } from './overview_page.js';
import { valueCell } from './value_cell.js';

const $ = (id) => document.getElementById(id);

// The gradebook table's short heading of each quantity (the caption gives the units).
const SHORT = {
  charge_x_cm: 'x', charge_y_cm: 'y', charge_distance_cm: 'Distance', charge_C: 'Charge', total_mass_kg: 'Total mass',
  box_kg: 'Box', upper_mass_kg: 'Upper mass', lower_mass_kg: 'Lower mass', upper_k0_N_per_m: 'Upper k₀',
  upper_k1_N_per_m2: 'Upper k₁', lower_k0_N_per_m: 'Lower k₀', lower_k1_N_per_m2: 'Lower k₁',
};
const UNIT_WORDS = { cm: 'centimetres', C: 'coulombs', kg: 'kilograms', 'N/m': 'newtons per metre', 'N/m²': 'newtons per square metre' };

// The check part: a tolerance field per quantity, the check run on request, the gradebook saved as CSV or
// as a spreadsheet.
// download(name, data, type) saves a file.
export function setUpCheck(download) {
  const key = $('check-key');
  $('check-show-key').addEventListener('change', (event) => { key.type = event.target.checked ? 'text' : 'password'; });
  const status = $('check-status');
  addToleranceFields();
  let result = null;
  let checking = false;

  $('check-run').addEventListener('click', async () => {
    if (checking) return;
    checking = true;
    result = null;
    $('check-result').hidden = true;
    try {
      const tolerances = tolerancesOf();
      const scheme = schemeOf(tolerances);
      const chosen = await handins();
      if (chosen.length === 0) throw new Error('Choose the students\' zips (or a folder of them) first.');
      // The level is the teacher's: a zip's manifest states one, but a student can write any there.
      const level = Number($('check-level').value);
      if (!LEVELS.includes(level)) throw new Error('Choose the level to grade at: the level the kit was made at.');
      const version = Number($('check-version').value);
      status.textContent = version === 1 ? 'Making the kit again…' : 'Stretching the key… about a second.';
      // The count at most once a second, as the packing's: a screen reader reads out every change.
      const progress = throttled((done, all) => { status.textContent = `Checking: ${done} of ${all} students done…`; });
      const code = version === 3 ? $('check-code').value : '';
      const job = { job: 'class', key: key.value, roster: $('check-roster').value, version, code, level, tolerances, scheme, handins: chosen };
      let codeOfZips = null;
      result = await checkInWorker(job, chosen.filter((h) => h.bytes).map((h) => h.bytes.buffer), (news) => {
        if (news.kitCode) codeOfZips = news.kitCode;
        else if (news.kitMade) status.textContent = `Checking ${chosen.length} zip${chosen.length === 1 ? '' : 's'}…`;
        else progress(...news.progress);
      });
      result.codeOfZips = codeOfZips;
      result.tolerances = tolerances;
      fillGradebook(result);
      showOverview(result, tolerances, download);
      $('check-result').hidden = false;
      status.textContent = checkedSentence(result);
    } catch (error) {
      status.textContent = error.message;
    } finally {
      checking = false;
    }
  });
  setUpFeedback(() => result, download);
  $('check-csv').addEventListener('click', () => download('gradebook.csv', gradebookCsv(result), 'text/csv'));
  $('check-xlsx').addEventListener('click', async () => {
    try {
      download('gradebook.xlsx', await gradebookXlsx(result), XLSX_TYPE);
    } catch (error) {
      status.textContent = `The spreadsheet could not be made: ${error.message}`;
    }
  });
}

// A text field of the grading table, with a label for screen readers ("Tolerance of x of the charge (cm)").
function gradingField(id, words, value) {
  const td = document.createElement('td');
  const label = document.createElement('label');
  label.htmlFor = id;
  label.className = 'visually-hidden';
  label.textContent = words;
  const input = document.createElement('input');
  input.id = id;
  input.type = 'text';
  input.value = value;
  input.autocomplete = 'off';
  input.spellcheck = false;
  td.append(label, input);
  return td;
}

// A row of the grading table per quantity: its tolerance (the default one), the limit of partial credit
// (none) and its weight (1).
function addToleranceFields() {
  const body = $('check-grading').tBodies[0];
  for (const q of QUANTITIES) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = `${q.label} (${q.unit})`;
    tr.append(th,
      gradingField(`check-tolerance-${q.id}`, `Tolerance of ${q.label} (${q.unit})`, DEFAULT_TOLERANCES[q.id]),
      gradingField(`check-limit-${q.id}`, `No credit beyond, for ${q.label} (${q.unit})`, ''),
      gradingField(`check-weight-${q.id}`, `Weight of ${q.label}`, '1'));
    body.append(tr);
  }
  $('check-suggest-limits').addEventListener('click', () => {
    for (const q of QUANTITIES) $(`check-limit-${q.id}`).value = SUGGESTED_LIMITS[q.id];
  });
  $('check-clear-limits').addEventListener('click', () => {
    for (const q of QUANTITIES) $(`check-limit-${q.id}`).value = '';
  });
}

// What a field of the grading table holds, read; one that cannot be read throws, naming its quantity.
function readField(q, what, read) {
  try {
    return read();
  } catch (error) {
    throw new Error(`${what} of ${q.label}: ${error.message}`, { cause: error });
  }
}

// The tolerances typed in the fields ({ id: text }); one that cannot be read throws, naming its quantity.
function tolerancesOf() {
  const tolerances = {};
  for (const q of QUANTITIES) {
    const text = $(`check-tolerance-${q.id}`).value;
    readField(q, 'Tolerance', () => parseTolerance(text));
    tolerances[q.id] = text.trim();
  }
  return tolerances;
}

// The scheme of the grading table and the choice of what answers are graded on: { limits, weights, gradeOn }.
function schemeOf(tolerances) {
  const limits = {};
  const weights = {};
  for (const q of QUANTITIES) {
    const limit = $(`check-limit-${q.id}`).value.trim();
    if (limit !== '') {
      readField(q, 'The limit of partial credit', () => limitCheck(limit, tolerances[q.id]));
      limits[q.id] = limit;
    }
    weights[q.id] = readField(q, 'The weight', () => parseWeight($(`check-weight-${q.id}`).value));
  }
  return { limits, weights, gradeOn: $('check-grade-on').value };
}

// The chosen zips: those of the file input and the folder's .zip files, each as { fileName, bytes } or,
// when too large to be a hand-in, { fileName, size }.
async function handins() {
  const files = [...$('check-files').files, ...[...$('check-folder').files].filter((f) => f.name.toLowerCase().endsWith('.zip'))];
  return Promise.all(files.map(async (file) => (file.size > MAX_HANDIN_BYTES
    ? { fileName: file.name, size: file.size }
    : { fileName: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
}

// The status line's sentence once the class is checked.
function checkedSentence(result) {
  const flagged = result.rows.filter((row) => row.flags.length > 0).length;
  return `Checked ${result.rows.length} student${result.rows.length === 1 ? '' : 's'} at level ${result.level}: `
    + `${flagged} flagged, ${result.problems.length} zip${result.problems.length === 1 ? '' : 's'} not checked. The gradebook is below.`
    + `${result.codeOfZips ? ` The kit code, ${result.codeOfZips}, is the one the zips state.` : ''}`
    + `${result.warning ? ` ${result.warning}` : ''}`;
}

// A cell of an answer: the answer with its stated uncertainty, the true value, whether it is within tolerance
// (and within the uncertainty) and, when partial, the credit, as text.
function answerCell(entry, unit) {
  const answer = entry.answer === null ? { shown: 'no answer', spoken: 'no answer' } : readable(entry.answer, unit);
  const plusMinus = entry.uncertainty == null ? null : readable(entry.uncertainty, unit);
  const truth = readable(entry.truth, unit);
  let verdict = entry.answer === null ? '' : entry.within ? ', within' : ', off';
  if (entry.withinUncertainty != null) verdict += entry.withinUncertainty ? '; true value within ±' : '; true value outside ±';
  if (entry.answer !== null && entry.credit > 0 && entry.credit < 1) verdict += `; credit ${entry.credit}`;
  return valueCell({
    shown: `${answer.shown}${plusMinus ? ` ± ${plusMinus.shown}` : ''} (true ${truth.shown}${verdict})`,
    spoken: `${answer.spoken}${plusMinus ? ` plus or minus ${plusMinus.spoken}` : ''} (true ${truth.spoken}${verdict.replace(/±/g, 'the uncertainty')})`,
  });
}

// The gradebook: its caption, a row per student and the list of zips that were not checked.
function fillGradebook(result) {
  const quantities = quantitiesOf(result.level);
  const table = $('check-table');
  const units = [...new Set(quantities.map((q) => q.unit))].map((unit) => `${UNIT_WORDS[unit]} (${unit})`);
  table.caption.textContent = `Gradebook at level ${result.level}: each answer with the true value and whether it is within `
    + `tolerance, in ${units.join(', ')}; the score is the weighted percentage of credit (by default, of answers within tolerance).`;
  const head = table.tHead.rows[0];
  head.replaceChildren();
  for (const text of ['Student', 'Score', ...quantities.map((q) => SHORT[q.id]), 'Flags and notes']) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = text;
    head.append(th);
  }
  table.tBodies[0].replaceChildren(...result.rows.map((row) => gradebookRow(row, quantities)));
  const problems = $('check-problem-list');
  problems.replaceChildren(...result.problems.map((p) => {
    const li = document.createElement('li');
    li.textContent = `${p.fileName}: ${p.message}`;
    return li;
  }));
  $('check-problems').hidden = result.problems.length === 0;
}

// A student's row of the gradebook: name, score, an answer cell per quantity, flags and notes.
function gradebookRow(row, quantities) {
  const tr = document.createElement('tr');
  const name = document.createElement('th');
  name.scope = 'row';
  name.textContent = row.student;
  const score = document.createElement('td');
  score.textContent = `${row.score} %`;
  tr.append(name, score, ...quantities.map((q) => answerCell(row.answers[q.id], q.unit)), notesCell(row));
  return tr;
}

// The cell of a row's flags, each with its sentence, and the notes that no flag already says.
function notesCell(row) {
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
  return notes;
}
