// What a screen reader reads of a program's terminal besides its text box.

// The parts placed after element (the terminal's): the description of what the program waits for, the list
// of the output's lines and the live region of the announcements.
export function addReaderParts(program, element, textarea) {
  // What the program waits for, read with the terminal's name whenever the focus comes to it.
  const waitingFor = document.createElement('p');
  waitingFor.id = `${program}-waiting`;
  waitingFor.hidden = true;
  element.after(waitingFor);
  textarea.setAttribute('aria-describedby', waitingFor.id);
  // The output's complete lines as the terminal shows them, for reading in browse mode: each batch is
  // added as one paragraph (its lines kept apart by the line breaks) and never rewritten, so that a screen
  // reader gets one event for it; the line the program is writing joins the list once it ends.
  const lines = document.createElement('div');
  lines.id = `${program}-lines`;
  lines.className = 'visually-hidden terminal-lines';
  lines.setAttribute('role', 'region');
  lines.setAttribute('aria-label', `${program} output`);
  element.after(lines);
  // One paragraph per announcement, added whole, in a polite live region without a role or a name, which
  // screen readers would otherwise say before every announcement.
  const announcer = document.createElement('div');
  announcer.id = `${program}-said`;
  announcer.className = 'visually-hidden';
  announcer.setAttribute('aria-live', 'polite');
  lines.after(announcer);
  return { waitingFor, lines, announcer };
}
