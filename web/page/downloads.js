// Downloads: bytes (or text) saved as a file of the name given, and a student's downloads named for the
// student.

import { downloadName } from '../core/labfile.js';
import { recordDownload } from './test_hooks.js';

/* global LAB_TEST_HOOKS */

// Saves bytes (or text) as a download of the name given.
export function save(name, bytes, type) {
  if (LAB_TEST_HOOKS) recordDownload(name, bytes, type);
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A student's download: named for the student when "Your name" holds a name.
export function download(file, bytes, type) {
  save(downloadName(document.getElementById('your-name').value, file), bytes, type);
}
