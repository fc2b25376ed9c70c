// Answers as students type them, answers.csv written and read back, the CSV fields and records under them, and
// which quantities each level asks for.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { answersCsv, parseAnswer, parseUncertainty, readAnswersCsv } from '../../core/answers.js';
import { csvField, csvText, parseCsv } from '../../core/csv.js';
import { DEFAULT_LEVEL, LEVELS, QUANTITIES, quantitiesOf } from '../../core/quantities.js';

// What a student types, and the number it is read as (null: a blank field) or the error's start.
const TYPED = [
  ['12.5', 12.5],
  ['12,5', 12.5], // a decimal comma
  ['  -3.4 ', -3.4], // blanks around
  ['+0.5', 0.5],
  ['\u22122,1', -2.1], // a true minus sign
  ['.5', 0.5],
  ['5.', 5],
  ['0', 0],
  ['1 234,5', 1234.5], // blanks between digits (a thousands' gap)
  ['-8.88e-11', -8.88e-11],
  ['-8,88E-11', -8.88e-11],
  ['-8.88 × 10^-11', -8.88e-11],
  ['-8.88x10⁻¹¹', -8.88e-11], // raised digits as a word processor writes them
  ['-8.88*10^-11', -8.88e-11],
  ['2 X 10^3', 2000],
  ['1.5e3', 1500],
  ['', null],
  ['   ', null],
  ['1,234.5', /^Use a decimal point or a decimal comma, not both/],
  ['1,2,3', /^A number has at most one decimal comma/],
  ['12 cm', /^Type the number only: the unit is shown beside the field/],
  ['0.35kg', /^Type the number only/],
  ['12.5 N/m', /^Type the number only/],
  ['abc', /^This is not a number/],
  ['1e', /^This is not a number/],
  ['--5', /^This is not a number/],
  ['e5', /^This is not a number/],
  ['0x10', /^This is not a number/],
  ['NaN', /^This is not a number/],
  ['Infinity', /^This is not a number/],
  ['1e400', /^This number is too large/],
  ['-1e400', /^This number is too large/],
  ['8.6·10⁻¹¹', 8.6e-11], // the teacher's guide's own form, with a middle dot
  ['8,6 · 10^-11', 8.6e-11],
  ['-8.6⋅10⁻¹¹', -8.6e-11], // the dot operator
  ['8.6·10', /^This is not a number/],
  ['1,5', 1.5], // a decimal comma before one, two or four digits is no thousands separator
  ['1,25', 1.25],
  ['1,2345', 1.2345],
  ['0,125', 0.125], // 0,125 separates no thousands
  ['1234,567', 1234.567],
  ['1 234,567', 1234.567],
  ['1,234e-3', 1.234e-3],
  ['1,234', /^It is unclear whether the comma in 1,234 is a decimal comma or a thousands separator: type 1\.234 or 1234\.$/],
  ['-12,345', /^It is unclear whether the comma in -12,345 is a decimal comma or a thousands separator: type -12\.345 or -12345\.$/],
  ['999,999', /^It is unclear whether the comma/],
  ['0x1A', /^This is not a number/],
  ['0x103', /^This is not a number/], // not 0 × 10³
  ['-0XFF', /^This is not a number/],
  ['0 x 10^3', 0], // a zero with a power of ten is still a zero
  ['1e-400', /^This number is too small to be told from zero: type 0 if you mean zero\.$/],
  ['-2.5e-320', /^This number is too small/], // digits already lost
  ['2.3e-308', 2.3e-308],
  ['0e-400', 0],
  ['0,0', 0],
];

test('a typed answer is read as a person means it, or said to be wrong in a sentence', () => {
  for (const [typed, expected] of TYPED) {
    const got = parseAnswer(typed);
    if (expected instanceof RegExp) {
      assert.equal(got.value, undefined, typed);
      assert.match(got.error, expected, typed);
      assert.match(got.error, /\.$/, `${typed}: a sentence`);
    } else {
      assert.deepEqual(got, { value: expected }, typed);
    }
  }
});

test('each level asks for its quantities and those of the levels below; a file without a level is level 3', () => {
  const ids = (level) => quantitiesOf(level).map((q) => q.id);
  assert.deepEqual(LEVELS, [1, 2, 3]);
  assert.equal(DEFAULT_LEVEL, 3);
  assert.deepEqual(ids(1), ['charge_x_cm', 'charge_y_cm', 'total_mass_kg']);
  assert.deepEqual(ids(2), ['charge_x_cm', 'charge_y_cm', 'total_mass_kg', 'box_kg', 'upper_mass_kg', 'lower_mass_kg']);
  assert.deepEqual(ids(3), QUANTITIES.map((q) => q.id));
  assert.equal(ids(3).length, 12);
});

test('the true values are in the students\' units: cm in front of the screen, kg, N/m and N/m²', () => {
  const apparatus = {
    charge_x_m: 0.0123, charge_y_m: -0.045, charge_z_m: -0.1234, charge_C: -8.88e-11, box_kg: 1.5, upper_mass_kg: 0.25,
    lower_mass_kg: 0.125, upper_spring_k_constant_N_per_m: 32.06, upper_spring_k_linear_N_per_m2: 20,
    lower_spring_k_constant_N_per_m: 16.37, lower_spring_k_linear_N_per_m2: 15,
  };
  const truth = Object.fromEntries(QUANTITIES.map((q) => [q.id, q.truth(apparatus)]));
  const expected = {
    charge_x_cm: 1.23, charge_y_cm: -4.5, charge_distance_cm: 12.34, charge_C: -8.88e-11, total_mass_kg: 1.875, box_kg: 1.5,
    upper_mass_kg: 0.25, lower_mass_kg: 0.125, upper_k0_N_per_m: 32.06, upper_k1_N_per_m2: 20, lower_k0_N_per_m: 16.37,
    lower_k1_N_per_m2: 15,
  };
  for (const [id, value] of Object.entries(expected)) assert.ok(Math.abs(truth[id] - value) <= 1e-12 * Math.abs(value), `${id}: ${truth[id]}`);
});

test('answers.csv holds one row per quantity of the level, the numbers read and the texts as typed, and reads back', () => {
  const typed = {
    charge_x_cm: '12,5', charge_x_cm_uncertainty: '0,2', charge_y_cm: '-3', charge_y_cm_uncertainty: '± 10%',
    total_mass_kg: 'about 2', total_mass_kg_uncertainty: 'a bit', box_kg: '1.5',
  };
  const csv = answersCsv(1, typed);
  // 10 % of -3 cm is 0.3 cm.
  assert.equal(csv, 'quantity,label,unit,answer,typed,uncertainty,uncertainty_typed\r\n'
    + 'charge_x_cm,x of the charge,cm,12.5,"12,5",0.2,"0,2"\r\n'
    + "charge_y_cm,y of the charge,cm,-3,'-3,0.3,± 10%\r\n"
    + 'total_mass_kg,Total mass (box and both masses),kg,,about 2,,a bit\r\n');
  const back = readAnswersCsv(`\uFEFF${csv}`);
  assert.deepEqual([...back], [
    ['charge_x_cm', { answer: 12.5, typed: '12,5', uncertainty: 0.2, uncertaintyTyped: '0,2' }],
    ['charge_y_cm', { answer: -3, typed: '-3', uncertainty: 0.3, uncertaintyTyped: '± 10%' }],
    ['total_mass_kg', { answer: null, typed: 'about 2', uncertainty: null, uncertaintyTyped: 'a bit' }],
  ]);
  // A field never typed in is a blank row.
  assert.match(answersCsv(2, {}), /\r\nlower_mass_kg,Lower mass,kg,,,,\r\n$/);
  // A file of a page before uncertainties reads with none; a negative uncertainty is none.
  const old = readAnswersCsv('quantity,label,unit,answer,typed\ncharge_x_cm,x,cm,1.5,1.5\n');
  assert.deepEqual(old.get('charge_x_cm'), { answer: 1.5, typed: '1.5', uncertainty: null, uncertaintyTyped: '' });
  const negative = readAnswersCsv('quantity,label,unit,answer,typed,uncertainty,uncertainty_typed\ncharge_x_cm,x,cm,1.5,1.5,-0.1,-0.1\n');
  assert.equal(negative.get('charge_x_cm').uncertainty, null);
});

test('an uncertainty as typed: in the answer\'s unit or a percentage of the answer, never below 0', () => {
  const cases = [
    // typed, answer, value or error
    ['0.2', 5, { value: 0.2 }],
    ['±0,05', 5, { value: 0.05 }],
    ['5%', -40, { value: 2 }],
    ['5 %', null, { value: null }],
    ['', 5, { value: null }],
    ['2e-12', -8e-11, { value: 2e-12 }],
    ['-0.1', 5, /of 0 or more/],
    ['abc', 5, /not a number/],
    ['0.1 cm', 5, /number only/],
  ];
  for (const [typed, answer, expected] of cases) {
    const parsed = parseUncertainty(typed, answer);
    if (expected instanceof RegExp) assert.match(parsed.error ?? '', expected, typed);
    else assert.deepEqual(parsed, expected, typed);
  }
});

test('answers.csv read back takes an answer only as an answer field would: no hexadecimal, no lost digits', () => {
  const back = readAnswersCsv('quantity,label,unit,answer,typed\ncharge_x_cm,x,cm,0x1A,26\ncharge_y_cm,y,cm,1e-400,0\n'
    + 'total_mass_kg,m,kg,1e400,big\nbox_kg,b,kg,Infinity,big\nupper_mass_kg,u,kg,1.5e-1,0.15\nlower_mass_kg,l,kg,,\n');
  assert.deepEqual([...back].map(([id, { answer }]) => [id, answer]), [
    ['charge_x_cm', null], ['charge_y_cm', null], ['total_mass_kg', null], ['box_kg', null], ['upper_mass_kg', 0.15],
    ['lower_mass_kg', null],
  ]);
});

test('answers.csv read back leaves out quantities it does not know and refuses another file', () => {
  const back = readAnswersCsv('quantity,label,unit,answer,typed\nwhatever_cm,W,cm,1,1\ncharge_C,Charge,C,-8.9e-11,-8.9e-11\n'
    + 'box_kg,Box,kg,lots,lots\n');
  assert.deepEqual([...back].map(([id, { answer, typed }]) => [id, { answer, typed }]),
    [['charge_C', { answer: -8.9e-11, typed: '-8.9e-11' }], ['box_kg', { answer: null, typed: 'lots' }]]);
  for (const text of ['', 'voltage_V,aim_x_cm\n1,2\n', 'a,b,c\n']) assert.throws(() => readAnswersCsv(text), /not a list of answers/);
});

test('a CSV field is quoted where it must be, and text a spreadsheet would take for a formula gets a \'', () => {
  const cases = [
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+1', "'+1"],
    ['-1', "'-1"],
    ['@x', "'@x"],
    ['=a,b', '"\'=a,b"'],
    [-1, '-1'], // a number is written as it is
    [1e-11, '1e-11'],
    ['', ''],
  ];
  for (const [value, expected] of cases) assert.equal(csvField(value), expected, String(value));
  assert.equal(csvText([['a', 1], ['b,c', -2]]), 'a,1\r\n"b,c",-2\r\n');
});

test('CSV records are read back: quotes, commas and line ends inside quotes, any line end, a byte-order mark', () => {
  const cases = [
    ['a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['a,b\nc,d', [['a', 'b'], ['c', 'd']]],
    ['a,b\rc,d\r', [['a', 'b'], ['c', 'd']]],
    ['\uFEFFa,b\n', [['a', 'b']]],
    ['"a,b","say ""hi""","two\r\nlines"\n', [['a,b', 'say "hi"', 'two\r\nlines']]],
    ['a,,c\n,\n', [['a', '', 'c'], ['', '']]],
    ['a\n\n\nb\n', [['a'], ['b']]], // empty lines are skipped
    ['', []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseCsv(text), expected, JSON.stringify(text));
  assert.throws(() => parseCsv('a,"b\n'), /not closed/);
  // What csvText writes, parseCsv reads.
  const rows = [['x', 'a,b', 'q"q', 'l\nm', '=f']];
  assert.deepEqual(parseCsv(csvText(rows)), [['x', 'a,b', 'q"q', 'l\nm', "'=f"]]);
});
