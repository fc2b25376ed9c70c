// The other tabs and windows that have this lab file open, told of this page's changes to the storage (a
// BroadcastChannel of the storage's name): each reads the storage again and shows what the others added or
// removed. The page says while another has the file open.

import { PAGE } from './this_page.js';

const NOTE = 'This lab file is open in another tab or window too. Shots and results files from each are '
  + 'kept and shown in both; a run goes on in the tab it was started in.';

// Shows the note while others (their names) is not empty.
function showOthers(others) {
  const note = document.getElementById('other-tabs');
  const open = others.size > 0;
  if (open === Boolean(note.firstChild)) return;
  if (!open) {
    note.replaceChildren();
    return;
  }
  const p = document.createElement('p');
  p.className = 'note';
  p.textContent = NOTE;
  note.replaceChildren(p);
}

// changed: { kind: read() } for the kinds of change that the others tell of ('shots', 'files', 'answers'),
// filled in by the caller. Returns tell(kind), which tells the others of a change, and close(), which closes
// the channel at the page's end (after which tell() does nothing).
export function setUpOtherTabs(name, changed) {
  if (typeof BroadcastChannel !== 'function') return { tell: () => {}, close: () => {} };
  const channel = new BroadcastChannel(name);
  const listening = new AbortController();
  const others = new Set();
  let closed = false;
  const tell = (kind) => { if (!closed) channel.postMessage({ kind, from: PAGE }); };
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
    showOthers(others);
  };
  tell('hello');
  const { signal } = listening;
  window.addEventListener('pagehide', () => tell('bye'), { signal });
  window.addEventListener('pageshow', (event) => { if (event.persisted) tell('hello'); }, { signal });
  const close = () => {
    closed = true;
    listening.abort();
    channel.close();
  };
  return { tell, close };
}
