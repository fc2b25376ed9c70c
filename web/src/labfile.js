// The names that follow from which lab file this page is: the storage the page's work is kept in, and the
// names of downloads.

// Where the page's work was kept before each file had its own storage.
export const SHARED_STORAGE = 'bench-experiments';

// The storage of one lab file: its place (the path of its address, so that copies in two folders are apart)
// and, for a class file, its student and apparatus (so that two students' files saved under one name in
// turn are apart too). student: { name, seed } with the seed's bytes, or null for the default file.
export function storageName(student, pathname) {
  const name = `${SHARED_STORAGE} ${pathname}`;
  if (!student) return name;
  const seed = Array.from(student.seed, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${name} student ${JSON.stringify([student.name, seed])}`;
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
