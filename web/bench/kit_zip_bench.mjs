// Speed of saving a class kit as one zip (a benchmark, not a test): the lab file as handed out, opened from
// disk in headless Chromium or Firefox, makes a kit for N names, and "Save all as one zip" is pressed. Reports
// the time from the press until the page says the zip is saved, the zip's size, and the longest the page was
// unresponsive meanwhile (the largest gap between the runs of a 5 ms timer).
//
//   node web/bench/kit_zip_bench.mjs --build DIR [--students N] [--runs R] [--engine chromium|firefox]
//
// DIR is the web edition's build folder (its bench-experiments.html). CTest runs it once for three students.
import { parseArgs } from 'node:util';
import { join, resolve } from 'node:path';

import { ENGINES, PATIENCE, launch, makeKit, newPage } from '../tests/lab.mjs';

const { values: options } = parseArgs({
  options: {
    build: { type: 'string' },
    students: { type: 'string', default: '30' },
    runs: { type: 'string', default: '3' },
    engine: { type: 'string', default: 'chromium' },
  },
});
if (!options.build || !ENGINES.includes(options.engine)) {
  console.error(`usage: node kit_zip_bench.mjs --build DIR [--students N] [--runs R] [--engine ${ENGINES.join('|')}]`);
  process.exit(2);
}

const count = Number(options.students);
const roster = Array.from({ length: count }, (_, i) => `Student ${i + 1}`).join('\n');

// In the page: presses the button and resolves, once the status says the zip is saved, to the time taken, the
// zip's size (the Blob handed to the download) and the longest gap of a 5 ms timer.
function packOnce(patience) {
  return new Promise((resolve, reject) => {
    const status = document.getElementById('kit-status');
    let size = 0;
    const objectUrl = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      size = blob.size;
      return objectUrl.call(URL, blob);
    };
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 5);
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!status.textContent.startsWith('class-kit.zip saved')) return;
      const ms = performance.now() - start;
      longest = Math.max(longest, performance.now() - last);
      finish();
      resolve({ ms, size, longest });
    });
    const giveUp = setTimeout(() => { finish(); reject(new Error(`no zip after ${patience} ms: ${status.textContent}`)); }, patience);
    function finish() {
      clearInterval(timer);
      clearTimeout(giveUp);
      observer.disconnect();
      URL.createObjectURL = objectUrl;
    }
    observer.observe(status, { childList: true, characterData: true, subtree: true });
    document.getElementById('kit-zip').click();
  });
}

const browser = await launch(options.engine);
try {
  const page = await newPage(browser);
  await page.goto(`file://${resolve(join(options.build, 'bench-experiments.html'))}`);
  await makeKit(page, roster, 'benchmark class key, thirty names');
  const runs = [];
  for (let i = 0; i < Number(options.runs); i++) runs.push(await page.evaluate(packOnce, PATIENCE));
  if (page.errors.length) throw new Error(`errors in the page: ${page.errors.join('; ')}`);
  const ms = runs.map((r) => r.ms).sort((a, b) => a - b);
  const longest = Math.max(...runs.map((r) => r.longest));
  console.log(`${options.engine}: a kit of ${count} as one zip, ${(runs[0].size / 1e6).toFixed(2)} MB: `
    + `${ms.map((t) => t.toFixed(0)).join(', ')} ms (median ${ms[Math.floor(ms.length / 2)].toFixed(0)} ms); `
    + `the page at most ${longest.toFixed(0)} ms without answering`);
} finally {
  await browser.close();
}
