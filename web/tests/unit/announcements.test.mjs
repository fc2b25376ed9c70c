// Unit tests of the announcements: batches in the program's order with the prompt last, springbox's help
// said once, readings with their names and units, symbols in words, nothing but output said.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  HELP_AGAIN, HELP_WAITING, hear, helpText, lineEnded, newListener, spoken, takeBatch, takeShown,
} from '../../core/terminal/announcements.js';

const HELP = [
  'Enter "(duration in s) (acceleration in m/s^2)" (e.g. "1.5 -0.4") to add to sequence. (Max acceleration: 30 m/s^2)',
  'Enter "repeat (number of times)" (e.g. "repeat 10") to repeat actions.',
  'Enter "endrepeat" to end repeating actions.',
  'Enter "sample (time in s)" (e.g. "sample 0.4") to change sampling time for the output file. (Default: 0.01 s)',
  'Enter "begin" to start the experiment.',
  'Enter "quit" to exit the program.',
  'You can write multiple instructions on the same line (e.g. "1.5 -0.4 repeat 10 1.5 0.4 endrepeat").',
].map((line) => line + '\n').join('');
const HEADER = '| Time (s) | Force (N) | Accel (m/s^2) |';

test('words for symbols, readings with their columns, framed messages, nothing for rules', () => {
  const cases = [
    ['Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)', 'Electron beam fired with parameters (x, y, V) equals (5cm, 3cm, 1000V)'],
    ['Electron detected at (x, y) = (-0.1cm, 0.1cm)', 'Electron detected at (x, y) equals (minus 0.1cm, 0.1cm)'],
    ['Invalid entry.  x-coordinate must be between -20 and 20: ', 'Invalid entry.  x-coordinate must be between minus 20 and 20:'],
    ['  Accelerate the box with a = +2.00 m/s^2 for 0.50 seconds.', 'Accelerate the box with a equals plus 2.00 metres per second squared for 0.50 seconds.'],
    ['    Accelerate the box with a = -0.40 m/s^2 for 1.50 seconds.', 'Accelerate the box with a equals minus 0.40 metres per second squared for 1.50 seconds.'],
    ['|     0.50 |     19.18 |         +2.00 |', 'Time 0.50 seconds, force 19.18 newtons, acceleration plus 2.00 metres per second squared.'],
    ['|     1.00 |     -3.25 |         -0.40 |', 'Time 1.00 seconds, force minus 3.25 newtons, acceleration minus 0.40 metres per second squared.'],
    ['******* Invalid entry. Please try again. *******', 'Invalid entry. Please try again.'],
    ['------------------------------------------------', ''],
    ['********************************', ''],
    ['', ''],
    [HEADER, ''],
  ];
  for (const [line, said] of cases) assert.equal(spoken(line), said, line);
  assert.ok(spoken('9'.repeat(1000)).length < 410, 'a huge line is cut');
});

test('a beamshot shot: one batch, in order, the prompt last and described; the typed line is not said', () => {
  const ear = newListener();
  hear(ear, 'Beam accelerating voltage in V: ');
  assert.deepEqual(takeBatch(ear, true), { text: 'Beam accelerating voltage in V:', prompt: 'Beam accelerating voltage in V:' });
  // The user types "1000 5 3" and Enter (echoed by the terminal, not heard from the program).
  lineEnded(ear);
  hear(ear, 'x-coordinate of the electron beam in cm: y-coordinate of the electron beam in cm: ');
  hear(ear, 'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)\n');
  hear(ear, 'Electron not detected...\n------------------------------------------------\nBeam accelerating');
  hear(ear, ' voltage in V: ');
  const batch = takeBatch(ear, true);
  assert.equal(batch.text, 'x-coordinate of the electron beam in cm: y-coordinate of the electron beam in cm: Electron beam fired'
    + ' with parameters (x, y, V) equals (5cm, 3cm, 1000V). Electron not detected... Beam accelerating voltage in V:');
  assert.equal(batch.prompt, 'Beam accelerating voltage in V:');
  // Nothing new: nothing said, the prompt still described.
  assert.deepEqual(takeBatch(ear, true), { text: '', prompt: 'Beam accelerating voltage in V:' });
});

test('lines taken while the program computes, without the prompt; the rest later', () => {
  const ear = newListener();
  hear(ear, 'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1V)\n');
  assert.deepEqual(takeBatch(ear, false), { text: 'Electron beam fired with parameters (x, y, V) equals (5cm, 3cm, 1V).', prompt: '' });
  hear(ear, 'Electron not detected...\nBeam accelerating voltage in V: ');
  assert.equal(takeBatch(ear, true).text, 'Electron not detected... Beam accelerating voltage in V:');
});

test('springbox: the help in full once, then in a sentence while it is the same; said again on request', () => {
  const ear = newListener();
  hear(ear, 'Varno 2020 - Experiment 2\n\n' + HELP);
  const first = takeBatch(ear, true);
  // A line without a closing stop gets one, for a pause before the next.
  assert.ok(first.text.startsWith('Varno 2020 - Experiment 2. Enter "(duration in s) (acceleration in metres per second squared)"'), first.text);
  assert.ok(first.text.endsWith('(e.g. "1.5 minus 0.4 repeat 10 1.5 0.4 endrepeat").'), first.text);
  assert.equal(first.prompt, HELP_WAITING);
  lineEnded(ear);
  hear(ear, '\n\n******* Invalid entry. Please try again. *******\n\n' + HELP);
  assert.deepEqual(takeBatch(ear, true), { text: `Invalid entry. Please try again. ${HELP_AGAIN}`, prompt: HELP_WAITING });
  lineEnded(ear);
  hear(ear, '\n\n********************************\nCurrent experiment sequence:\n  Accelerate the box with a = +2.00 m/s^2 for 0.50 seconds.\n\n' + HELP);
  assert.equal(takeBatch(ear, true).text, 'Current experiment sequence: Accelerate the box with a equals plus 2.00 metres per second'
    + ` squared for 0.50 seconds. ${HELP_AGAIN}`);
  assert.equal(helpText(ear), first.text.slice(first.text.indexOf('Enter')));
});

test('springbox run: the live row said once, as it stands at the end, with its names; then the end sentence', () => {
  const ear = newListener();
  hear(ear, 'Enter name for output file (e.g. "results"). You should use Latin letters and numbers because some special characters are not allowed.\n');
  takeBatch(ear, true);
  lineEnded(ear);
  hear(ear, '\n******* Begin experiment. *******\n\n');
  hear(ear, `${HEADER}\n|     0.00 |     19.62 |         +2.00 |`);
  // A second into the run: what is complete is said, the live row is not.
  assert.equal(takeBatch(ear, false).text, 'Begin experiment.');
  const erase = '\b'.repeat(40);
  for (const t of ['0.05', '0.10', '0.50']) hear(ear, `${erase}|     ${t} |     20.18 |         +2.00 |`);
  hear(ear, '\n\nExperiment ended successfully.\n\n\n********************************\n\n' + HELP);
  assert.equal(takeBatch(ear, true).text, 'Time 0.50 seconds, force 20.18 newtons, acceleration plus 2.00 metres per second squared.'
    + ' Experiment ended successfully. Enter "(duration in s) (acceleration in metres per second squared)" (e.g. "1.5 minus 0.4")'
    + ' to add to sequence. (Max acceleration: 30 metres per second squared). Enter "repeat (number of times)" (e.g. "repeat 10") to'
    + ' repeat actions. Enter "endrepeat" to end repeating actions. Enter "sample (time in s)" (e.g. "sample 0.4") to change sampling'
    + ' time for the output file. (Default: 0.01 s). Enter "begin" to start the experiment. Enter "quit" to exit the program. You can'
    + ' write multiple instructions on the same line (e.g. "1.5 minus 0.4 repeat 10 1.5 0.4 endrepeat").');
});

test('a long batch keeps its latest lines and says how many are left out', () => {
  const ear = newListener();
  for (let i = 1; i <= 100; i++) hear(ear, `line ${i}\n`);
  hear(ear, 'Beam accelerating voltage in V: ');
  const { text } = takeBatch(ear, true);
  assert.ok(text.startsWith('41 earlier lines are on the screen. line 42.'), text.slice(0, 80));
  assert.ok(text.endsWith('line 100. Beam accelerating voltage in V:'));
});

test('the lines shown in the list: whole lines as the terminal shows them, the line being written only once it ends', () => {
  const ear = newListener();
  hear(ear, 'Beam accelerating voltage in V: ');
  takeBatch(ear, true);
  assert.deepEqual(takeShown(ear, false), [], 'the prompt waiting is not shown yet');
  lineEnded(ear, '1000');
  hear(ear, 'x-coordinate of the electron beam in cm: ');
  assert.deepEqual(takeShown(ear, false), ['Beam accelerating voltage in V: 1000'], 'the prompt with what was typed after it');
  lineEnded(ear, '5');
  hear(ear, 'y-coordinate of the electron beam in cm: ');
  lineEnded(ear, '3');
  hear(ear, 'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)\nElectron not d');
  hear(ear, 'etected...\b.\n\nBeam accelerating voltage in V: ');
  takeBatch(ear, true);
  assert.deepEqual(takeShown(ear, false), ['x-coordinate of the electron beam in cm: 5', 'y-coordinate of the electron beam in cm: 3',
    'Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)', 'Electron not detected...', ''], 'a shot\'s lines, in order');
  assert.deepEqual(takeShown(ear, false), [], 'each line shown once');
  assert.deepEqual(takeShown(ear, true), ['Beam accelerating voltage in V: '], 'the last line once the program has ended');
});
