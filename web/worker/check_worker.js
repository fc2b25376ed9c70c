// The class check's worker (bundled apart by bundle.mjs, after the solver's and the replay's Emscripten glue,
// into the page's check-worker block): it makes the kit again from the key and checks the class's zips, or
// checks one zip for "Bring back work", away from the page, so that the page stays responsive and the check
// goes on while its tab is hidden.
import { strToU8, zipSync } from 'fflate';

import { checkClass } from '../core/check/class_check.js';
import { feedbackSheets } from '../core/check/feedback.js';
import { wrongData } from '../core/check/findings.js';
import { kitCodeOfZips } from '../core/check/kit_code.js';
import { replayOf } from '../core/check/replay.js';
import { landingOf } from '../core/check/shots_check.js';
import { makeKit } from '../core/kit/kit.js';

/* global labLanding, labReplay */

// Nothing else runs in this worker: the check need not give way.
const goOn = () => Promise.resolve();

// The checkers from the WebAssembly that the page sends (its landing-wasm and replay-wasm blocks).
async function checkersOf({ landingWasm, replayWasm }) {
  return {
    landing: await landingOf(labLanding, { wasmBinary: landingWasm }),
    replay: await replayOf(labReplay, { wasmBinary: replayWasm }),
  };
}

// The check of a class: the kit made again (a kit of version 3 with the kit code given, else the one the
// zips state, told as { kitCode }), then every zip checked; progress as { progress: [done, all] }.
async function checkOfClass(data) {
  const { landing, replay } = await checkersOf(data);
  let code = data.code.trim();
  if (data.version === 3 && code === '') {
    code = kitCodeOfZips(data.handins);
    postMessage({ kitCode: code });
  }
  const kit = await makeKit(data.key, data.roster, { version: data.version, code });
  postMessage({ kitMade: true });
  return checkClass({
    kit, level: data.level, tolerances: data.tolerances, scheme: data.scheme, handins: data.handins, landing, replay, pause: goOn,
    onProgress: (done, all) => postMessage({ progress: [done, all] }),
  });
}

// The first sentence of what in a zip's data cannot have come from the apparatus, else null.
async function firstWrong(data) {
  const { landing, replay } = await checkersOf(data);
  const [first] = await wrongData(data.zip, data.apparatus, landing, replay, goOn);
  return first ?? null;
}

// The feedback sheets of a checked class, zipped: each roster student's sheet as <lab file name>, its results
// files beside the apparatus's own force, played by the replay.
async function feedbackZip(data) {
  const replay = await replayOf(labReplay, { wasmBinary: data.replayWasm });
  const sheets = feedbackSheets({ level: data.level, rows: data.rows }, data.tolerances, replay);
  return zipSync(Object.fromEntries(sheets.map(({ name, html }) => [name, strToU8(html)])), { level: 6 });
}

const JOBS = { class: checkOfClass, feedback: feedbackZip, zip: firstWrong };

// Messages: { job: 'class', landingWasm, replayWasm, key, roster, version, code, level, tolerances, scheme,
// handins }, { job: 'zip', landingWasm, replayWasm, zip, apparatus } or { job: 'feedback', replayWasm, level,
// rows, tolerances } (a checked class's rows: the zip of feedback sheets). Answers: { kitCode }, { kitMade } and
// { progress } while a class is checked, then { result } or { error, code }. One job a worker.
self.onmessage = async ({ data }) => {
  try {
    postMessage({ result: await (JOBS[data.job] ?? firstWrong)(data) });
  } catch (error) {
    postMessage({ error: error instanceof Error ? error.message : String(error), code: error?.code });
  }
};
