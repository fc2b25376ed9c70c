// The class check's WebAssembly as the web build makes it, for the unit tests: the shot's solver (LANDING_MODULE,
// set by CTest, or the usual build folders) and the replay of springbox's results files (REPLAY_MODULE, beside
// the solver, or the same folders). Each is null where it is not built, and the tests that need it are skipped
// with the reason (needsSolver, needsReplay, needsBoth as node:test options).
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { loadLanding } from '../commands/landing.mjs';
import { loadReplay } from '../commands/replay.mjs';

const here = (path) => new URL(path, import.meta.url).pathname;
const found = (...paths) => paths.find((path) => path && existsSync(path)) ?? null;

const landingModule = found(process.env.LANDING_MODULE, here('../../build-tests/web-edition/programs/landing.js'),
  here('../../build-web/programs/landing.js'));
const replayModule = found(process.env.REPLAY_MODULE, landingModule && join(dirname(landingModule), 'replay.js'),
  here('../../build-tests/web-edition/programs/replay.js'), here('../../build-web/programs/replay.js'));

export const landing = landingModule ? await loadLanding(landingModule) : null;
export const replay = replayModule ? await loadReplay(replayModule) : null;
export const needsSolver = landing ? {} : { skip: 'the shot solver (landing.js of the web build) is not built' };
export const needsReplay = replay ? {} : { skip: 'the replay (replay.js of the web build) is not built' };
export const needsBoth = landing && replay ? {} : { skip: 'the shot solver or the replay (landing.js, replay.js of the web build) is not built' };
