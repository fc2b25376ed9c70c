// This page among the tabs and windows that have the same lab file open: its name, and the Web Lock it holds
// while it is open.

// A name of its own for as long as it is open.
export const PAGE = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

// The Web Lock each page holds while it is open: a file it was writing when it went away is then known to be
// interrupted, not still written.
export const pageLock = (page) => `bench-experiments page ${page}`;
export const locks = () => (typeof navigator.locks === 'object' && navigator.locks) || null;

// Takes this page's lock. Returns release(), called at the page's end; until then (or until the browser
// ends the page) the lock is held.
export function holdPageLock() {
  let release = () => {};
  const held = new Promise((resolve) => { release = resolve; });
  if (locks()) locks().request(pageLock(PAGE), () => held).catch(() => {});
  return () => release();
}
