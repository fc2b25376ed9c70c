// Results files being written, saved as far as they are written and marked open: when the page goes away
// during the run (closed, reloaded), the next visit lists them as interrupted with their rows so far, once
// the page that wrote them is known to be gone (its Web Lock free).

import { contents } from '../../core/files.js';
import { storing, whileWriting } from '../unsaved.js';
import { PAGE, pageLock, locks } from '../this_page.js';

// How often (ms) a file being written is saved as far as it is written.
const SAVE_OPEN_EVERY = 1000;

// The files being written, saved as far as they are, marked open by this page.
function saveOpenFiles(store, files) {
  if (!storing(store)) return;
  for (const file of files.values()) {
    if (file.open) store.putFile(file.path, contents(file).slice(), null, undefined, undefined, { open: true, page: PAGE, saved: Date.now() });
  }
}

// Saves the open ones of files (path -> a file as files.js keeps it) every SAVE_OPEN_EVERY while they are
// written, and when the page asks before leaving and when it goes (best effort: the browser may end the page
// before the write is done). Returns wrote(), told of each write, and dispose(), for the page's end.
export function saveOpenFilesWhileWritten(store, files) {
  let saving = null;
  const listening = new AbortController();
  function saveOpen() {
    clearTimeout(saving);
    saving = null;
    saveOpenFiles(store, files);
  }
  const writing = () => [...files.values()].some((file) => file.open);
  whileWriting(writing);
  for (const event of ['beforeunload', 'pagehide']) {
    window.addEventListener(event, () => { if (writing()) saveOpen(); }, { signal: listening.signal });
  }
  return {
    wrote() {
      if (!saving) saving = setTimeout(saveOpen, SAVE_OPEN_EVERY);
    },
    dispose() {
      clearTimeout(saving);
      saving = null;
      listening.abort();
    },
  };
}

// A file another page was writing when it was last seen: once that page is gone (its lock free), the file
// is kept as interrupted with what it saved, unless it was closed meanwhile; then kept() is called. waiting:
// the paths already waited for.
export function keepWhenGone(store, record, waiting, kept) {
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
