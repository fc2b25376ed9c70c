// Browser test of "Your answers", in headless Chromium or Firefox: a level-1 student's file, made in the lab
// file's "For teachers" and opened from disk, asks for the charge's x and y and the total mass only; a wrong
// answer is said under its field; answers outlive a reload, go into Download all's zip as answers.csv beside
// a manifest of level 1, and come back from it into the fields left empty. The kit's zip holds the level-1 file.
//
//   node answers_test.mjs --build DIR --case level_one [--engine chromium|firefox] [--shots DIR]
//
// DIR is the web edition's build folder (its test-only page, test-page/bench-experiments.html).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync } from 'fflate';
import {
  AXE_SOURCE, check, downloaded, downloadedBytes, equal, makeKit, openPage, parseOptions, runCase, testPage, VOLTAGE, waitForPrompt, waitUntil,
} from './lab.mjs';

const options = parseOptions();
const NAME = 'Ana Novak';
const BOM = '\uFEFF';

// The lab file alone in a folder, opened from disk; the case makes a level-1 student's file beside it.
function labFile() {
  const folder = mkdtempSync(join(tmpdir(), 'web-test-answers-'));
  writeFileSync(join(folder, 'bench-experiments.html'), readFileSync(join(testPage(options.build), 'bench-experiments.html')));
  return { url: `file://${folder}/bench-experiments.html`, root: folder, stop: () => rmSync(folder, { recursive: true, force: true }) };
}

// A level-1 kit of one student made in the lab file's "For teachers" (its Level chosen as a teacher would),
// the student's file saved beside the lab file; returns its address.
async function levelOneFile(browser, url, root) {
  const lab = await openPage(browser, url);
  await lab.select('#kit-level', '1');
  await makeKit(lab, `${NAME}\n`, 'Physics 7b, spring term');
  const status = await lab.$eval('#kit-status', (e) => e.textContent);
  check(/^Kit made for 1 name at level 1, kit code [0-9a-hjkmnp-tv-z]{4}(-[0-9a-hjkmnp-tv-z]{4}){3}: save the files and the answer key below \(the zip keeps the code in kit-code\.txt\); the check and a lost file made again need the class key, the roster and this code\.$/.test(status),
    `the kit maker's status: ${status}`);
  await lab.click('#kit-table tbody tr button');
  const file = join(root, 'Ana-Novak.html');
  const saved = await downloaded(lab, 'Ana-Novak.html');
  writeFileSync(file, saved);
  // The kit's zip holds the same file, its level included.
  await lab.click('#kit-zip');
  const zip = unzipSync(await downloadedBytes(lab, 'class-kit.zip'));
  equal(new TextDecoder().decode(zip['Ana-Novak.html']) === saved, true, 'the zip\'s file is the file saved from its row');
  await lab.close();
  return `file://${file}`;
}

// axe-core's WCAG 2.1 A and AA rules over both "Your answers" sections.
async function axe(page) {
  await page.evaluate(AXE_SOURCE);
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document.querySelectorAll('.your-answers'),
      { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'] });
    return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
  check(violations.length === 0, `axe in "Your answers":\n  ${violations.join('\n  ')}`);
}

// The answer fields as the page shows them: id, the label's text (its hidden unit words included), the unit shown.
const fields = (page) => page.$$eval('.your-answers', (sections) => sections.map((s) => [...s.querySelectorAll('.answer-row')]
  .map((row) => [row.querySelector('input').id, row.querySelector('label').textContent, row.querySelector('.unit').textContent])));

// Types into a field as a person would (the field emptied first), then leaves it with Tab.
async function answer(page, id, text) {
  await page.click(`#answer-${id}`);
  await page.$eval(`#answer-${id}`, (e) => e.select());
  await page.keyboard.press('Backspace');
  await page.type(`#answer-${id}`, text);
  await page.keyboard.press('Tab');
}

async function levelOne(browser, url, opened) {
  const page = await openPage(browser, await levelOneFile(browser, url, opened.root));
  // The answers are at the end of each brief: both opened, as by a click on their summaries.
  await page.click('#beamshot-about summary');
  await page.evaluate(() => { document.getElementById('springbox-about').open = true; });
  // Exactly the three quantities of level 1, each with its unit beside it and in words in its name.
  equal(JSON.stringify(await fields(page)), JSON.stringify([
    [['answer-charge_x_cm', 'x of the charge, in centimetres', 'cm'], ['answer-charge_y_cm', 'y of the charge, in centimetres', 'cm']],
    [['answer-total_mass_kg', 'Total mass (box and both masses), in kilograms', 'kg']],
  ]), 'the answer fields of level 1');
  equal(await page.$eval('#answer-charge_x_cm', (e) => `${e.type} ${e.inputMode}`), 'text decimal', 'the field\'s keyboard');
  // The briefs ask for the same: the level-3 task is hidden.
  const tasks = await page.$$eval('.about li[data-levels]', (lis) => lis.filter((li) => !li.hidden).map((li) => li.dataset.levels));
  equal(tasks.join(' | '), '1 2 | 1', 'the tasks shown at level 1');

  // A wrong answer: its error under the field, tied to it, once the field is left.
  await answer(page, 'charge_x_cm', '12 cm');
  await waitUntil(page, () => document.getElementById('answer-charge_x_cm').getAttribute('aria-invalid') === 'true',
    [], { what: 'the field marked wrong' });
  const error = await page.$eval('#answer-charge_x_cm', (e) => document.getElementById(e.getAttribute('aria-describedby')).textContent);
  equal(error, 'Type the number only: the unit is shown beside the field.', 'the error of "12 cm"');
  await axe(page);
  if (options.shots) {
    await page.evaluate(() => document.getElementById('beamshot-answers-heading').scrollIntoView({ block: 'center' }));
    await page.screenshot({ path: join(options.shots, 'answers-error-desktop.png') });
  }

  // Right answers: the error goes, each kept says so.
  await answer(page, 'charge_x_cm', '1,25');
  await waitUntil(page, () => !document.getElementById('answer-charge_x_cm').hasAttribute('aria-invalid'), [], { what: 'the error gone' });
  await waitUntil(page, (s) => document.querySelector('[data-experiment="beamshot"] .answer-status').textContent === s,
    ['Answer saved: x of the charge = 1,25 cm.'], { what: 'x saved' });
  // The uncertainty beside it, in the answer's unit: a negative one refused, then one kept.
  await answer(page, 'charge_x_cm-uncertainty', '-1');
  await waitUntil(page, () => document.getElementById('answer-charge_x_cm-uncertainty').getAttribute('aria-invalid') === 'true',
    [], { what: 'the uncertainty marked wrong' });
  equal(await page.$eval('#answer-charge_x_cm-uncertainty-error', (e) => e.textContent),
    'An uncertainty is a number of 0 or more, in the answer\'s unit (0.2) or as a percentage of the answer (5%).', 'the error of "-1"');
  await answer(page, 'charge_x_cm-uncertainty', '0,05');
  await waitUntil(page, (s) => document.querySelector('[data-experiment="beamshot"] .answer-status').textContent === s,
    ['Uncertainty saved: x of the charge ± 0,05 cm.'], { what: 'the uncertainty of x saved' });
  equal(await page.$eval('#answer-charge_x_cm-uncertainty', (e) => e.labels[0].textContent),
    '± uncertainty of x of the charge, in centimetres or as a percentage of the answer', 'the uncertainty field\'s name');
  await answer(page, 'charge_y_cm', '\u22123.5');
  await waitUntil(page, (s) => document.querySelector('[data-experiment="beamshot"] .answer-status').textContent === s,
    ['Answer saved: y of the charge = \u22123.5 cm.'], { what: 'y saved' });
  await page.click('[data-tab="springbox"]');
  await answer(page, 'total_mass_kg', '2.125');
  await waitUntil(page, (s) => document.querySelector('[data-experiment="springbox"] .answer-status').textContent === s,
    ['Answer saved: Total mass (box and both masses) = 2.125 kg.'], { what: 'the total mass saved' });
  equal(await page.$eval('#answer-charge_x_cm-error', (e) => e.textContent), '', 'no error left');

  // Kept across a reload.
  await page.reload();
  await page.waitForFunction(() => window.lab && window.lab.beamshot.terminal.running);
  await waitForPrompt(page, 'beamshot', VOLTAGE);
  await page.evaluate(() => { for (const d of document.querySelectorAll('details.about')) d.open = true; });
  const values = () => page.$$eval('.your-answers input', (inputs) => inputs.map((i) => i.value).join(' | '));
  await waitUntil(page, () => document.getElementById('answer-total_mass_kg').value !== '', [], { what: 'answers restored' });
  equal(await values(), '1,25 | 0,05 | \u22123.5 |  | 2.125 | ', 'the answers and uncertainties after a reload');
  if (options.shots) {
    await page.evaluate(() => document.getElementById('beamshot-answers-heading').scrollIntoView({ block: 'center' }));
    await page.screenshot({ path: join(options.shots, 'answers-desktop.png') });
    await page.setViewport({ width: 375, height: 800 });
    await page.evaluate(() => document.getElementById('beamshot-answers-heading').scrollIntoView({ block: 'center' }));
    await page.screenshot({ path: join(options.shots, 'answers-375.png') });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(wide <= 375, `the page is ${wide} px wide at 375 px`);
    await page.setViewport({ width: 1500, height: 1100 });
  }

  // Download all: answers.csv at the top of the zip, a number and the text typed for each field of the level.
  await page.click('#download-all');
  const zip = unzipSync(await downloadedBytes(page, 'Ana-Novak_bench-experiments.zip'));
  const text = (name) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(zip[name]);
  equal(text('answers.csv'), `${BOM}quantity,label,unit,answer,typed,uncertainty,uncertainty_typed\r\n`
    + 'charge_x_cm,x of the charge,cm,1.25,"1,25",0.05,"0,05"\r\n'
    + `charge_y_cm,y of the charge,cm,-3.5,\u22123.5,,\r\ntotal_mass_kg,Total mass (box and both masses),kg,2.125,2.125,,\r\n`, 'answers.csv');
  const manifest = JSON.parse(text('manifest.json'));
  equal(JSON.stringify([manifest.student, manifest.level, manifest.kit]), JSON.stringify([NAME, 1, 3]), 'the manifest\'s student, level and kit');
  check(/^[0-9a-hjkmnp-tv-z]{4}(-[0-9a-hjkmnp-tv-z]{4}){3}$/.test(manifest.kit_code), `the manifest's kit code: ${manifest.kit_code}`);
  equal(await page.$eval('#work-status', (e) => e.textContent),
    'Download all: Ana-Novak_bench-experiments.zip saved with 0 shots, 0 results files and 3 answers.', 'the status after Download all');

  // Brought back: into the field left empty; the one typed here stays.
  const zipPath = join(opened.root, 'work.zip');
  writeFileSync(zipPath, await downloadedBytes(page, 'Ana-Novak_bench-experiments.zip'));
  await page.click('[data-tab="beamshot"]');
  await answer(page, 'charge_x_cm', '');
  await answer(page, 'charge_y_cm', '-3.6');
  await (await page.$('#bring-back')).uploadFile(zipPath);
  await waitUntil(page, () => document.getElementById('work-status').textContent.startsWith('Brought back'), [], { what: 'the work brought back' });
  equal(await page.$eval('#work-status', (e) => e.textContent), 'Brought back 0 shots, 0 results files and 1 answer from work.zip.',
    'the status after bringing back');
  equal(await values(), '1,25 | 0,05 | -3.6 |  | 2.125 | ', 'the answers after bringing back');
  return page;
}

runCase(options, { level_one: levelOne }, { script: 'answers_test.mjs', modes: ['file'], defaultMode: 'file', serve: labFile });
