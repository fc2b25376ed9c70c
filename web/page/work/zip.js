// The work as one zip: "Download all" saves it, "Bring back work" takes it back. The status line says what
// each did.

import { archive, readArchive } from '../../core/archive.js';
import { checkManifest, manifestOf, newShots } from '../../core/check/handin.js';
import { answersCsv, parseAnswer, uncertaintyKey } from '../../core/answers.js';
import { downloadName } from '../../core/labfile.js';
import { version as PAGE_VERSION } from '../../package.json';
import { save } from '../downloads.js';
import { checkInWorker } from '../kit/checkers.js';
import { ask } from '../dialog.js';
import { unsaved } from '../unsaved.js';

const $ = (id) => document.getElementById(id);

const counted = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;

// Download all: the shots, every results file and a CSV of each, the answers (answers.csv), with the
// manifest naming the lab file, as one zip; nothing is then left unsaved. With nothing to save it asks
// first.
export function setUpDownloadAll(tabs, answers, student) {
  $('download-all').addEventListener('click', async () => {
    const shots = tabs.beamshot.log.shots;
    const files = [...tabs.springbox.files.values()].filter((f) => !f.open);
    const typed = answers.typed();
    const texts = Object.values(typed).filter((text) => text.trim() !== '');
    // Only numbers count as answers (the check grades nothing else); any text typed still asks nothing.
    const given = answers.shown.filter((q) => typeof parseAnswer(typed[q.id] ?? '').value === 'number').length;
    if (shots.length === 0 && files.length === 0 && texts.length === 0
      && !(await ask('There are no shots and no results files yet: the zip would hold nothing but empty lists. Save it anyway?', 'Save the zip'))) return;
    const name = downloadName($('your-name').value, 'bench-experiments.zip');
    save(name, archive(shots, files, Date.now(), manifestOf(student, PAGE_VERSION), answersCsv(answers.level, typed)), 'application/zip');
    unsaved.clear();
    const parts = [counted(shots.length, 'shot'), counted(files.length, 'results file'), ...(given ? [counted(given, 'answer')] : [])];
    $('work-status').textContent = `Download all: ${name} saved with ${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}.`;
  });
}

// What a zip gives back (its shots, results files and answers): those not here yet are added, an answer
// typed here kept rather than the zip's. Returns what the status line says of it.
function bringBackFrom(zip, tabs, answers, chosenName, note) {
  const log = tabs.beamshot.log;
  const shots = newShots(log.shots, zip.shots);
  if (shots.length) {
    log.shots = [...log.shots, ...shots];
    log.changed();
  }
  const files = tabs.springbox.bringBack(zip.files);
  const here = zip.shots.length - shots.length + zip.files.length - files;
  const typed = zip.answers
    ? Object.fromEntries([...zip.answers].flatMap(([id, a]) => [[id, a.typed], [uncertaintyKey(id), a.uncertaintyTyped]])) : {};
  const filled = answers.fill(typed, { onlyEmpty: true, save: true });
  const brought = [counted(shots.length, 'shot'), counted(files, 'results file'), ...(filled ? [counted(filled, 'answer')] : [])];
  return `Brought back ${brought.slice(0, -1).join(', ')} and ${brought.at(-1)} from ${chosenName}`
    + `${here ? `; ${here} ${here === 1 ? 'was' : 'were'} here already` : ''}.${note ? ` ${note}` : ''}`;
}

// Bring back work: a zip that Download all saved from this lab file (after the file was moved, or the
// browser's storage cleared) gives back its work; what is here already is not added twice. A zip of another
// student's file is refused, and so is a zip whose data the class check would flag as not from the student's
// apparatus (the lab file itself has its apparatus in its programs only: its zips are not checked so).
export function setUpBringBack(tabs, answers, student) {
  const input = $('bring-back');
  // The first sentence of what in the zip's data cannot have come from the student's apparatus, else null
  // (checked in a worker).
  const wrongHere = async (zip) => (student ? checkInWorker({ job: 'zip', zip, apparatus: student.apparatus }) : null);
  input.addEventListener('change', async () => {
    const chosen = input.files[0];
    if (!chosen) return;
    const status = $('work-status');
    let said;
    try {
      const zip = readArchive(new Uint8Array(await chosen.arrayBuffer()));
      const origin = checkManifest(zip.manifest, student);
      const wrong = origin.refused ? null : await wrongHere(zip);
      said = origin.refused
        || (wrong && `${chosen.name}: its data cannot have come from this file's apparatus: nothing was brought back. ${wrong}`)
        || bringBackFrom(zip, tabs, answers, chosen.name, origin.note);
    } catch (e) {
      said = `${chosen.name}: ${e.message}`;
    }
    status.textContent = said;
    input.value = '';
  });
}
