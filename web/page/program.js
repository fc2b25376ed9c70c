// A tab's program around its terminal: the program's code as the terminal starts it, and the tab's controls
// for its run (the status line, "Start again", the Ctrl-D and Ctrl-C buttons).

import { fromBase64 } from '../core/base64.js';

const $ = (id) => document.getElementById(id);

// A program's code, carried in the page itself: the worker's script (messages.js, the program's Emscripten
// glue and worker.js) as a Blob URL, and its WebAssembly, decoded from base64 when the program first starts;
// with the arguments that give a student's file its student's apparatus (none in the lab file). Returns
// code() for the terminal, and release(), which revokes the Blob URL at the page's end.
export function programCode(name, args) {
  let loaded = null;
  return {
    code() {
      if (loaded) return loaded;
      const script = [$('worker-messages').textContent, $(`${name}-glue`).textContent, $('worker-main').textContent];
      const workerUrl = URL.createObjectURL(new Blob(script, { type: 'text/javascript' }));
      loaded = { workerUrl, wasm: fromBase64($(`${name}-wasm`).textContent).buffer, args };
      return loaded;
    },
    release() {
      if (loaded) URL.revokeObjectURL(loaded.workerUrl);
    },
  };
}

// The tab's status line, its "Start again" button, and buttons for Ctrl-D and Ctrl-C (which on-screen
// keyboards lack) while the program runs. Returns ended(text), which says how the program ended.
export function makeLifecycle(name, terminal) {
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
