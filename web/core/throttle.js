// A call made at most once a given interval: a status line that screen readers read out changes no more often
// than a person can follow.

// show, called through the function returned, at most once every `interval` ms, the first time not before
// `interval` ms after this call; calls in between are dropped. clock gives the time in ms.
/**
 * @template {unknown[]} A
 * @param {(...args: A) => void} show
 * @param {number} [interval]
 * @param {() => number} [clock]
 * @returns {(...args: A) => void}
 */
export function throttled(show, interval = 1000, clock = Date.now) {
  let shown = clock();
  return (...args) => {
    const now = clock();
    if (now - shown < interval) return;
    shown = now;
    show(...args);
  };
}
