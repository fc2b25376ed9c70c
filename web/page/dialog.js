// The page's own question before something is removed (a modal dialog).

const $ = (id) => document.getElementById(id);

// Asks before something is removed, in the page's own dialog (modal: the rest of the page waits; Escape or
// "Cancel" keeps everything). Resolves to true when the user confirms. The focus returns to where it was.
export function ask(question, action) {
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
