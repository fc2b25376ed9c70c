// The live view's table kept up to date: the class's rows read from the server every 5 seconds and shown
// as text (never as HTML), the times in the browser's own time zone.

const EVERY = 5000;
const table = document.getElementById('live');
const statusLine = document.getElementById('live-status');

/**
 * A table row of cells of text; the first a row header.
 * @param {string[]} texts
 */
function rowOf(texts) {
  const row = document.createElement('tr');
  texts.forEach((text, i) => {
    const cell = document.createElement(i === 0 ? 'th' : 'td');
    if (i === 0) cell.scope = 'row';
    cell.textContent = text;
    row.append(cell);
  });
  return row;
}

const timeText = (/** @type {string | null} */ iso) => (iso ? new Date(iso).toLocaleString() : 'never');

async function refresh() {
  try {
    const response = await fetch(table.dataset.source, { headers: { accept: 'application/json' }, redirect: 'error' });
    if (!response.ok) throw new Error(String(response.status));
    const { students } = await response.json();
    table.tBodies[0].replaceChildren(...students.map((s) => rowOf([
      s.name, s.signedIn ? 'yes' : 'no', timeText(s.lastActive), String(s.shots), String(s.runs), s.answered || 'none',
    ])));
    statusLine.textContent = `Read at ${new Date().toLocaleTimeString()}; read again every 5 seconds.`;
  } catch {
    statusLine.textContent = 'The server did not answer (signed out, or stopped): trying again in 5 seconds.';
  }
}

refresh();
setInterval(refresh, EVERY);
