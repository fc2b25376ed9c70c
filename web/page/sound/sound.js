// The page's sounds through the Web Audio API: a results file played as tones with ticks and markers, the
// short tone of a stop, and the page's "Mute sounds" setting, remembered in this browser. Nothing sounds
// until a user asks: the audio context is made at the first request.

import { soundPlan } from '../../core/sound/sonify.js';

const MUTED_KEY = 'bench-experiments-sounds-muted';
const TONE_LEVEL = 0.18;
const TICK_LEVEL = 0.12;
const MARK_LEVEL = 0.2;

// Whether the page's sounds are muted (remembered where the browser lets the page keep it).
export function soundsMuted() {
  try {
    return localStorage.getItem(MUTED_KEY) === 'yes';
  } catch {
    return false;
  }
}

export function muteSounds(muted) {
  try {
    localStorage.setItem(MUTED_KEY, muted ? 'yes' : 'no');
  } catch {
    // Not kept: the setting lasts as long as the page.
  }
}

let shared = null;
// The page's audio context, made on first use (from a user's key or click, so that it may start).
export function audio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!shared && Context) shared = new Context();
  if (shared && shared.state === 'suspended') shared.resume();
  return shared;
}

// Closes the page's audio context, at the page's end.
export function closeAudio() {
  const ctx = shared;
  shared = null;
  if (ctx) Promise.resolve().then(() => ctx.close()).catch(() => {});
}

// A short sound of frequency hz at time at (s on the context's clock), of the wave and level given, with
// a soft start and end.
function blip(ctx, out, at, hz, length, level, type = 'sine', endHz = hz) {
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = type;
  osc.frequency.setValueAtTime(hz, at);
  if (endHz !== hz) osc.frequency.exponentialRampToValueAtTime(endHz, at + length);
  gain.gain.setValueAtTime(0, at);
  gain.gain.linearRampToValueAtTime(level, at + 0.005);
  gain.gain.setValueAtTime(level, at + length - 0.01);
  gain.gain.linearRampToValueAtTime(0, at + length);
  osc.connect(gain).connect(out);
  osc.start(at);
  osc.stop(at + length + 0.01);
  return osc;
}

// Schedules rows (from row from on, at speed factor) on ctx from its time start: the force as a steady
// tone changing pitch at each row, a soft high tick at each second, and a falling two-tone chirp where the
// acceleration changes (with tone: false, the tone is left out; with marks: false, ticks and chirps).
// Returns the nodes (to stop them) and the plan.
export function scheduleRows(ctx, out, rows, factor, from, start, { tone = true, marks = true } = {}) {
  const plan = soundPlan(rows, factor, from);
  const nodes = [];
  if (tone && plan.tones.length) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = 'sine';
    for (const t of plan.tones) osc.frequency.setValueAtTime(t.hz, start + t.at);
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(TONE_LEVEL, start + 0.01);
    gain.gain.setValueAtTime(TONE_LEVEL, start + plan.length - 0.02);
    gain.gain.linearRampToValueAtTime(0, start + plan.length);
    osc.connect(gain).connect(out);
    osc.start(start);
    osc.stop(start + plan.length + 0.01);
    nodes.push(osc);
  }
  if (marks) {
    for (const t of plan.ticks) nodes.push(blip(ctx, out, start + t.at, 2400, 0.02, TICK_LEVEL, 'triangle'));
    for (const c of plan.changes) nodes.push(blip(ctx, out, start + c.at, 1600, 0.09, MARK_LEVEL, 'square', 1000));
  }
  return { nodes, plan };
}

// A stop's tone: 150 ms at hz, unless muted.
export function stopTone(hz) {
  if (hz === null || soundsMuted()) return;
  const ctx = audio();
  if (ctx) blip(ctx, ctx.destination, ctx.currentTime + 0.01, hz, 0.15, TONE_LEVEL);
}

// Plays a results file's rows and pauses it; ended() is called when it plays to the end, with the row
// reached.
export class RowsPlayer {
  constructor(ended) {
    this.ended = ended;
    this.playing = null;
  }

  // Plays rows from row from at speed factor.
  play(rows, from, factor) {
    this.stop();
    const ctx = audio();
    if (!ctx || rows.length === 0) return false;
    const start = ctx.currentTime + 0.05;
    const { nodes, plan } = scheduleRows(ctx, ctx.destination, rows, factor, from, start);
    const timer = setTimeout(() => {
      this.playing = null;
      this.ended(rows.length - 1);
    }, (plan.length + 0.1) * 1000);
    this.playing = { ctx, nodes, plan, start, timer };
    return true;
  }

  // Stops playing; returns the row reached (null when nothing played).
  stop() {
    if (!this.playing) return null;
    const { ctx, nodes, plan, start, timer } = this.playing;
    clearTimeout(timer);
    for (const node of nodes) node.stop();
    this.playing = null;
    const now = ctx.currentTime - start;
    let reached = plan.tones.length ? plan.tones[0].row : null;
    for (const t of plan.tones) if (t.at <= now) reached = t.row;
    return reached;
  }
}
