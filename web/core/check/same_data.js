// Copied data between two students' zips: shots or springbox results rows that mostly agree, so that an added
// line, an added shot or a changed value does not hide a copy.

import { parseResults } from '../results.js';
import { AIMING_ERROR } from './shots_check.js';

/** @typedef {import('../archive.js').Archive} Archive */
/** @typedef {import('../shots.js').Shot} Shot */

/**
 * Items of data as a multiset (an item's key: how many times it is there) and their number.
 * @typedef {{ counts: Map<string, number>, size: number }} Items
 */

/**
 * Items of a zip's data: its shots', and each results file's.
 * @typedef {{ shots: Items, files: Items[] }} Data
 */

/**
 * A zip's data as the comparison takes it: the items that tell one apparatus from another (bent hits, rows
 * from the first acceleration on), and all of them.
 * @typedef {{ telling: Data, all: Data }} DataItems
 */

// Two sets of items are copies when at least COPY_SHARE of the smaller set agree, and at least COPY_LEAST
// items of those that tell apparatus apart: students at apparatus of their own rarely agree in more than a
// few. Where one zip was saved from the other student's lab file, any item counts and one is enough.
export const COPY_SHARE = 0.8;
export const COPY_LEAST = 5;

// A hit counts only where the apparatus bent the electron's path: farther from the aim than five aiming
// errors in x or in y (the aiming error alone takes a hit so far in about one shot of a million). Nearer,
// any apparatus sends the electron to the aim, and two students' hits there agree by chance.
const BENT_CM = 5 * AIMING_ERROR * 100;

/** @type {(keys: string[]) => Items} */
function itemsOf(keys) {
  /** @type {Map<string, number>} */
  const counts = new Map();
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  return { counts, size: keys.length };
}

// A number as typed, written as a number ("6.0" and "6" alike), or as it was when it is none.
/** @type {(text: string) => string} */
const asNumber = (text) => (text.trim() !== '' && Number.isFinite(Number(text)) ? String(Number(text)) : text);

// A shot as an item: its voltage and aim as numbers, its hit to one decimal in cm (as beamshot prints it) or
// its miss, and whether it tells apparatus apart: a hit the apparatus bent.
/** @type {(shot: Shot) => { key: string, telling: boolean }} */
function shotItem(shot) {
  const texts = [shot.voltage, shot.aimX, shot.aimY, shot.hitX, shot.hitY].map((field) => String(field ?? ''));
  const [, aimX, aimY, hitX, hitY] = texts.map((text) => (text.trim() === '' ? NaN : Number(text)));
  const hit = Number.isFinite(hitX) && Number.isFinite(hitY);
  const where = hit ? `${Math.round(hitX * 10)}|${Math.round(hitY * 10)}` : `${texts[3]}|${texts[4]}`;
  const key = `${texts.slice(0, 3).map(asNumber).join('|')}|${where}`;
  return { key, telling: hit && (Math.abs(hitX - aimX) > BENT_CM || Math.abs(hitY - aimY) > BENT_CM) };
}

// A results file's rows as items (time, force and acceleration to two decimals, as springbox writes them),
// all and those from the first commanded acceleration on: the rows at rest before it show the rig's weight
// alone, which two students' rigs may share.
/** @type {(text: string) => { telling: Items, all: Items }} */
function resultsItems(text) {
  const { rows } = parseResults(text);
  const keys = rows.map((row) => row.map((value) => Math.round(value * 100)).join('|'));
  const first = rows.findIndex((row) => row[2] !== 0);
  return { telling: itemsOf(first < 0 ? [] : keys.slice(first)), all: itemsOf(keys) };
}

// A zip's data as the comparison takes it.
/**
 * @param {Archive} zip
 * @returns {DataItems}
 */
export function dataItems(zip) {
  const shots = zip.shots.map(shotItem);
  const files = zip.files.map((file) => resultsItems(new TextDecoder().decode(file.bytes)));
  return {
    telling: { shots: itemsOf(shots.filter((s) => s.telling).map((s) => s.key)), files: files.map((f) => f.telling) },
    all: { shots: itemsOf(shots.map((s) => s.key)), files: files.map((f) => f.all) },
  };
}

// Whether two sets of items are copies: how many agree (each item of one matched once at most in the other)
// against the least number and COPY_SHARE of the smaller set.
/**
 * @param {Items} a
 * @param {Items} b
 * @param {number} least
 * @returns {boolean}
 */
function copied(a, b, least) {
  const [small, large] = a.counts.size <= b.counts.size ? [a, b] : [b, a];
  let agree = 0;
  for (const [key, n] of small.counts) agree += Math.min(n, large.counts.get(key) ?? 0);
  return agree >= least && agree >= COPY_SHARE * Math.min(a.size, b.size);
}

// Whether two zips share data: most of their shots, or most rows of a results file of each. linked: one of
// the zips was saved from the other student's lab file, so that agreement needs no guard against chance.
/**
 * @param {DataItems} a
 * @param {DataItems} b
 * @param {boolean} [linked]
 * @returns {boolean}
 */
export function sameData(a, b, linked = false) {
  const [x, y, least] = linked ? [a.all, b.all, 1] : [a.telling, b.telling, COPY_LEAST];
  return copied(x.shots, y.shots, least) || x.files.some((file) => y.files.some((other) => copied(file, other, least)));
}
