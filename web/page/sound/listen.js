// The results file heard: "Play as sound" with its speed, the walk through the rows (a range control whose
// value is said as the row's time, force and acceleration, with the row's tone), and the page's "Mute
// sounds" boxes, which all show the one setting.

import { SPEEDS, describeRow, pitchOf, forceRange, stepRows } from '../../core/sound/sonify.js';
import { RowsPlayer, soundsMuted, muteSounds, stopTone } from './sound.js';

const $ = (id) => document.getElementById(id);

// The "Mute sounds" boxes: checking one checks them all, remembered; unchecked and muted alike call
// changed(muted).
export function setUpMute(changed) {
  const boxes = [...document.querySelectorAll('input[data-mute]')];
  const show = () => { for (const box of boxes) box.checked = soundsMuted(); };
  show();
  for (const box of boxes) {
    box.addEventListener('change', () => {
      muteSounds(box.checked);
      show();
      changed(box.checked);
    });
  }
}

// The controls under the plot. Returns show(rows), for the file plotted, stop(), for a file removed, and
// dispose(), which ends the sound playing (and its timer) at the page's end, the controls left as they are.
//
// The walk is a native range control (a slider to screen readers) rather than a focusable picture with a
// live region: screen readers switch to their focus mode on a slider by themselves, so its arrow, Page and
// Home/End keys reach the page, and they say its value text at every step; a live region beside it would
// have every stop said twice. The same text is shown beside it.
export function setUpRowsSound() {
  const play = $('springbox-play');
  const speed = $('springbox-speed');
  const walk = $('springbox-walk');
  const stop = $('springbox-walk-stop');
  let rows = [];
  for (const [i, s] of SPEEDS.entries()) speed.add(new Option(s.name, String(i)));

  const player = new RowsPlayer((last) => { played(); at(last); });
  function played() {
    play.textContent = 'Play as sound';
  }
  // Puts the walk at row i; with tone, sounds the row.
  function at(i, tone = false) {
    if (rows.length === 0) return;
    walk.value = String(i);
    const text = describeRow(rows, i);
    walk.setAttribute('aria-valuetext', text);
    stop.textContent = text;
    if (tone) stopTone(pitchOf(rows[i][1], forceRange(rows)));
  }
  // Plays from the walk's row, or pauses where the sound has got to.
  function toggle() {
    if (player.playing) {
      const reached = player.stop();
      played();
      if (reached !== null) at(reached);
      return;
    }
    if (rows.length === 0) return;
    if (soundsMuted()) {
      stop.textContent = 'Sounds are muted: uncheck "Mute sounds" to hear the file.';
      return;
    }
    // From the start again once the walk is at the last row.
    let from = Number(walk.value);
    if (from >= rows.length - 1) from = 0;
    if (player.play(rows, from, SPEEDS[Number(speed.value)].factor)) {
      play.textContent = 'Pause';
    }
  }
  play.addEventListener('click', toggle);
  walk.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === ' ') {
      event.preventDefault();
      toggle();
      return;
    }
    const to = stepRows(rows, Number(walk.value), event.key);
    if (to === null) return;
    event.preventDefault();
    at(to, true);
  });
  // A pointer or touch drag moves the walk too.
  walk.addEventListener('input', () => at(Number(walk.value), true));

  return {
    show(newRows) {
      player.stop();
      played();
      rows = newRows;
      walk.max = String(Math.max(0, rows.length - 1));
      walk.disabled = rows.length === 0;
      play.disabled = rows.length === 0;
      stop.textContent = '';
      walk.removeAttribute('aria-valuetext');
      at(0);
    },
    stop() {
      player.stop();
      played();
    },
    dispose() {
      player.stop();
    },
  };
}
