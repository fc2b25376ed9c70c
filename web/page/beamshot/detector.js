// beamshot's detector screen, 40 cm x 40 cm, drawn to scale on a canvas with every shot of the session, and
// the shots as a table; a cursor moved over it by keys says what is at each stop.

import { describeShots } from '../../core/shots.js';
import { DETECTOR_HALF, moveCursor, describeStop, stopPitch, cursorAtShot } from '../../core/sound/sonify.js';
import { stopTone } from '../sound/sound.js';

// The shots as rows of a table (the detector's text alternative), oldest first; the newest says so.
export function fillShotsTable(tbody, shots) {
  tbody.replaceChildren(...shots.map((s, i) => {
    const tr = document.createElement('tr');
    const cells = [String(i + 1) + (i === shots.length - 1 ? ' (newest)' : ''), s.voltage, s.aimX, s.aimY];
    if (s.hitX === '') cells.push('not detected');
    else cells.push(s.hitX, s.hitY);
    cells.forEach((text, j) => {
      const td = document.createElement(j === 0 ? 'th' : 'td');
      if (j === 0) td.scope = 'row';
      td.textContent = text;
      if (text === 'not detected') td.colSpan = 2;
      tr.append(td);
    });
    return tr;
  }));
}

const HALF_CM = DETECTOR_HALF; // the detector spans -20 to 20 cm in x and y
const SCALE = 11;         // pixels per cm
const MARGIN = 36;        // room for the scale around the square
const SIZE = 2 * HALF_CM * SCALE + 2 * MARGIN;

export class DetectorView {
  constructor(canvas, tip, log) {
    this.canvas = canvas;
    this.tip = tip;
    this.log = log;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = SIZE * ratio;
    canvas.height = SIZE * ratio;
    // Drawn at full size, shown narrower where the screen is narrower.
    canvas.style.width = '100%';
    canvas.style.maxWidth = SIZE + 'px';
    canvas.style.height = 'auto';
    this.ctx = canvas.getContext('2d');
    this.ctx.scale(ratio, ratio);
    // The view's listeners (the document's among them), removed by dispose().
    this.listening = new AbortController();
    const { signal } = this.listening;
    canvas.addEventListener('mousemove', (e) => this.hover(e), { signal });
    // The voltage shown stays while the pointer moves onto it, and Escape hides it.
    canvas.addEventListener('mouseleave', (e) => { if (e.relatedTarget !== tip) tip.hidden = true; }, { signal });
    tip.addEventListener('mouseleave', (e) => { if (e.relatedTarget !== canvas) tip.hidden = true; }, { signal });
    document.addEventListener('keydown', (e) => { if (e.key === 'Escape') tip.hidden = true; }, { signal });
    this.draw();
  }

  dispose() {
    this.listening.abort();
  }

  // Page pixels of a point given in cm (y upward).
  static px(xCm, yCm) {
    return [MARGIN + (xCm + HALF_CM) * SCALE, MARGIN + (HALF_CM - yCm) * SCALE];
  }

  draw() {
    const c = this.ctx;
    c.clearRect(0, 0, SIZE, SIZE);
    c.fillStyle = '#ffffff';
    c.fillRect(0, 0, SIZE, SIZE);
    const [x0, y0] = DetectorView.px(-HALF_CM, HALF_CM);
    const side = 2 * HALF_CM * SCALE;
    c.fillStyle = '#f3f6fa';
    c.fillRect(x0, y0, side, side);
    c.font = '11px sans-serif';
    c.fillStyle = '#444';
    c.lineWidth = 1;
    for (let v = -HALF_CM; v <= HALF_CM; v += 5) {
      const [gx, gy] = DetectorView.px(v, v);
      c.strokeStyle = v === 0 ? '#b0b8c4' : '#dde3ea';
      c.beginPath(); c.moveTo(gx, y0); c.lineTo(gx, y0 + side); c.stroke();
      c.beginPath(); c.moveTo(x0, gy); c.lineTo(x0 + side, gy); c.stroke();
      c.textAlign = 'center'; c.textBaseline = 'top';
      c.fillText(String(v), gx, y0 + side + 4);
      c.textAlign = 'right'; c.textBaseline = 'middle';
      c.fillText(String(v), x0 - 4, gy);
    }
    c.strokeStyle = '#333';
    c.strokeRect(x0, y0, side, side);
    c.textAlign = 'center'; c.textBaseline = 'top';
    c.fillText('x (cm)', x0 + side / 2, y0 + side + 18);
    c.save();
    c.translate(10, y0 + side / 2);
    c.rotate(-Math.PI / 2);
    c.textBaseline = 'middle';
    c.fillText('y (cm)', 0, 0);
    c.restore();

    const shots = this.log.shots;
    shots.forEach((s, i) => this.drawShot(s, i === shots.length - 1));
    if (this.cursor) this.drawCursor(this.cursor);
    this.canvas.setAttribute('aria-label', describeShots(shots));
  }

  // The explorer's cursor: its step (a square of 1 cm) outlined and a cross reaching 2 cm out, in a colour
  // of its own over a white edge, so that it shows over shots and grid alike; drawn still, never animated.
  drawCursor({ x, y }) {
    const c = this.ctx;
    const [cx, cy] = DetectorView.px(x, y);
    const half = SCALE / 2;
    const arm = 2 * SCALE;
    const path = () => {
      c.beginPath();
      c.rect(cx - half, cy - half, SCALE, SCALE);
      c.moveTo(cx - arm, cy); c.lineTo(cx - half, cy);
      c.moveTo(cx + half, cy); c.lineTo(cx + arm, cy);
      c.moveTo(cx, cy - arm); c.lineTo(cx, cy - half);
      c.moveTo(cx, cy + half); c.lineTo(cx, cy + arm);
    };
    c.save();
    c.strokeStyle = '#ffffff';
    c.lineWidth = 5;
    path(); c.stroke();
    c.strokeStyle = '#6a1b9a';
    c.lineWidth = 2.5;
    path(); c.stroke();
    c.restore();
  }

  drawShot(shot, newest) {
    const c = this.ctx;
    const colour = newest ? '#d1340f' : '#1f5fa8';
    c.strokeStyle = colour;
    c.fillStyle = colour;
    c.lineWidth = newest ? 2 : 1.2;
    const [ax, ay] = DetectorView.px(Number(shot.aimX), Number(shot.aimY));
    const r = newest ? 5 : 4;
    if (newest) {
      // The newest shot is also ringed, so that it stands out without its colour.
      const [rx, ry] = shot.hitX === '' ? [ax, ay] : DetectorView.px(Number(shot.hitX), Number(shot.hitY));
      c.save();
      c.lineWidth = 1.5;
      c.setLineDash([3, 2]);
      c.beginPath(); c.arc(rx, ry, 10, 0, 2 * Math.PI); c.stroke();
      c.restore();
    }
    if (shot.hitX === '') {
      // Not detected: the aim point crossed out.
      c.beginPath();
      c.moveTo(ax - r, ay - r); c.lineTo(ax + r, ay + r);
      c.moveTo(ax - r, ay + r); c.lineTo(ax + r, ay - r);
      c.stroke();
      return;
    }
    const [hx, hy] = DetectorView.px(Number(shot.hitX), Number(shot.hitY));
    c.beginPath(); c.moveTo(ax, ay); c.lineTo(hx, hy); c.stroke();
    c.beginPath(); c.arc(ax, ay, r, 0, 2 * Math.PI); c.stroke();
    c.beginPath(); c.arc(hx, hy, r - 1, 0, 2 * Math.PI); c.fill();
  }

  // The voltage of the shot nearest the pointer (its aim or its hit), within a few pixels.
  hover(event) {
    const rect = this.canvas.getBoundingClientRect();
    const mx = ((event.clientX - rect.left) * SIZE) / rect.width;
    const my = ((event.clientY - rect.top) * SIZE) / rect.height;
    let best = null;
    let bestDistance = 8;
    this.log.shots.forEach((s) => {
      const points = [[s.aimX, s.aimY]];
      if (s.hitX !== '') points.push([s.hitX, s.hitY]);
      for (const [x, y] of points) {
        const [px, py] = DetectorView.px(Number(x), Number(y));
        const d = Math.hypot(px - mx, py - my);
        if (d <= bestDistance) { best = s; bestDistance = d; }
      }
    });
    if (!best) { this.tip.hidden = true; return; }
    this.tip.textContent = `${best.voltage} V`;
    this.tip.style.left = `${event.clientX - rect.left + 12}px`;
    this.tip.style.top = `${event.clientY - rect.top + 12}px`;
    this.tip.hidden = false;
  }
}

// The detector explored by keys: a cursor over it, moved by the arrow keys on the "Explore the detector by
// keys" button (1 cm, with Shift 5 cm) or by the arrow buttons beside it (for touch screens), taken to the
// newest shot (N, or its button) or to shot N (the number box and "Go to shot"). Each stop is said in a
// polite live region shown under the controls, with a tone whose pitch follows the deflection of the shot
// nearest the cursor.
//
// The keys are taken on a labelled button that keeps the focus, rather than on the canvas or a region with
// role="application": the canvas stays a picture with its text alternative, and a button is read with its
// name and description by Orca and NVDA alike, in browse mode as in focus mode (in browse mode a screen
// reader's own arrow keys come first: its focus mode, or the arrow buttons, move the cursor). The stops go
// to a live region, which every screen reader reads out, rather than into the button's name or
// description, which some say again in full at each change.
export function exploreDetector(view, log) {
  const $ = (id) => document.getElementById(id);
  const said = $('detector-said');
  const say = (text, pitch) => {
    said.textContent = text;
    stopTone(pitch);
  };
  const stopAt = (cursor, head = '') => {
    view.cursor = cursor;
    view.draw();
    say(head + describeStop(log.shots, cursor), stopPitch(log.shots, cursor));
  };
  const toShot = (n) => {
    const shots = log.shots;
    if (shots.length === 0) { say('No shots yet.', null); return; }
    if (!(n >= 1 && n <= shots.length && Number.isInteger(n))) {
      say(`There is no shot ${$('detector-shot').value.trim() || 'given'}: the shots are numbered 1 to ${shots.length}.`, null);
      return;
    }
    stopAt(cursorAtShot(shots[n - 1]), n === shots.length ? 'Newest shot. ' : '');
  };
  const move = (key, shift) => {
    const from = view.cursor || { x: 0, y: 0 };
    const to = view.cursor ? moveCursor(from, key, shift) : from;
    if (!to) return false;
    const edge = view.cursor && to.x === from.x && to.y === from.y ? 'Edge of the detector. ' : '';
    stopAt(to, edge);
    return true;
  };
  $('detector-explore').addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'n' || event.key === 'N') {
      event.preventDefault();
      toShot(log.shots.length);
    } else if (move(event.key, event.shiftKey)) {
      event.preventDefault();
    }
  });
  // The button itself says where the cursor is (and puts it at the centre the first time).
  $('detector-explore').addEventListener('click', () => stopAt(view.cursor || { x: 0, y: 0 }));
  for (const button of document.querySelectorAll('[data-move]')) {
    button.addEventListener('click', () => move(button.dataset.move, false));
  }
  $('detector-newest').addEventListener('click', () => toShot(log.shots.length));
  $('detector-go').addEventListener('click', () => toShot(Number($('detector-shot').value)));
  $('detector-shot').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') toShot(Number($('detector-shot').value));
  });
}
