// "Download feedback sheets (zip)" under the check's gradebook: a sheet for every roster student of the class
// just checked, made in the check's worker (the apparatus's own force needs the replay's WebAssembly) and
// saved as feedback-sheets.zip.

import { checkInWorker } from './checkers.js';

const $ = (id) => document.getElementById(id);

// The button and its status line. checked() gives the check's result ({ level, rows, tolerances }), or null
// before a check; download(name, data, type) saves a file.
export function setUpFeedback(checked, download) {
  const status = $('feedback-status');
  let making = false;
  // A new check makes the sheets saved before another class's, or an older one's.
  $('check-run').addEventListener('click', () => { status.textContent = ''; });
  $('feedback-zip').addEventListener('click', async () => {
    const result = checked();
    if (making || !result) return;
    making = true;
    const count = `${result.rows.length} student${result.rows.length === 1 ? '' : 's'}`;
    status.textContent = `Making the feedback sheets of ${count}…`;
    try {
      const job = { job: 'feedback', level: result.level, rows: result.rows, tolerances: result.tolerances };
      download('feedback-sheets.zip', await checkInWorker(job), 'application/zip');
      status.textContent = `feedback-sheets.zip saved: a sheet for each of the ${count}, named as the student's lab file. `
        + 'Hand them out only after the deadline: each sheet holds its student\'s true values.';
    } catch (error) {
      status.textContent = `The feedback sheets could not be made: ${error.message}`;
    } finally {
      making = false;
    }
  });
}
