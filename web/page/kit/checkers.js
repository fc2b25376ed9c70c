// The check's worker seen from the page: the page's check-worker block run from a Blob URL (the solver's and
// the replay's glue and the check's code), given the solver's and the replay's WebAssembly from the page's
// landing-wasm and replay-wasm blocks. A worker for each job, ended when the job is done.

import { fromBase64 } from '../../core/kit/variant.js';

const wasm = (id) => fromBase64(document.getElementById(id).textContent);

// Runs a job in a worker of its own (check_worker.js says what a job is); onNews(data) for each message
// before the answer (progress). Resolves to the job's result, or rejects with its error (and the error's
// code). transfer: the buffers the job hands over.
export function checkInWorker(job, transfer = [], onNews = () => {}) {
  const url = URL.createObjectURL(new Blob([document.getElementById('check-worker').textContent], { type: 'text/javascript' }));
  const worker = new Worker(url);
  const stop = () => {
    worker.terminate();
    URL.revokeObjectURL(url);
  };
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if ('result' in data) {
        stop();
        resolve(data.result);
      } else if ('error' in data) {
        stop();
        reject(Object.assign(new Error(data.error), { code: data.code }));
      } else {
        onNews(data);
      }
    };
    worker.onerror = (event) => {
      stop();
      reject(new Error(event.message || 'the check stopped'));
    };
    try {
      worker.postMessage({ ...job, landingWasm: wasm('landing-wasm'), replayWasm: wasm('replay-wasm') }, transfer);
    } catch (error) {
      stop();
      reject(error);
    }
  });
}
