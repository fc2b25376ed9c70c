// The page: two tabs, each a terminal running its program, with beamshot's detector and springbox's results
// files beside them. Whatever a program prints or a user types is shown as text only (textContent, canvas),
// never as HTML. This is the entry point that esbuild bundles; it sets the page's parts up in order.

import { formerStorageName, storageName, SHARED_STORAGE } from '../core/labfile.js';
import { DEFAULT_LEVEL } from '../core/quantities.js';
import { Store } from './store.js';
import { studentOfPage } from './kit/student.js';
import { setUpTeachers } from './kit/teachers.js';
import { showLevel } from './answer_fields.js';
import { setUpMute } from './sound/listen.js';
import { scheduleRows, closeAudio } from './sound/sound.js';
import { save } from './downloads.js';
import { askBeforeLeaving, storing } from './unsaved.js';
import { holdPageLock } from './this_page.js';
import { setUpOtherTabs } from './other_tabs.js';
import { setUpBeamshot } from './beamshot/beamshot.js';
import { setUpSpringbox } from './springbox/springbox.js';
import { setUpTabs } from './tabs.js';
import { programCode } from './program.js';
import { setUpAnswers } from './work/answers.js';
import { setUpDownloadAll, setUpBringBack } from './work/zip.js';
import { setUpWorksheet } from './work/worksheet.js';
import { setUpLicences } from './licences.js';
import { exposeLab } from './test_hooks.js';

/* global LAB_TEST_HOOKS */

const $ = (id) => document.getElementById(id);

// Calls end() at the page's end: when it is left for good, not kept in the back-forward cache (which may
// show it again as it was).
function atPageEnd(end) {
  window.addEventListener('pagehide', (event) => { if (!event.persisted) end(); });
}

// The storage of this lab file, or null where the browser refuses it; the page says when there is none, or
// when it fails later (from then on, what is not downloaded is kept in memory only).
async function openStore(student) {
  // Each lab file keeps its work apart: a class file by its student, any file by its place on disk or host.
  // A new storage takes over the older one's: a class file's own under its former name, which showed its
  // seed, or for the default file the storage all files once shared.
  const older = student ? formerStorageName(student, location.pathname) : SHARED_STORAGE;
  const store = await Store.open(storageName(student, location.pathname), older);
  if (store) store.onfailure = () => { $('storage-note').hidden = false; };
  else $('storage-note').hidden = false;
  return store;
}

// What storage keeps from earlier visits and from the other tabs with this file open, read into the page; a
// tab's later change is read again when it tells of it (changed, for setUpOtherTabs()).
async function readStore(store, tabs, answers, changed) {
  try {
    const kept = await store.yourName();
    if (kept !== null) $('your-name').value = kept;
    await tabs.beamshot.reread();
    await tabs.springbox.reread();
    await answers.reread();
  } catch {
    $('storage-note').hidden = false;
  }
  changed.shots = () => tabs.beamshot.reread().catch(() => {});
  changed.files = () => tabs.springbox.reread().catch(() => {});
  changed.answers = () => answers.reread().catch(() => {});
}

// The experiments' tabs, "Your answers" and the work's zip, with the storage (or none). Returns the tabs
// and answers, and end(), which closes what they made at the page's end.
function setUpLab(store, student, level) {
  const releaseLock = holdPageLock();
  // The tabs with this file open tell each other of their changes; each reads them from storage.
  const changed = {};
  const others = setUpOtherTabs(storageName(student, location.pathname), changed);
  // Both tabs are laid out before their terminals open, so that xterm.js can measure its characters.
  const tabs = {
    beamshot: setUpBeamshot(store, programCode('beamshot', student ? student.args.beamshot : []), others.tell),
    springbox: setUpSpringbox(store, programCode('springbox', student ? student.args.springbox : []), others.tell),
  };
  // The sound's scheduling too, for rendering offline.
  if (LAB_TEST_HOOKS) exposeLab({ ...tabs, student, scheduleRows });
  const answers = setUpAnswers(store, level, others.tell);
  setUpDownloadAll(tabs, answers, student);
  setUpBringBack(tabs, answers, student);
  setUpMute((muted) => { if (muted) tabs.springbox.sound.stop(); });
  const end = () => {
    tabs.beamshot.dispose();
    tabs.springbox.dispose();
    others.close();
    closeAudio();
    if (store) store.close();
    releaseLock();
  };
  return { tabs, answers, changed, end };
}

async function main() {
  // The lab file as it opened, before the page changes anything: the class kit makes students' files from it.
  const pristine = document.documentElement.cloneNode(true);
  // The window's listeners of the page's own, removed at its end.
  const listening = new AbortController();
  askBeforeLeaving(listening.signal);
  setUpLicences();
  setUpWorksheet(listening.signal);
  let student;
  try {
    student = studentOfPage();
  } catch {
    // A damaged student's file must not quietly run the built-in apparatus.
    $('kit-damaged').hidden = false;
    atPageEnd(() => listening.abort());
    return;
  }
  // The teacher's files keep their own names.
  setUpTeachers(pristine, student, save);
  // The briefs ask for what this file's level asks for.
  const level = student ? student.level : DEFAULT_LEVEL;
  showLevel(level);
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    $('no-webassembly').hidden = false;
    atPageEnd(() => listening.abort());
    return;
  }
  // The tab shown takes the focus at once, until its terminal takes it when its program first waits
  // (selectTab()): a screen reader that finds nothing focused when the page has loaded reads the whole page
  // aloud (Orca's Say All on load), and at the first key puts the focus where it was reading, out of the
  // terminal.
  const firstTab = location.hash === '#springbox' ? 'springbox' : 'beamshot';
  document.querySelector(`[role="tab"][data-tab="${firstTab}"]`).focus();
  const store = await openStore(student);
  const { tabs, answers, changed, end } = setUpLab(store, student, level);
  // Registered after every other listener for the page's going, so that those still run first (the last
  // save of a file being written among them).
  atPageEnd(() => {
    end();
    listening.abort();
  });
  const yourName = $('your-name');
  if (student) yourName.value = student.name;
  if (store) await readStore(store, tabs, answers, changed);
  yourName.addEventListener('change', () => { if (storing(store)) store.putYourName(yourName.value); });
  setUpTabs(tabs, firstTab);
}

main();
