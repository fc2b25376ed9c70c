// What is kept only in this page's memory (storage refused, or failed since) and not yet downloaded: leaving
// the page asks first, as it does while a springbox run writes its file.

// Keys: 'shots', 'answers', or a results file's path.
export const unsaved = new Set();
let writing = () => false;

// Whether the page's storage keeps what it is given: there is one, and no write to it has failed.
export const storing = (store) => store && !store.broken;

// writes() says whether a run is writing a file now.
export function whileWriting(writes) {
  writing = writes;
}

// Leaving the page asks first while anything is unsaved or being written; signal removes the listener.
export function askBeforeLeaving(signal) {
  window.addEventListener('beforeunload', (event) => {
    if (unsaved.size === 0 && !writing()) return;
    event.preventDefault();
    event.returnValue = '';
  }, { signal });
}
