// The page's tabs, one per experiment: a tab's panel shown, and its program started the first time.

const $ = (id) => document.getElementById(id);

// Shows a tab's panel, starting its program the first time. The focus goes to its terminal, or stays on the
// tab when the tab was chosen with the arrow keys.
function selectTab(tabs, name, focusTab = false) {
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    const selected = tab.dataset.tab === name;
    tab.setAttribute('aria-selected', String(selected));
    tab.tabIndex = selected ? 0 : -1;
    $(`${tab.dataset.tab}-panel`).hidden = !selected;
    if (selected && focusTab) tab.focus();
  }
  const lab = tabs[name];
  lab.terminal.fit();
  if (!lab.started) {
    lab.started = true;
    lab.terminal.start();
  }
  if (!focusTab) lab.terminal.focus();
}

// The tabs' keys: Left and Right go to the neighbouring tab (round the ends), Home and End to the first
// and last.
function tabKeys(tabs, event) {
  const order = [...document.querySelectorAll('[role="tab"]')];
  const at = order.indexOf(event.target);
  const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: order.length - 1 }[event.key];
  if (at < 0 || to === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  selectTab(tabs, order[(to + order.length) % order.length].dataset.tab, true);
}

// The tabs chosen by click and by key, and the first one shown (tabs: name -> the tab's parts, with its
// terminal).
export function setUpTabs(tabs, first) {
  for (const tab of document.querySelectorAll('[role="tab"]')) {
    tab.addEventListener('click', () => selectTab(tabs, tab.dataset.tab));
  }
  document.querySelector('[role="tablist"]').addEventListener('keydown', (event) => tabKeys(tabs, event));
  selectTab(tabs, first);
}
