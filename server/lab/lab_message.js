// The messages of a program's worker (web/worker/messages.js, a classic script that the workers and the page
// share), read here as the server's own constants, so that the names are written once.

import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

const source = readFileSync(new URL('../../web/worker/messages.js', import.meta.url), 'utf8');

/** @type {Record<string, string>} */
export const LAB_MESSAGE = Object.freeze(runInNewContext(`${source}\nLAB_MESSAGE;`, {}));
