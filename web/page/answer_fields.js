// "Your answers" at the end of each experiment's brief: one field per quantity that this file's level asks
// for, its unit beside it and in its accessible name, and a field for its uncertainty (±), what is typed
// checked as a number; and the briefs'
// parts that depend on the level shown or hidden. Typed text is shown as text only (values of inputs, textContent).

import { parseAnswer, parseUncertainty, uncertaintyKey } from '../core/answers.js';
import { quantitiesOf } from '../core/quantities.js';

// The units as a screen reader should say them (N/m² would be read letter by letter).
const UNIT_WORDS = { cm: 'centimetres', C: 'coulombs', kg: 'kilograms', 'N/m': 'newtons per metre', 'N/m²': 'newtons per square metre' };

// The briefs ask for the level's quantities: an element with data-levels="1 2" is shown at levels 1 and 2 only.
export function showLevel(level) {
  for (const element of document.querySelectorAll('[data-levels]')) {
    element.hidden = !element.dataset.levels.split(' ').includes(String(level));
  }
}

// A text field with its unit after it and the line for its error under it: { field, input, error }.
function numberField(id, unitText) {
  const input = document.createElement('input');
  input.id = id;
  input.type = 'text';
  input.inputMode = 'decimal';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('aria-describedby', `${id}-error`);
  const unit = document.createElement('span');
  unit.className = 'unit';
  unit.setAttribute('aria-hidden', 'true');
  unit.textContent = unitText;
  const field = document.createElement('span');
  field.className = 'answer-field';
  field.append(input, unit);
  const error = document.createElement('p');
  error.id = `${id}-error`;
  error.className = 'answer-error';
  return { field, input, error };
}

// A label for a field: its text, then words for screen readers only.
function labelFor(id, text, hidden) {
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = text;
  const words = document.createElement('span');
  words.className = 'visually-hidden';
  words.textContent = hidden;
  label.append(words);
  return label;
}

// One answer's row: label (with the unit in words for screen readers), field, unit and the line for its error;
// then the answer's uncertainty (±) in the same unit or as a percentage, with its own line for an error.
function answerRow(q) {
  const row = document.createElement('div');
  row.className = 'answer-row';
  const answer = numberField(`answer-${q.id}`, q.unit);
  const plusMinus = numberField(`answer-${q.id}-uncertainty`, `${q.unit} or %`);
  plusMinus.field.classList.add('uncertainty-field');
  plusMinus.field.prepend(labelFor(plusMinus.input.id, '±', ` uncertainty of ${q.label}, in ${UNIT_WORDS[q.unit]} or as a percentage of the answer`));
  row.append(labelFor(answer.input.id, q.label, `, in ${UNIT_WORDS[q.unit]}`), answer.field, answer.error, plusMinus.field, plusMinus.error);
  return { row, answer, plusMinus };
}

// The fields of the level in each brief (a .your-answers section for each experiment). keep(key, text,
// kept) is told of each change as it is typed (key: the quantity's id for the answer, uncertaintyKey(id) for
// its uncertainty); it calls kept(stored) once the text is kept, stored false when it is kept in this page's
// memory only. Leaving a field says in the section's status line that its text is kept. Returns { level,
// shown (the quantities), typed() (key -> text, every field of the level),
// fill(typed, { onlyEmpty, save }) (fields set from text kept elsewhere, the one being typed in left alone;
// with save, kept as if typed; returns how many changed) }.
export function setUpAnswerFields(level, keep) {
  const shown = quantitiesOf(level);
  const fields = new Map(); // id or uncertaintyKey(id) -> { input, error, parse }
  // A field's text checked: its error said under it (or cleared); returns the parsed text.
  const check = (key, showError) => {
    const { input, error, parse } = fields.get(key);
    const parsed = parse(input.value);
    if (parsed.error && showError) {
      error.textContent = parsed.error;
      input.setAttribute('aria-invalid', 'true');
    } else if (!parsed.error) {
      error.textContent = '';
      input.removeAttribute('aria-invalid');
    }
    return parsed;
  };
  // Kept as typed; an error goes as soon as the text can be read, and is said when the field is left.
  const listen = (key, input, status, said) => {
    input.addEventListener('input', () => {
      check(key, false);
      keep(key, input.value, () => {});
    });
    input.addEventListener('change', () => {
      const { value, error: wrong } = check(key, true);
      keep(key, input.value, (stored) => {
        const where = stored ? '' : ' It is kept in this page only: "Download all" saves it.';
        status.textContent = wrong ? '' : `${said(value, input.value.trim())}${where}`;
      });
    });
  };
  for (const section of document.querySelectorAll('.your-answers')) {
    const mine = shown.filter((q) => q.experiment === section.dataset.experiment);
    const box = section.querySelector('.answer-fields');
    const status = section.querySelector('.answer-status');
    for (const q of mine) {
      const { row, answer, plusMinus } = answerRow(q);
      const answerOf = () => parseAnswer(answer.input.value).value ?? null;
      fields.set(q.id, { ...answer, parse: parseAnswer });
      fields.set(uncertaintyKey(q.id), { ...plusMinus, parse: (text) => parseUncertainty(text, answerOf()) });
      box.append(row);
      listen(q.id, answer.input, status, (value, text) => (value === null ? `Answer removed: ${q.label}.` : `Answer saved: ${q.label} = ${text} ${q.unit}.`));
      listen(uncertaintyKey(q.id), plusMinus.input, status, (value, text) => (text === ''
        ? `Uncertainty removed: ${q.label}.` : `Uncertainty saved: ${q.label} ± ${text.replace(/^±\s*/, '')}${text.endsWith('%') ? '' : ` ${q.unit}`}.`));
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
        // An answer's uncertainty is counted with its answer, not on its own.
        if (!id.endsWith(uncertaintyKey(''))) changed++;
      }
      return changed;
    },
  };
}
