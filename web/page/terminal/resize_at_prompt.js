// A terminal resized while its program waits at a prompt, with the prompt's line written again in place.

// Resizes the terminal at a prompt, once everything written is on the screen: xterm.js's reflow can leave
// the cursor short of the prompt's end (a trailing blank, a line that ended exactly at the right edge), where
// the echo would overwrite the prompt. The line up to the cursor is written again in place after the resize,
// which leaves the cursor right after it.
// Calls done once the line is on the screen again.
export function resizeAtPrompt(term, cols, rows, done) {
  term.write('', () => {
    const before = term.buffer.active;
    const cursorRow = before.baseY + before.cursorY;
    let start = cursorRow;
    while (start > 0 && before.getLine(start).isWrapped) start--;
    let offset = (cursorRow - start) * term.cols + before.cursorX;
    let text = '';
    for (let i = start; i <= cursorRow; i++) text += before.getLine(i).translateToString(false);
    // A cursor waiting to wrap at the right edge stands on the last character written.
    const under = before.getLine(cursorRow).getCell(before.cursorX);
    if (before.cursorX === term.cols - 1 && under && under.getChars() !== '') offset++;
    term.resize(cols, rows);
    // Only lines of single-width characters, whose text maps one to one onto their cells.
    if (offset === 0 || text.length < offset || /[^\x20-\x7e]/.test(text.slice(0, offset))) {
      done();
      return;
    }
    const after = term.buffer.active;
    let row = after.baseY + after.cursorY;
    while (row > 0 && after.getLine(row).isWrapped) row--;
    if (row < after.baseY) {
      done();
      return;
    }
    term.write(`\x1b[${row - after.baseY + 1};1H${text.slice(0, offset)}`, done);
  });
}
