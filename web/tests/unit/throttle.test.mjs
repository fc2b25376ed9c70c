// The once-an-interval call that keeps a read-out status line from changing with every file or student.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { throttled } from '../../core/throttle.js';

test('a throttled call runs once an interval has passed since the last one, the first not at once', () => {
  let now = 5000;
  const calls = [];
  const show = throttled((...args) => calls.push([now, ...args]), 1000, () => now);
  for (const at of [5000, 5999, 6000, 6500, 6999, 7000, 7001, 9500]) {
    now = at;
    show(at, 'x');
  }
  assert.deepEqual(calls, [[6000, 6000, 'x'], [7000, 7000, 'x'], [9500, 9500, 'x']]);
});

test('a throttled call waits a second by default, on the real clock', () => {
  let calls = 0;
  const show = throttled(() => { calls += 1; });
  show();
  show();
  assert.equal(calls, 0);
});
