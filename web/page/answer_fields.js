// "Your answers" at the end of each experiment's brief: one field per quantity that this file's level asks
// for, its unit beside it and in its accessible name, what is typed checked as a number; and the briefs'
// parts that depend on the level shown or hidden. Typed text is shown as text only (values of inputs, textContent).

import { parseAnswer } from '../core/answers.js';
import { quantitiesOf } from '../core/quantities.js';

// The units as a screen reader should say them (N/m² would be read letter by letter).
const UNIT_WORDS = { cm: 'centimetres', C: 'coulombs', kg: 'kilograms', 'N/m': 'newtons per metre', 'N/m²': 'newtons per square metre' };

// The briefs ask for the level's quantities: an element with data-levels="1 2" is shown at levels 1 and 2 only.
export function showLevel(level) {
  for (const element of document.querySelectorAll('[data-levels]')) {
    element.hidden = !element.dataset.levels.split(' ').includes(String(level));
  }
}

// One answer's row: label (with the unit in words for screen readers), field, unit and the line for its error.
function answerRow(q) {
  const row = document.createElement('div');
  row.className = 'answer-row';
  const label = document.createElement('label');
  label.htmlFor = `answer-${q.id}`;
  label.textContent = q.label;
  const unitWords = document.createElement('span');
  unitWords.className = 'visually-hidden';
  unitWords.textContent = `, in ${UNIT_WORDS[q.unit]}`;
  label.append(unitWords);
  const input = document.createElement('input');
  input.id = `answer-${q.id}`;
  input.type = 'text';
  input.inputMode = 'decimal';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('aria-describedby', `answer-${q.id}-error`);
  const unit = document.createElement('span');
  unit.className = 'unit';
  unit.setAttribute('aria-hidden', 'true');
  unit.textContent = q.unit;
  const field = document.createElement('span');
  field.className = 'answer-field';
  field.append(input, unit);
  const error = document.createElement('p');
  error.id = `answer-${q.id}-error`;
  error.className = 'answer-error';
  row.append(label, field, error);
  return { row, input, error };
}

// The fields of the level in each brief (a .your-answers section for each experiment). keep(id, text,
// kept) is told of each change as it is typed; it calls kept(stored) once the text is kept, stored false
// when it is kept in this page's memory only. Leaving a field says in the section's status line that its
// answer is kept. Returns { level, shown (the quantities), typed() (id -> text, every field of the level),
// fill(typed, { onlyEmpty, save }) (fields set from text kept elsewhere, the one being typed in left alone;
// with save, kept as if typed; returns how many changed) }.
export function setUpAnswerFields(level, keep) {
  const shown = quantitiesOf(level);
  const fields = new Map(); // id -> { input, error }
  // A field's text checked: its error said under it (or cleared); returns the parsed answer.
  const check = (id, showError) => {
    const { input, error } = fields.get(id);
    const parsed = parseAnswer(input.value);
    if (parsed.error && showError) {
      error.textContent = parsed.error;
      input.setAttribute('aria-invalid', 'true');
    } else if (!parsed.error) {
      error.textContent = '';
      input.removeAttribute('aria-invalid');
    }
    return parsed;
  };
  for (const section of document.querySelectorAll('.your-answers')) {
    const mine = shown.filter((q) => q.experiment === section.dataset.experiment);
    const box = section.querySelector('.answer-fields');
    const status = section.querySelector('.answer-status');
    for (const q of mine) {
      const { row, input, error } = answerRow(q);
      fields.set(q.id, { input, error });
      box.append(row);
      // Kept as typed; an error goes as soon as the text is a number, and is said when the field is left.
      input.addEventListener('input', () => {
        check(q.id, false);
        keep(q.id, input.value, () => {});
      });
      input.addEventListener('change', () => {
        const { value, error: wrong } = check(q.id, true);
        keep(q.id, input.value, (stored) => {
          const where = stored ? '' : ' It is kept in this page only: "Download all" saves it.';
          if (wrong) status.textContent = '';
          else if (value === null) status.textContent = `Answer removed: ${q.label}.${where}`;
          else status.textContent = `Answer saved: ${q.label} = ${input.value.trim()} ${q.unit}.${where}`;
        });
      });
    }
  }
  return {
    level,
    shown,
    typed: () => Object.fromEntries([...fields].map(([id, { input }]) => [id, input.value])),
    fill(typed, { onlyEmpty = false, save = false } = {}) {
      let changed = 0;
      for (const [id, { input }] of fields) {
        const text = typed[id];
        if (typeof text !== 'string' || text === input.value || input === document.activeElement) continue;
        if (onlyEmpty && (input.value.trim() !== '' || text.trim() === '')) continue;
        input.value = text;
        check(id, true);
        if (save) keep(id, text, () => {});
        changed++;
      }
      return changed;
    },
  };
}
