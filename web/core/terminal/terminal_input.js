// The keys and text a program's terminal takes: which keys xterm.js is given, and the text that reaches the
// program from the terminal's text box (on-screen keyboards, input methods, dictation, drops).

/**
 * What these functions use of an xterm.js terminal, once it is open (its text box and element exist).
 * @typedef {object} InputTerminal
 * @property {HTMLTextAreaElement} textarea
 * @property {HTMLElement} element
 * @property {() => boolean} hasSelection
 * @property {(data: string, wasUserInput?: boolean) => void} input
 * @property {(listener: (key: { key: string, domEvent: KeyboardEvent }) => void) => unknown} onKey
 * @property {(listener: (data: string) => void) => unknown} onData
 */

// Text entered into the terminal's text box, as typed (a paste, which xterm.js takes from its own event, and a
// composition's steps are not among them).
const INSERTED_TEXT = new Set(['insertText', 'insertReplacementText', 'insertFromDrop',
  'insertFromYank', 'insertFromDictation', 'insertLineBreak', 'insertParagraph', 'deleteContentBackward']);

// Whether xterm.js is given a key event (its custom key event handler). Keys it is not given: a key that
// gives a character, which the browser puts into the text box, and keys of an on-screen keyboard (key code
// 229) or of a composition, whose text is taken from the text box (listenForInput()); Tab and Shift+Tab, left
// to the browser, which moves the focus out of the terminal (a tab typed into the terminal comes only from a
// paste). Ctrl-C with text selected copies it rather than ending the program; Ctrl-V is left to the browser,
// whose paste xterm.js then hands over as typed text.
/**
 * @param {KeyboardEvent} event
 * @param {Pick<InputTerminal, 'hasSelection'>} term
 * @returns {boolean}
 */
export function keyForXterm(event, term) {
  if (event.keyCode === 229 || event.isComposing) return false;
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  if (plain && (event.key === 'Tab' || Array.from(event.key).length === 1)) return false;
  if (event.type !== 'keydown' || !event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return true;
  const key = event.key.toLowerCase();
  return !((key === 'c' && term.hasSelection()) || key === 'v');
}

// Keys, pastes and text from on-screen keyboards, input methods and dictation, each reaching typed(data)
// once, each by one path:
// - text put into the terminal's text box is taken from its `input` event: a key that gives a character
//   (without Ctrl, Alt or Meta), which xterm.js is not given (keyForXterm()), an on-screen keyboard's key
//   (key code 229), dictation, a drop;
// - a composition (an input method, a dead key) is taken whole when it ends, from its `compositionend`;
// - the other keys (Enter, Backspace, Ctrl-D, arrows) and pastes are turned into input by xterm.js; the
//   browser's own action for such a key is cancelled, so that it does not also change the text box.
// Whatever was taken is cleared from the text box at once (unless a composition is under way), so that the
// text box stays empty: xterm.js's own reading of it after a composition finds nothing to send again, and
// a screen reader finds nothing in it to read back.
/**
 * @param {InputTerminal} term
 * @param {(data: string) => void} typed
 * @returns {void}
 */
export function listenForInput(term, typed) {
  const area = term.textarea;
  let composing = false;
  /** @param {string | null} text */
  const take = (text) => {
    if (text) term.input(text, true);
    if (!composing) area.value = '';
  };
  term.onKey(({ domEvent }) => domEvent.preventDefault());
  term.onData(typed);
  area.addEventListener('compositionstart', () => { composing = true; });
  area.addEventListener('compositionend', (event) => {
    composing = false;
    take(event.data);
  });
  // The text box's input events are taken here, on their way down to it, and go no further: xterm.js would
  // otherwise take text inserted without a key (dictation) itself as well (outside its screen-reader mode).
  term.element.addEventListener('input', (/** @type {InputEvent} */ event) => {
    if (event.target !== area) return;
    event.stopPropagation();
    if (composing || event.isComposing) return;
    /** @type {string | null} */
    let text = '';
    if (INSERTED_TEXT.has(event.inputType)) {
      text = event.data;
      if (text == null && event.dataTransfer) text = event.dataTransfer.getData('text/plain');
      if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') text = '\r';
      if (event.inputType === 'deleteContentBackward') text = '\x7f';
    }
    take(text);
  }, true);
}
