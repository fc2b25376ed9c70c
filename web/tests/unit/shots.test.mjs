// The shot log: beamshot's output read into shots, in whatever pieces it arrives, and the shots as CSV.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ShotLog, shotsCsv, describeShots, CSV_HEADER } from '../../core/shots.js';

const ECHO = (x, y, v) => `y-coordinate of the electron beam in cm: Electron beam fired with parameters (x, y, V) = (${x}cm, ${y}cm, ${v}V)\n`;
const HIT = (x, y) => `Electron detected at (x, y) = (${x}cm, ${y}cm)\n`;
const MISS = 'Electron not detected...\n';
const SEP = '------------------------------------------------\n';

function read(pieces) {
  let changes = 0;
  const log = new ShotLog(() => { changes++; });
  for (const piece of pieces) log.output(piece);
  return { log, changes };
}

test('a hit and a miss, the echo after the prompt on the same line', () => {
  const { log, changes } = read([ECHO('5', '3', '1000') + HIT('4.9', '2.7') + SEP + ECHO('20', '-20', '1') + MISS + SEP]);
  assert.deepEqual(log.shots, [
    { voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' },
    { voltage: '1', aimX: '20', aimY: '-20', hitX: '', hitY: '' },
  ]);
  assert.equal(changes, 2);
});

test('output cut anywhere, even one character at a time, gives the same shots', () => {
  const text = ECHO('-1.5', '0.25', '200') + HIT('-1.4', '0.3') + SEP;
  for (const size of [1, 2, 7, 50]) {
    const pieces = [];
    for (let i = 0; i < text.length; i += size) pieces.push(text.slice(i, i + size));
    assert.deepEqual(read(pieces).log.shots, [{ voltage: '200', aimX: '-1.5', aimY: '0.25', hitX: '-1.4', hitY: '0.3' }], `pieces of ${size}`);
  }
});

test('no shot without its echo, nor from a line that is not the outcome; a restart drops a half-read shot', () => {
  assert.equal(read([HIT('1', '1') + MISS]).log.shots.length, 0, 'an outcome without an echo');
  assert.equal(read([ECHO('1', '1', '10') + 'Invalid entry.\n' + HIT('1', '1')]).log.shots.length, 1, 'a line between echo and outcome');
  assert.equal(read([' Electron detected at (x, y) = (1cm, 1cm)\n']).log.shots.length, 0, 'an outcome not at the line start');
  // The outcome is the whole line: the miss sentence inside another line is none.
  const inside = read([ECHO('1', '1', '10') + ' Electron not detected...\nElectron not detected... twice\n' + HIT('2', '3')]);
  assert.deepEqual(inside.log.shots, [{ voltage: '10', aimX: '1', aimY: '1', hitX: '2', hitY: '3' }], 'a miss not the whole line');
  const { log } = read([ECHO('1', '1', '10')]);
  log.restart();
  log.output(HIT('1', '1'));
  assert.equal(log.shots.length, 0, 'an outcome after a restart');
  log.output('Electron beam fired with parameters (x, y, V) = (1cm, 1cm, 1');
  log.restart();
  log.output('0V)\n' + HIT('1', '1'));
  assert.equal(log.shots.length, 0, 'an echo cut by a restart');
});

test('CSV: the header, one row per shot, the numbers as printed, a miss with empty hit cells', () => {
  assert.equal(shotsCsv([]), `${CSV_HEADER}\n`);
  assert.equal(CSV_HEADER, 'voltage_V,aim_x_cm,aim_y_cm,hit_x_cm,hit_y_cm');
  const { log } = read([ECHO('5', '3', '1000') + HIT('4.9', '2.7') + ECHO('20', '-20', '1') + MISS]);
  assert.equal(log.csv(), `${CSV_HEADER}\n1000,5,3,4.9,2.7\n1,20,-20,,\n`);
});

test('the detector in one sentence', () => {
  assert.equal(describeShots([]), 'Detector: no shots yet.');
  const shots = [{ voltage: '1', aimX: '20', aimY: '-20', hitX: '', hitY: '' }];
  assert.match(describeShots(shots), /^Detector: 1 shot; the newest, 1 V aimed at \(20, -20\) cm, not detected\./);
  shots.push({ voltage: '1000', aimX: '5', aimY: '3', hitX: '4.9', hitY: '2.7' });
  assert.match(describeShots(shots), /^Detector: 2 shots; the newest, 1000 V aimed at \(5, 3\) cm, detected at \(4.9, 2.7\) cm\./);
});
