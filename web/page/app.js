// The page: two tabs, each a terminal running its program, with beamshot's detector and springbox's results
// files beside them. Whatever a program prints or a user types is shown as text only (textContent, canvas),
// never as HTML.

import { fromBase64, toBase64 } from '../core/base64.js';
import { ProgramTerminal } from './terminal/terminal.js';
import { ShotLog } from '../core/shots.js';
import { DetectorView, fillShotsTable, exploreDetector } from './detector.js';
import { describeResults, resultsCsv, parseResults } from '../core/results.js';
import { setUpRowsSound, setUpMute } from './sound/listen.js';
import { scheduleRows } from './sound/sound.js';
import { drawResults } from './plot.js';
import { nameOf, baseName, contents, openFile, writeFile, closeFile } from '../core/files.js';
import { storageName, downloadName, csvName, SHARED_STORAGE } from '../core/labfile.js';
import { archive, csvBytes, readArchive } from '../core/archive.js';
import { Store } from './store.js';
import { checkManifest, manifestOf, newFiles, newShots } from '../core/check/handin.js';
import { storedFiles, storedShots } from '../core/tabs.js';
import { version as PAGE_VERSION } from '../package.json';
import { setUpTeachers, studentOfPage } from './kit/teachers.js';
import { setUpAnswerFields, showLevel } from './answer_fields.js';
import { answersCsv } from '../core/answers.js';
import { DEFAULT_LEVEL } from '../core/quantities.js';

const $ = (id) => document.getElementById(id);

// LAB_TEST_HOOKS is a constant that bundle.mjs sets: true only in the test-only page that the browser tests
// open (bundle.mjs --test-hooks), where the page's parts are reachable as window.lab, terminals keep their
// transcripts and every download is also recorded (text as text, a zip in base64). In the page handed out it
// is false, and esbuild leaves the code it guards out: nothing in that page reaches its internals.
/* global LAB_TEST_HOOKS */
const downloads = [];

// This page among the tabs that have the same lab file open: a name of its own for as long as it is open.
const PAGE = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

// Saves bytes (or text) as a download of the name given.
function save(name, bytes, type) {
  // Every download as its bytes in base64; text also as text, read as UTF-8 is read (a byte-order mark
  // dropped).
  if (LAB_TEST_HOOKS) {
    const raw = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
    const text = type.startsWith('text/') ? { text: new TextDecoder().decode(raw) } : {};
    downloads.push({ name, type, ...text, base64: toBase64(raw) });
  }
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
function download(file, bytes, type) {
  save(downloadName($('your-name').value, file), bytes, type);
}

// Asks before something is removed, in the page's own dialog (modal: the rest of the page waits; Escape or
// "Cancel" keeps everything). Resolves to true when the user confirms. The focus returns to where it was.
function ask(question, action) {
  const dialog = $('confirm');
  const from = document.activeElement;
  $('confirm-text').textContent = question;
  $('confirm-yes').textContent = action;
  dialog.returnValue = '';
  dialog.showModal();
  $('confirm-no').focus();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => {
      if (from && from.isConnected) from.focus();
      resolve(dialog.returnValue === 'yes');
    }, { once: true });
  });
}

// The tab's status line, its "Start again" button, and buttons for Ctrl-D and Ctrl-C (which on-screen
// keyboards lack) while the program runs.
function makeLifecycle(name, terminal) {
  const status = $(`${name}-status`);
  const again = $(`${name}-again`);
  const keys = $(`${name}-keys`);
  terminal.hooks.started = () => { keys.hidden = false; };
  again.addEventListener('click', () => {
    again.hidden = true;
    status.textContent = '';
    terminal.term.reset();
    terminal.start();
    terminal.term.focus();
  });
  for (const button of keys.querySelectorAll('button')) {
    button.addEventListener('click', () => terminal.typed(button.dataset.key));
  }
  return (text) => {
    const focusLost = keys.contains(document.activeElement);
    status.textContent = text;
    keys.hidden = true;
    again.hidden = false;
    // The button pressed goes away with the program: the focus moves on to "Start again".
    if (focusLost) again.focus();
  };
}

// A program's code, carried in the page itself: the worker's script (messages.js, the program's Emscripten
// glue and worker.js) as a Blob URL, and its WebAssembly, decoded from base64 when the program first starts;
// with the arguments that give a student's file its student's apparatus (none in the lab file).
function programCode(name, args) {
  let code = null;
  return () => {
    if (code) return code;
    const script = [$('worker-messages').textContent, $(`${name}-glue`).textContent, $('worker-main').textContent];
    const workerUrl = URL.createObjectURL(new Blob(script, { type: 'text/javascript' }));
    code = { workerUrl, wasm: fromBase64($(`${name}-wasm`).textContent).buffer, args };
    return code;
  };
}

// What is kept only in this page's memory (storage refused, or failed since) and not yet downloaded: leaving
// the page asks first, as it does while a springbox run writes its file. Keys: 'shots', 'answers', or a
// results file's path.
const unsaved = new Set();
let writing = () => false;
const storing = (store) => store && !store.broken;
window.addEventListener('beforeunload', (event) => {
  if (unsaved.size === 0 && !writing()) return;
  event.preventDefault();
  event.returnValue = '';
});

// The other tabs and windows that have this lab file open, told of this page's changes to the storage
// (a BroadcastChannel of the storage's name): each reads the storage again and shows what the others added or
// removed. The page says while another has the file open. Returns tell(kind): 'shots' or 'files' changed.
function setUpOtherTabs(name, changed) {
  if (typeof BroadcastChannel !== 'function') return () => {};
  const channel = new BroadcastChannel(name);
  const others = new Set();
  const note = $('other-tabs');
  const show = () => {
    const open = others.size > 0;
    if (open === Boolean(note.firstChild)) return;
    if (!open) {
      note.replaceChildren();
      return;
    }
    const p = document.createElement('p');
    p.className = 'note';
    p.textContent = 'This lab file is open in another tab or window too. Shots and results files from each are '
      + 'kept and shown in both; a run goes on in the tab it was started in.';
    note.replaceChildren(p);
  };
  const tell = (kind) => channel.postMessage({ kind, from: PAGE });
  channel.onmessage = ({ data }) => {
    if (!data || data.from === PAGE) return;
    if (data.kind === 'hello') {
      others.add(data.from);
      tell('here');
    } else if (data.kind === 'here') {
      others.add(data.from);
    } else if (data.kind === 'bye') {
      others.delete(data.from);
    } else if (changed[data.kind]) {
      others.add(data.from);
      changed[data.kind]();
    }
    show();
  };
  tell('hello');
  window.addEventListener('pagehide', () => tell('bye'));
  window.addEventListener('pageshow', (event) => { if (event.persisted) tell('hello'); });
  return tell;
}

// The Web Lock each page holds while it is open: a file it was writing when it went away is then known to be
// interrupted, not still written.
const pageLock = (page) => `bench-experiments page ${page}`;
const locks = () => (typeof navigator.locks === 'object' && navigator.locks) || null;

// beamshot: the terminal and the detector. Each shot is a record of its own in storage (a key made of the
// time, the page and a count), so that tabs with the same file open never overwrite each other's shots;
// tell('shots') has them read the storage again.
function setUpBeamshot(store, args, tell) {
  const keyOf = new WeakMap(); // shot -> its record's key
  let stored = new Set(); // the shots this page has in storage
  let made = 0;
  let writes = 0;
  const log = new ShotLog(() => {
    view.draw();
    fillShotsTable($('shots-table').tBodies[0], log.shots);
    $('beamshot-count').textContent = `${log.shots.length} shot${log.shots.length === 1 ? '' : 's'}`;
    $('beamshot-csv').disabled = log.shots.length === 0;
    $('beamshot-remove').disabled = log.shots.length === 0;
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
  // The shots as the storage has them (this page's own writes included), the shots already shown kept as
  // they are.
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
  const view = new DetectorView($('detector'), $('detector-tip'), log);
  exploreDetector(view, log);
  const hooks = { output: (text) => log.output(text) };
  const terminal = new ProgramTerminal('beamshot', programCode('beamshot', args), $('beamshot-terminal'), hooks, LAB_TEST_HOOKS);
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
  return { terminal, log, view, reread };
}

// A results file's name as the list says it: with "(interrupted run)" when leaving the page ended its run.
const fileTitle = (file) => `${nameOf(file.path)}${file.interrupted ? ' (interrupted run)' : ''}`;

// How often a file being written is saved as far as it is written, marked open: when the page goes away
// during the run (closed, reloaded), the next visit lists it as interrupted with its rows so far.
const SAVE_OPEN_EVERY = 1000;

// A results file's item in springbox's list: its name, state and size, its buttons (Download, Download CSV,
// Plot, Remove: plot() and remove() do the last two) and the mark of the file plotted.
function fileItem(file, isPlotted, plot, remove) {
  const li = document.createElement('li');
  li.dataset.path = file.path;
  const label = document.createElement('span');
  label.className = 'file-name';
  label.textContent = nameOf(file.path);
  const state = document.createElement('span');
  state.className = 'file-state';
  state.textContent = file.interrupted ? 'interrupted run' : '';
  const size = document.createElement('span');
  size.className = 'file-size';
  size.textContent = `${file.length} bytes`;
  const get = document.createElement('button');
  get.textContent = 'Download';
  get.setAttribute('aria-label', `Download ${fileTitle(file)}`);
  get.addEventListener('click', () => {
    download(baseName(file.path), contents(file), 'text/plain');
    unsaved.delete(file.path);
  });
  const getCsv = document.createElement('button');
  getCsv.textContent = 'Download CSV';
  getCsv.setAttribute('aria-label', `Download CSV of ${fileTitle(file)}`);
  getCsv.addEventListener('click', () => {
    download(csvName(baseName(file.path)), csvBytes(resultsCsv(new TextDecoder().decode(contents(file)))), 'text/csv');
  });
  const show = document.createElement('button');
  show.textContent = 'Plot';
  show.setAttribute('aria-label', `Plot ${fileTitle(file)}`);
  show.addEventListener('click', plot);
  const removeButton = document.createElement('button');
  removeButton.textContent = 'Remove';
  removeButton.setAttribute('aria-label', `Remove ${fileTitle(file)}`);
  removeButton.addEventListener('click', remove);
  const mark = document.createElement('span');
  mark.className = 'file-mark';
  mark.textContent = isPlotted ? 'plotted below' : '';
  li.append(label, state, size, get, getCsv, show, removeButton, mark);
  return li;
}

// Plots a results file under springbox's list (view: its canvas, figure, list and the element for the file's
// text), with its summary and its sound, and marks it in the list. Returns the file's text.
function plotFile(view, file, sound) {
  const { canvas, figure, fileText, list } = view;
  canvas.hidden = false;
  figure.hidden = false;
  const text = new TextDecoder().decode(contents(file));
  canvas.setAttribute('aria-label', `Plot of ${baseName(file.path)}`);
  $('springbox-plot-summary').textContent = describeResults(baseName(file.path), text);
  if ($('springbox-plot-data').open) fileText.textContent = text;
  drawResults(canvas, baseName(file.path), text);
  sound.show(parseResults(text).rows);
  for (const li of list.children) {
    const shown = li.dataset.path === file.path;
    li.classList.toggle('plotted', shown);
    li.querySelector('.file-mark').textContent = shown ? 'plotted below' : '';
  }
  return text;
}

// The files being written, saved as far as they are, marked open by this page: when the page goes away during
// the run, the next visit finds them (keepWhenGone()).
function saveOpenFiles(store, files) {
  if (!storing(store)) return;
  for (const file of files.values()) {
    if (file.open) store.putFile(file.path, contents(file).slice(), null, undefined, undefined, { open: true, page: PAGE, saved: Date.now() });
  }
}

// A file another page was writing when it was last seen: once that page is gone (its lock free), the file
// is kept as interrupted with what it saved, unless it was closed meanwhile; then kept() is called. waiting:
// the paths already waited for.
function keepWhenGone(store, record, waiting, kept) {
  if (record.page === PAGE || waiting.has(record.path)) return;
  waiting.add(record.path);
  const settle = async () => {
    waiting.delete(record.path);
    const now = await store.file(record.path);
    if (!now || !now.open || now.page !== record.page) return;
    store.putFile(now.path, now.bytes, now.saved ?? null, undefined, kept, { interrupted: true });
  };
  if (locks()) locks().request(pageLock(record.page), settle).catch(() => {});
  else settle();
}

// springbox: the terminal, the list of results files and the plot. tell('files') has the other tabs with
// this file open read the storage again.
function setUpSpringbox(store, args, tell) {
  const files = new Map(); // path -> a file as files.js keeps it
  const keptAs = new Map(); // path of a file being written -> the new name of the earlier file it would replace
  const list = $('springbox-files');
  const canvas = $('springbox-plot');
  const figure = $('springbox-figure');
  const fileText = $('springbox-plot-text');
  let plotted = null;
  let plottedText = '';
  const sound = setUpRowsSound();
  // The plotted file's text is put on the page only when asked for: a long run's file is large.
  $('springbox-plot-data').addEventListener('toggle', (event) => {
    fileText.textContent = event.target.open ? plottedText : '';
  });

  function plot(file) {
    plotted = file.path;
    plottedText = plotFile({ canvas, figure, fileText, list }, file, sound);
  }

  function render() {
    list.replaceChildren();
    for (const file of files.values()) {
      if (file.open) continue;
      list.append(fileItem(file, file.path === plotted, () => plot(file), async () => {
        if (!(await ask(`Remove the results file ${nameOf(file.path)}? Download it first if you want to keep it.`,
          'Remove file'))) return;
        files.delete(file.path);
        unsaved.delete(file.path);
        if (store) store.removeFile(file.path, () => tell('files'));
        unplot(file.path);
        render();
      }));
    }
    $('springbox-no-files').hidden = list.children.length > 0;
  }

  function unplot(path) {
    if (plotted !== path) return;
    plotted = null;
    sound.stop();
    canvas.hidden = true;
    figure.hidden = true;
  }

  // A file not yet in storage (closed by the program, or brought back from a zip) is put there, or kept in
  // memory where it cannot be.
  function keep(file) {
    const inMemory = () => unsaved.add(file.path);
    const extra = file.interrupted ? { interrupted: true } : {};
    if (storing(store)) store.putFile(file.path, contents(file).slice(), file.time, inMemory, () => tell('files'), extra);
    else inMemory();
  }

  // The files being written, saved as far as they are (SAVE_OPEN_EVERY), marked open by this page.
  let saving = null;
  function saveOpen() {
    clearTimeout(saving);
    saving = null;
    saveOpenFiles(store, files);
  }
  writing = () => [...files.values()].some((file) => file.open);
  // Leaving during a run: what is written so far is saved when the page asks and when it goes (best effort:
  // the browser may end the page before the write is done).
  for (const event of ['beforeunload', 'pagehide']) window.addEventListener(event, () => { if (writing()) saveOpen(); });

  // Files other pages were writing, kept as interrupted once those pages are gone (keepWhenGone()).
  const waiting = new Set();
  const whenGone = (record) => keepWhenGone(store, record, waiting, () => { tell('files'); reread(); });

  function closed(path) {
    const file = closeFile(files, path, Date.now());
    if (!file) return;
    keep(file);
    render();
    plot(file);
    const kept = keptAs.has(path) ? ` The earlier ${nameOf(path)} is kept as ${nameOf(keptAs.get(path))}.` : '';
    keptAs.delete(path);
    $('springbox-files-status').textContent = `Results file ${nameOf(file.path)} (${file.length} bytes) is listed under Results files, and plotted.${kept}`;
  }

  // The files as the storage has them: those kept from earlier visits or added by another tab are listed
  // (first, on opening), those another tab renamed or removed follow; files being written, and files kept in
  // this page's memory only, stay as they are.
  async function reread() {
    if (!storing(store)) return;
    const { open, changed } = storedFiles(files, await store.files(), (path) => unsaved.has(path));
    for (const record of open) whenGone(record);
    for (const path of changed) unplot(path);
    render();
  }

  // Results files brought back from a zip: those not here yet are added. Returns how many.
  function bringBack(incoming) {
    const here = new Map([...files.values()].filter((f) => !f.open).map((f) => [f.path, contents(f)]));
    const added = newFiles(here, incoming);
    for (const { path, bytes, time, interrupted } of added) {
      const file = { path, bytes: bytes.slice(), length: bytes.length, open: false, time, interrupted };
      files.set(path, file);
      keep(file);
    }
    render();
    return added.length;
  }

  const hooks = {
    fileOpen(path, bytes) {
      // A kept file of the same name is renamed with its time and stays listed; the new one goes last.
      const moved = openFile(files, path, bytes);
      if (!moved) return;
      const earlier = files.get(moved.to);
      const inMemory = () => unsaved.add(moved.to);
      if (unsaved.delete(moved.from)) inMemory();
      const extra = earlier.interrupted ? { interrupted: true } : {};
      if (storing(store)) store.moveFile(moved.from, moved.to, contents(earlier).slice(), earlier.time, inMemory, () => tell('files'), extra);
      render();
      if (plotted === moved.from) plot(earlier);
      keptAs.set(moved.from, moved.to);
    },
    fileWrite(path, position, bytes) {
      writeFile(files, path, position, bytes);
      if (!saving) saving = setTimeout(saveOpen, SAVE_OPEN_EVERY);
    },
    fileClose: closed,
  };
  const terminal = new ProgramTerminal('springbox', programCode('springbox', args), $('springbox-terminal'), hooks, LAB_TEST_HOOKS);
  const ended = makeLifecycle('springbox', terminal);
  // springbox's help, said once in full and then, while it stays the same, in a sentence: this says it again.
  $('springbox-help').addEventListener('click', () => terminal.announceHelp());
  // A program that ends during a run leaves its file as far as it was written.
  // The tab reaches its end state (status line, "Start again") whatever happens to the files.
  hooks.ended = (text) => {
    try {
      for (const file of files.values()) if (file.open) closed(file.path);
    } finally {
      ended(text);
    }
  };
  return { terminal, files, plotted: () => plotted, reread, bringBack, sound };
}

// Shows a tab's panel, starting its program the first time. The focus goes to its terminal, or stays on the
// tab when the tab was chosen with the arrow keys.
function selectTab(tabs, name, focusTab = false) {
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    const selected = tab.dataset.tab === name;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    $(`${tab.dataset.tab}-panel`).hidden = !selected;
    if (selected && focusTab) tab.focus();
  }
  const lab = tabs[name];
  lab.terminal.fit();
  if (!lab.started) {
    lab.started = true;
    lab.terminal.start();
  }
  if (!focusTab) lab.terminal.focus();
}

// The tabs' keys: Left and Right go to the neighbouring tab (round the ends), Home and End to the first
// and last.
function tabKeys(tabs, event) {
  const order = [...document.querySelectorAll('[role="tab"]')];
  const at = order.indexOf(event.target);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: order.length - 1 }[event.key];
  if (at < 0 || to === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  selectTab(tabs, order[(to + order.length) % order.length].dataset.tab, true);
}

const counted = (n, what) => `${n} ${what}${n === 1 ? '' : 's'}`;

// "Your answers": the fields of this file's level, each answer kept in storage as it is typed (or in memory
// where there is none) and the other tabs with this file open told ('answers'). Returns the fields
// (answer_fields.js) with reread(), which fills them from storage.
function setUpAnswers(store, level, tell) {
  const answers = setUpAnswerFields(level, (id, text, kept) => {
    if (!storing(store)) {
      unsaved.add('answers');
      kept(false);
      return;
    }
    store.putAnswer(id, text, () => { unsaved.add('answers'); kept(false); }, () => { tell('answers'); kept(true); });
  });
  answers.reread = async () => { if (storing(store)) answers.fill(await store.answers()); };
  return answers;
}

// Download all: the shots, every results file and a CSV of each, the answers (answers.csv), with the
// manifest naming the lab file, as one zip; nothing is then left unsaved. With nothing to save it asks
// first. The status line says what it did.
function setUpDownloadAll(tabs, answers, student) {
  $('download-all').addEventListener('click', async () => {
    const shots = tabs.beamshot.log.shots;
    const files = [...tabs.springbox.files.values()].filter((f) => !f.open);
    const typed = answers.typed();
    const given = Object.values(typed).filter((text) => text.trim() !== '').length;
    if (shots.length === 0 && files.length === 0 && given === 0
      && !(await ask('There are no shots and no results files yet: the zip would hold nothing but empty lists. Save it anyway?', 'Save the zip'))) return;
    const name = downloadName($('your-name').value, 'bench-experiments.zip');
    save(name, archive(shots, files, Date.now(), manifestOf(student, PAGE_VERSION), answersCsv(answers.level, typed)), 'application/zip');
    unsaved.clear();
    const parts = [counted(shots.length, 'shot'), counted(files.length, 'results file'), ...(given ? [counted(given, 'answer')] : [])];
    $('work-status').textContent = `Download all: ${name} saved with ${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}.`;
  });
}

// Bring back work: a zip that Download all saved from this lab file (after the file was moved, or the
// browser's storage cleared) gives back its shots, results files and answers; what is here already is not
// added twice, and an answer typed here is kept rather than the zip's. A zip of another student's file is
// refused.
function setUpBringBack(tabs, answers, student) {
  const input = $('bring-back');
  input.addEventListener('change', async () => {
    const chosen = input.files[0];
    if (!chosen) return;
    const status = $('work-status');
    let said;
    try {
      const zip = readArchive(new Uint8Array(await chosen.arrayBuffer()));
      const origin = checkManifest(zip.manifest, student);
      if (origin.refused) {
        said = origin.refused;
      } else {
        const log = tabs.beamshot.log;
        const shots = newShots(log.shots, zip.shots);
        if (shots.length) {
          log.shots = [...log.shots, ...shots];
          log.changed();
        }
        const files = tabs.springbox.bringBack(zip.files);
        const here = zip.shots.length - shots.length + zip.files.length - files;
        const typed = zip.answers ? Object.fromEntries([...zip.answers].map(([id, a]) => [id, a.typed])) : {};
        const filled = answers.fill(typed, { onlyEmpty: true, save: true });
        const brought = [counted(shots.length, 'shot'), counted(files, 'results file'), ...(filled ? [counted(filled, 'answer')] : [])];
        said = `Brought back ${brought.slice(0, -1).join(', ')} and ${brought.at(-1)} from ${chosen.name}`
          + `${here ? `; ${here} ${here === 1 ? 'was' : 'were'} here already` : ''}.${origin.note ? ` ${origin.note}` : ''}`;
      }
    } catch (e) {
      said = `${chosen.name}: ${e.message}`;
    }
    status.textContent = said;
    input.value = '';
  });
}

// Printing gives the worksheet (the print styles): both experiments' briefs open, with room for answers and
// the name filled in. The briefs close again afterwards as they were.
function setUpWorksheet() {
  let wasOpen = null;
  window.addEventListener('beforeprint', () => {
    const abouts = [...document.querySelectorAll('details.about')];
    wasOpen = abouts.map((d) => d.open);
    for (const d of abouts) d.open = true;
    $('worksheet-name').textContent = $('your-name').value;
  });
  window.addEventListener('afterprint', () => {
    if (!wasOpen) return;
    document.querySelectorAll('details.about').forEach((d, i) => { d.open = wasOpen[i]; });
    wasOpen = null;
  });
  $('print-worksheet').addEventListener('click', () => {
    $('work-status').textContent = 'Opening the print dialog for the worksheet.';
    // The status is set before the dialog, which holds the page until it closes.
    setTimeout(() => window.print(), 0);
  });
}

// The third-party notices, shown from the page's own copy.
function setUpLicences() {
  $('licences-link').addEventListener('click', (event) => {
    event.preventDefault();
    const shown = $('licences');
    if (!shown.firstChild) shown.textContent = $('third-party-notices').textContent;
    shown.hidden = !shown.hidden;
    if (!shown.hidden) shown.scrollIntoView();
  });
}

async function main() {
  // The lab file as it opened, before the page changes anything: the class kit makes students' files from it.
  const pristine = document.documentElement.cloneNode(true);
  setUpLicences();
  setUpWorksheet();
  let student;
  try {
    student = studentOfPage();
  } catch {
    // A damaged student's file must not quietly run the built-in apparatus.
    $('kit-damaged').hidden = false;
    return;
  }
  // The teacher's files keep their own names.
  setUpTeachers(pristine, student, save);
  // The briefs ask for what this file's level asks for.
  const level = student ? student.level : DEFAULT_LEVEL;
  showLevel(level);
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    $('no-webassembly').hidden = false;
    return;
  }
  // The tab shown takes the focus at once, until its terminal takes it when its program first waits
  // (selectTab()): a screen reader that finds nothing focused when the page has loaded reads the whole page
  // aloud (Orca's Say All on load), and at the first key puts the focus where it was reading, out of the
  // terminal.
  const firstTab = location.hash === '#springbox' ? 'springbox' : 'beamshot';
  document.querySelector(`[role="tab"][data-tab="${firstTab}"]`).focus();
  // Each lab file keeps its work apart: a class file by its student, any file by its place on disk or host.
  const store = await Store.open(storageName(student, location.pathname), student ? null : SHARED_STORAGE);
  if (store) {
    // Storage that fails later: from then on, what is not downloaded is kept in memory only.
    store.onfailure = () => { $('storage-note').hidden = false; };
  } else {
    $('storage-note').hidden = false;
  }
  // This page's lock, held while it is open (see whenGone).
  if (locks()) locks().request(pageLock(PAGE), () => new Promise(() => {})).catch(() => {});
  // The tabs with this file open tell each other of their changes; each reads them from storage.
  const changed = {};
  const tell = setUpOtherTabs(storageName(student, location.pathname), changed);
  // Both tabs are laid out before their terminals open, so that xterm.js can measure its characters.
  const tabs = {
    beamshot: setUpBeamshot(store, student ? student.args.beamshot : [], tell),
    springbox: setUpSpringbox(store, student ? student.args.springbox : [], tell),
  };
  // The sound's scheduling too, for rendering offline.
  if (LAB_TEST_HOOKS) window.lab = { ...tabs, downloads, student, scheduleRows };
  const answers = setUpAnswers(store, level, tell);
  setUpDownloadAll(tabs, answers, student);
  setUpBringBack(tabs, answers, student);
  setUpMute((muted) => { if (muted) tabs.springbox.sound.stop(); });
  const yourName = $('your-name');
  if (student) yourName.value = student.name;
  if (store) {
    try {
      const kept = await store.yourName();
      if (kept !== null) yourName.value = kept;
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
  yourName.addEventListener('change', () => { if (storing(store)) store.putYourName(yourName.value); });
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    tab.addEventListener('click', () => selectTab(tabs, tab.dataset.tab));
  }
  document.querySelector('[role="tablist"]').addEventListener('keydown', (event) => tabKeys(tabs, event));
  selectTab(tabs, firstTab);
}

main();
