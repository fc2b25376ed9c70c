// Everything a student did, as one zip (made by fflate): beamshot's shots as CSV, and each springbox results
// file as the program wrote it with its CSV beside it.

import { zipSync, strToU8 } from 'fflate';
import { shotsCsv } from './shots.js';
import { resultsCsv } from './results.js';
import { baseName, contents } from './files.js';
import { csvName } from './labfile.js';

// The zip's entries, by name: beamshot/shots.csv, springbox/NAME.txt and springbox/NAME.csv. Files still
// being written are left out. The time of each entry is when its file was written (now for the shots).
export function archiveEntries(shots, files, now) {
  const entries = { 'beamshot/shots.csv': [strToU8(shotsCsv(shots)), { mtime: now }] };
  for (const file of files) {
    if (file.open) continue;
    const mtime = file.time ?? now;
    const name = baseName(file.path);
    const bytes = contents(file);
    entries[`springbox/${name}`] = [bytes.slice(), { mtime }];
    entries[`springbox/${csvName(name)}`] = [strToU8(resultsCsv(new TextDecoder().decode(bytes))), { mtime }];
  }
  return entries;
}

export function archive(shots, files, now) {
  return zipSync(archiveEntries(shots, files, now), { level: 6 });
}
