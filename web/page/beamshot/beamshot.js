// beamshot's tab: the terminal and the detector, with the shots kept in storage. Each shot is a record of its
// own in storage (a key made of the time, the page and a count), so that tabs with the same file open never
// overwrite each other's shots; tell('shots') has them read the storage again.

import { ProgramTerminal } from '../terminal/terminal.js';
import { ShotLog } from '../../core/shots.js';
import { storedShots } from '../../core/tabs.js';
import { csvBytes } from '../../core/archive.js';
import { DetectorView, fillShotsTable, exploreDetector } from './detector.js';
import { makeLifecycle } from '../program.js';
import { download } from '../downloads.js';
import { ask } from '../dialog.js';
import { unsaved, storing } from '../unsaved.js';
import { PAGE } from '../this_page.js';

/* global LAB_TEST_HOOKS */

const $ = (id) => document.getElementById(id);

// The shot log, its shots shown (detector, table, count, buttons) and kept in storage whenever they change.
// Returns the log and reread(), which takes the shots from storage (this page's own writes included), the
// shots already shown kept as they are.
function keptShots(store, tell, shown) {
  const keyOf = new WeakMap(); // shot -> its record's key
  let stored = new Set(); // the shots this page has in storage
  let made = 0;
  let writes = 0;
  const log = new ShotLog(() => {
    shown(log.shots);
    const inMemory = () => { if (log.shots.length > 0) unsaved.add('shots'); else unsaved.delete('shots'); };
    if (!storing(store)) {
      inMemory();
      return;
    }
    const now = new Set(log.shots);
    const added = log.shots.filter((s) => !stored.has(s));
    const removed = [...stored].filter((s) => !now.has(s));
    stored = now;
    if (added.length === 0 && removed.length === 0) return;
    for (const s of added) if (!keyOf.has(s)) keyOf.set(s, [Date.now(), PAGE, made++]);
    writes++;
    store.changeShots(added.map((s) => ({ key: keyOf.get(s), shot: s })), removed.map((s) => keyOf.get(s)),
      inMemory, () => tell('shots'));
  });
  async function reread() {
    if (!storing(store)) return;
    let records;
    let before;
    do {
      before = writes;
      records = await store.shots();
    } while (before !== writes);
    const list = storedShots(records, log.shots, keyOf);
    const same = list.length === log.shots.length && list.every((s, i) => s === log.shots[i]);
    stored = new Set(list);
    if (same) return;
    log.shots = list;
    log.changed();
  }
  return { log, reread };
}

// The tab, its program run from program (program.js or remote/remote_program.js). Returns its terminal, log,
// view, reread() and dispose() (for the page's end).
export function setUpBeamshot(store, program, tell) {
  let view = null;
  const { log, reread } = keptShots(store, tell, (shots) => {
    view.draw();
    fillShotsTable($('shots-table').tBodies[0], shots);
    $('beamshot-count').textContent = `${shots.length} shot${shots.length === 1 ? '' : 's'}`;
    $('beamshot-csv').disabled = shots.length === 0;
    $('beamshot-remove').disabled = shots.length === 0;
  });
  view = new DetectorView($('detector'), $('detector-tip'), log);
  exploreDetector(view, log);
  const hooks = { output: (text) => log.output(text) };
  const terminal = new ProgramTerminal('beamshot', program.code, $('beamshot-terminal'), hooks, LAB_TEST_HOOKS);
  const ended = makeLifecycle('beamshot', terminal);
  hooks.ended = (text) => { log.restart(); ended(text); };
  $('beamshot-csv').addEventListener('click', () => {
    download('shots.csv', csvBytes(log.csv()), 'text/csv');
    unsaved.delete('shots');
  });
  $('beamshot-remove').addEventListener('click', async () => {
    const n = log.shots.length;
    if (!(await ask(`Remove all ${n} shot${n === 1 ? '' : 's'} from the detector and the list? `
      + 'Download them first if you want to keep them.', 'Remove shots'))) return;
    log.shots = [];
    log.changed();
  });
  const dispose = () => {
    terminal.dispose();
    view.dispose();
    program.release();
  };
  return { terminal, log, view, reread, dispose };
}
