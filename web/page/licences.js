// The third-party notices, shown from the page's own copy.

export function setUpLicences() {
  document.getElementById('licences-link').addEventListener('click', (event) => {
    event.preventDefault();
    const shown = document.getElementById('licences');
    if (!shown.firstChild) shown.textContent = document.getElementById('third-party-notices').textContent;
    shown.hidden = !shown.hidden;
    if (!shown.hidden) shown.scrollIntoView();
  });
}
