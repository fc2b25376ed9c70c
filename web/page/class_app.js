// The page as the class server serves it to a student: the same tabs, terminals, detector, plots, sound and
// answers as the lab file, but the programs run on the server for the student's apparatus and the student's
// work is kept on the server's record. The page holds no value of the apparatus: it sends what the student
// types and shows what the server sends. This is the entry point that esbuild bundles for the server.

import { DEFAULT_LEVEL, LEVELS } from '../core/quantities.js';
import { showLevel } from './answer_fields.js';
import { setUpMute } from './sound/listen.js';
import { scheduleRows, closeAudio } from './sound/sound.js';
import { setUpBeamshot } from './beamshot/beamshot.js';
import { setUpSpringbox } from './springbox/springbox.js';
import { setUpTabs } from './tabs.js';
import { setUpAnswers } from './work/answers.js';
import { setUpDownloadAll } from './work/zip.js';
import { setUpWorksheet } from './work/worksheet.js';
import { setUpLicences } from './licences.js';
import { exposeLab } from './test_hooks.js';
import { connect } from './remote/connection.js';
import { RemoteStore } from './remote/remote_store.js';
import { remoteProgram } from './remote/remote_program.js';

/* global LAB_TEST_HOOKS */

const $ = (id) => document.getElementById(id);

// The student's class as the server writes it into the page (the lab-class data block): the name on the
// roster, the class's level, and what the work's zip states of the kit (its version, code and the
// fingerprint of the student's apparatus, which tells nothing of its values).
function classOfPage() {
  const data = JSON.parse($('lab-class').textContent);
  const level = LEVELS.includes(data.level) ? data.level : DEFAULT_LEVEL;
  return { name: String(data.name), level, version: data.version, code: data.code, fingerprint: data.fingerprint };
}

// What the connection says to the student: nothing while it is open.
const CONNECTION_TEXT = {
  open: '',
  lost: 'The connection to the class server was lost: trying again. Your work so far is kept on the server.',
  closed: 'The class server ended this page\'s session: open your link again, or sign in with your code.',
};

function main() {
  const listening = new AbortController();
  setUpLicences();
  setUpWorksheet(listening.signal);
  const student = classOfPage();
  showLevel(student.level);
  $('your-name').value = student.name;
  $('your-name').readOnly = true;
  const firstTab = location.hash === '#springbox' ? 'springbox' : 'beamshot';
  document.querySelector(`[role="tab"][data-tab="${firstTab}"]`).focus();

  const changed = {};
  const programs = {};
  const note = $('connection-note');
  const connection = connect({
    program: (name, message) => programs[name]?.deliver(message),
    changed: (what) => changed[what]?.(),
    refused: (text) => { $('server-refused').textContent = text; },
    state: (state) => {
      note.textContent = CONNECTION_TEXT[state];
      note.hidden = state === 'open';
    },
    // Back after a lost connection: each running program joins its run again from the start of the screen,
    // with the lines typed meanwhile still waiting to go; the lists are read again.
    reopened: () => {
      for (const [name, tab] of Object.entries(tabs)) {
        if (!tab.terminal.running || !programs[name].rejoin()) continue;
        const typedAhead = tab.terminal.queue;
        tab.terminal.term.reset();
        tab.terminal.start();
        tab.terminal.queue.push(...typedAhead);
      }
      for (const reread of Object.values(changed)) reread();
    },
  });
  const store = new RemoteStore(connection);
  store.onfailure = () => { $('storage-note').hidden = false; };
  programs.beamshot = remoteProgram('beamshot', connection);
  programs.springbox = remoteProgram('springbox', connection);
  const tell = () => {};
  const tabs = {
    beamshot: setUpBeamshot(store, programs.beamshot, tell),
    springbox: setUpSpringbox(store, programs.springbox, tell),
  };
  if (LAB_TEST_HOOKS) exposeLab({ ...tabs, student: null, scheduleRows });
  const answers = setUpAnswers(store, student.level, tell);
  setUpDownloadAll(tabs, answers, student);
  setUpMute((muted) => { if (muted) tabs.springbox.sound.stop(); });
  changed.shots = () => tabs.beamshot.reread().catch(() => {});
  changed.files = () => tabs.springbox.reread().catch(() => {});
  changed.answers = () => answers.reread().catch(() => {});
  window.addEventListener('pagehide', (event) => {
    if (event.persisted) return;
    tabs.beamshot.dispose();
    tabs.springbox.dispose();
    closeAudio();
    listening.abort();
  });
  Promise.all([tabs.beamshot.reread(), tabs.springbox.reread(), answers.reread()]).catch(() => {
    $('storage-note').hidden = false;
  }).finally(() => setUpTabs(tabs, firstTab));
}

main();
