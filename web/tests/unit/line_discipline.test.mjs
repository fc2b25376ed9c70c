// Unit tests of the line discipline: echo, erasing, keys that type nothing, line ends, Ctrl-D and Ctrl-C, tabs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { editLine, newLine } from '../../core/terminal/line_discipline.js';

// Feeds the pieces one after another into a new line (echo beginning at column, in a terminal 80 columns
// wide); returns the echo, the lines handed over and whether Ctrl-C ended it.
function run(pieces, column = 0, cols = 80) {
  const line = newLine(column);
  let echo = '';
  const sent = [];
  let interrupted = false;
  for (const piece of pieces) {
    const out = editLine(line, piece, cols);
    echo += out.echo;
    sent.push(...out.sent);
    interrupted ||= out.interrupted;
  }
  return { echo, sent, interrupted, text: line.chars.join('') };
}

test('line ends: Enter, a pasted line feed, and \\r\\n as one, also split across two pieces', () => {
  const cases = [
    [['12\r'], ['12\n']],
    [['12\n'], ['12\n']],
    [['1\r\n2\r\n'], ['1\n', '2\n']],
    [['1\r', '\n2\r'], ['1\n', '2\n']],
    [['\r\r'], ['\n', '\n']],
    [['\n\n'], ['\n', '\n']],
    [['\n\r'], ['\n', '\n']],
  ];
  for (const [pieces, sent] of cases) assert.deepEqual(run(pieces).sent, sent, JSON.stringify(pieces));
  assert.equal(run(['1\r\n2\r\n']).echo, '1\r\n2\r\n');
});

test('Backspace and Ctrl-U erase what was echoed', () => {
  const cases = [
    // pieces, line left, echo
    [['12\x7f'], '1', '12\b \b'],
    [['12\b'], '1', '12\b \b'],
    [['\x7f'], '', ''],
    [['ab\x15'], '', 'ab\b \b\b \b'],
    [['\x01\x7f'], '', '^A\b\b  \b\b'],
    [['日\x7f'], '', '日\b\b  \b\b'],
    // A combining mark is not taken; an escape sequence (an arrow key) is dropped.
    [['e\u0301'], 'e', 'e'],
    [['1\x1b[D2'], '12', '12'],
  ];
  for (const [pieces, text, echo] of cases) {
    const out = run(pieces);
    assert.equal(out.text, text, JSON.stringify(pieces));
    assert.equal(out.echo, echo, JSON.stringify(pieces));
    assert.deepEqual(out.sent, []);
  }
});

test('a pasted tab reaches the program and is echoed as the blanks up to the next tab stop', () => {
  assert.deepEqual(run(['1000\t5\t3\r\n']).sent, ['1000\t5\t3\n']);
  // After a prompt of 32 columns: 1000 ends at column 36, its tab reaches 40; 5 ends at 41, its tab 48.
  assert.equal(run(['1000\t5\t3'], 32).echo, '1000    5       3');
  // Backspace takes back the whole tab, and then the character before it.
  const out = run(['1000\t5\t\x7f\x7f\x7f'], 32);
  assert.equal(out.text, '1000');
  assert.equal(out.echo, '1000    5       ' + '\b \b'.repeat(7) + '\b \b' + '\b \b'.repeat(4));
  // Ctrl-U takes back every column, tabs included.
  const all = run(['a\tb\x15'], 0);
  assert.equal(all.echo, 'a       b' + '\b \b'.repeat(9));
  // On a narrow row a tab stops at the row's last column; at the last column it takes one.
  assert.equal(run(['\t'], 18, 20).echo, '  ');
  assert.equal(run(['\t'], 19, 20).echo, ' ');
  // Tab stops count from the row's start on a wrapped line: column 21 of a 20-column terminal is column 1.
  assert.equal(run(['\t'], 21, 20).echo, ' '.repeat(7));
});

// What keys that mean nothing to the dialogue send (xterm's sequences): dropped whole, nothing of them typed.
test('arrow, function and editing keys type nothing', () => {
  const cases = [
    // key, sequence
    ['F1', '\x1bOP'], ['F2', '\x1bOQ'], ['F3', '\x1bOR'], ['F4', '\x1bOS'],
    ['Up in application mode', '\x1bOA'], ['Home in application mode', '\x1bOH'],
    ['Left', '\x1b[D'], ['F5', '\x1b[15~'], ['Shift+F1', '\x1b[1;2P'], ['Delete', '\x1b[3~'], ['Escape', '\x1b'],
  ];
  for (const [key, sequence] of cases) {
    const out = run([`1${sequence}2`]);
    assert.equal(out.text, '12', key);
    assert.equal(out.echo, '12', key);
    assert.deepEqual(out.sent, [], key);
  }
});

test('Ctrl-D hands over the line without a line end, or the end of input on an empty line', () => {
  assert.deepEqual(run(['12\x04']).sent, ['12']);
  assert.deepEqual(run(['\x04']).sent, [null]);
  assert.deepEqual(run(['1\r\x04']).sent, ['1\n', null]);
});

test('Ctrl-C ends at once: what follows it is dropped', () => {
  const out = run(['12\x033\r']);
  assert.equal(out.interrupted, true);
  assert.deepEqual(out.sent, []);
  assert.equal(out.echo, '12^C\r\n');
  assert.equal(run(['1\r2\x03']).sent.length, 1);
});

test('a line of 100,000 characters, half of it erased again', () => {
  const line = newLine(0);
  const { sent } = editLine(line, '9'.repeat(100000) + '\x7f'.repeat(50000) + '\r', 80);
  assert.equal(sent[0].length, 50001);
});
