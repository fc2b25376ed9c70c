// Which lab file this page is, and the names that follow from it: the student a class file was made for
// (its data block), the storage the page's work is kept in, and the names of downloads.

// The student block of a class file, {"name": "...", "seed": "..."}; null for the default file or a block
// that cannot be read.
export function readStudent(text) {
  try {
    const block = JSON.parse(text);
    if (block && typeof block.name === 'string' && typeof block.seed === 'string') return { name: block.name, seed: block.seed };
  } catch {
    // Not a block the page can read: the page is the default file.
  }
  return null;
}

// Where the page's work was kept before each file had its own storage.
export const SHARED_STORAGE = 'bench-experiments';

// The storage of one lab file: its place (the path of its address, so that copies in two folders are apart)
// and, for a class file, its student and apparatus (so that two students' files saved under one name in
// turn are apart too).
export function storageName(student, pathname) {
  const name = `${SHARED_STORAGE} ${pathname}`;
  return student ? `${name} student ${JSON.stringify([student.name, student.seed])}` : name;
}

// A name made safe for a file name on any system: characters that some systems refuse, and blanks, become
// "-"; none at the ends; at most 60 characters.
export function safeName(name) {
  return name.normalize('NFC')
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*\s]+/g, '-')
    .replace(/^[-.]+|[-.]+$/g, '')
    .slice(0, 60)
    .replace(/[-.]+$/, '');
}

// A download's name with the student's name before it ("Ana-Novak_shots.csv"), or as it is without a name.
export function downloadName(yourName, file) {
  const safe = safeName(yourName || '');
  return safe ? `${safe}_${file}` : file;
}

// The name of a results file's CSV: its extension replaced ("run.txt" gives "run.csv").
export function csvName(file) {
  const dot = file.lastIndexOf('.');
  return `${dot > 0 ? file.slice(0, dot) : file}.csv`;
}
