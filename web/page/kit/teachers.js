// The "For teachers" section of the lab file: the kit maker, the check of hand-ins and the teacher's guide. A
// student's file shows none of them, only a note whose file it is.

import { setUpCheck } from './check_page.js';
import { setUpKit } from './kit_page.js';

const $ = (id) => document.getElementById(id);

// The "For teachers" section. In a student's file it says whose file this is, and shows neither the kit
// maker nor the teacher's guide (a student's file does not carry it). pristine: the document as it opened;
// download(name, data, type) saves a file.
export function setUpTeachers(pristine, student, download) {
  if (student) {
    $('kit-details').hidden = true;
    $('check-details').hidden = true;
    $('guide-details').hidden = true;
    $('kit-student-note').hidden = false;
    return;
  }
  setUpCheck(download);
  $('guide-details').addEventListener('toggle', (event) => {
    const guide = $('guide');
    if (event.target.open && !guide.firstChild) guide.textContent = $('teachers-guide').textContent.trim();
  });
  setUpKit(pristine, download);
}
