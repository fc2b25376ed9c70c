// springbox's results files as the page keeps them: opened, written and closed by the program (through the
// worker), each in a buffer that grows as it is written. A run never replaces a kept file: a file of the
// same name from earlier is renamed with the time it was written and stays listed until the user removes it.

// A file: { path, bytes, length, open, time }; time is when it was closed (ms since 1970), or null when
// unknown (files kept by an older version of the page).

export const nameOf = (path) => (path.lastIndexOf('/') === 0 ? path.slice(1) : path);
export const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
export const contents = (file) => file.bytes.subarray(0, file.length);

const two = (n) => String(n).padStart(2, '0');

// The path a kept file moves to when a run writes a file of its name: the time it was written put before
// the extension, e.g. "/run 2026-12-16 14.32.05.txt", with a number added while that name is taken too.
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
export function closeFile(files, path, time) {
  const file = files.get(path);
  if (!file || !file.open) return null;
  file.open = false;
  file.time = time;
  return file;
}
