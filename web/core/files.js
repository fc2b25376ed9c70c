// springbox's results files as the page keeps them: opened, written and closed by the program (through the
// worker), each in a buffer that grows as it is written. A run never replaces a kept file: a file of the
// same name from earlier is renamed with the time it was written and stays listed until the user removes it.

/**
 * A file: its path, a buffer of which the first length bytes are written, whether the program still has it
 * open, and time, when it was closed (ms since 1970), or null when unknown (files kept by an older version of
 * the page). interrupted: leaving a page ended its run; restored: brought in from the storage (tabs.js).
 * @typedef {object} KeptFile
 * @property {string} path
 * @property {Uint8Array} bytes
 * @property {number} length
 * @property {boolean} open
 * @property {number | null} time
 * @property {boolean} [interrupted]
 * @property {boolean} [restored]
 */

/** @type {(path: string) => string} */
export const nameOf = (path) => (path.lastIndexOf('/') === 0 ? path.slice(1) : path);
/** @type {(path: string) => string} */
export const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
/** @type {(file: KeptFile) => Uint8Array} */
export const contents = (file) => file.bytes.subarray(0, file.length);

/** @type {(n: number) => string} */
const two = (n) => String(n).padStart(2, '0');

// The path a kept file moves to when a run writes a file of its name: the time it was written put before
// the extension, e.g. "/run 2026-12-16 14.32.05.txt", with a number added while that name is taken too.
/**
 * @param {string} path
 * @param {number | null | undefined} time
 * @param {(path: string) => boolean} taken
 * @returns {string}
 */
export function keptPath(path, time, taken) {
  const cut = path.lastIndexOf('.') > path.lastIndexOf('/') ? path.lastIndexOf('.') : path.length;
  let stamp = 'earlier';
  if (time !== null && time !== undefined) {
    const d = new Date(time);
    stamp = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} `
      + `${two(d.getHours())}.${two(d.getMinutes())}.${two(d.getSeconds())}`;
  }
  let candidate = `${path.slice(0, cut)} ${stamp}${path.slice(cut)}`;
  for (let n = 2; taken(candidate); n++) candidate = `${path.slice(0, cut)} ${stamp} (${n})${path.slice(cut)}`;
  return candidate;
}

// The program opens (creates or empties) a file. A closed file of that path is first moved aside; returns
// { from, to } when it was, else null. A file still open under that path is replaced, as on a disk.
/**
 * @param {Map<string, KeptFile>} files
 * @param {string} path
 * @param {Uint8Array} bytes
 * @returns {{ from: string, to: string } | null}
 */
export function openFile(files, path, bytes) {
  let moved = null;
  const earlier = files.get(path);
  if (earlier && !earlier.open) {
    const to = keptPath(path, earlier.time, (p) => files.has(p));
    files.delete(path);
    earlier.path = to;
    files.set(to, earlier);
    moved = { from: path, to };
  } else {
    files.delete(path);
  }
  files.set(path, { path, bytes: bytes.slice(), length: bytes.length, open: true, time: null });
  return moved;
}

// The program writes bytes at a position; the buffer at least doubles when it must grow.
/**
 * @param {Map<string, KeptFile>} files
 * @param {string} path
 * @param {number} position
 * @param {Uint8Array} bytes
 * @returns {void}
 */
export function writeFile(files, path, position, bytes) {
  const file = files.get(path);
  if (!file) return;
  const end = position + bytes.length;
  if (end > file.bytes.length) {
    const grown = new Uint8Array(Math.max(end, 2 * file.bytes.length, 4096));
    grown.set(contents(file));
    file.bytes = grown;
  }
  file.bytes.set(bytes, position);
  file.length = Math.max(file.length, end);
}

// The program closes a file; returns it, or null when it was not open.
/**
 * @param {Map<string, KeptFile>} files
 * @param {string} path
 * @param {number} time
 * @returns {KeptFile | null}
 */
export function closeFile(files, path, time) {
  const file = files.get(path);
  if (!file || !file.open) return null;
  file.open = false;
  file.time = time;
  return file;
}
