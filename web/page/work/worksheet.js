// The worksheet: printing gives both experiments' briefs open, with room for answers and the name filled
// in (the print styles); the briefs close again afterwards as they were.

const $ = (id) => document.getElementById(id);

// signal removes the window's listeners.
export function setUpWorksheet(signal) {
  let wasOpen = null;
  window.addEventListener('beforeprint', () => {
    const abouts = [...document.querySelectorAll('details.about')];
    wasOpen = abouts.map((d) => d.open);
    for (const d of abouts) d.open = true;
    $('worksheet-name').textContent = $('your-name').value;
  }, { signal });
  window.addEventListener('afterprint', () => {
    if (!wasOpen) return;
    document.querySelectorAll('details.about').forEach((d, i) => { d.open = wasOpen[i]; });
    wasOpen = null;
  }, { signal });
  $('print-worksheet').addEventListener('click', () => {
    $('work-status').textContent = 'Opening the print dialog for the worksheet.';
    // The status is set before the dialog, which holds the page until it closes.
    setTimeout(() => window.print(), 0);
  });
}
