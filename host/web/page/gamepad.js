// A game controller as the game's keyboard, through the Gamepad API, as the window has it
// (host/window/gamepad.cpp): the d-pad and the left stick steer and aim with the keypad's digits,
// diagonals included; A is Enter, B Backspace, Start the page's pause; Y (or Back) shows the pad's
// key panel over the picture, through which the d-pad moves and A types any other key the game
// reads. The pad's keys are the page's ordinary keys of the game. The directions, the panel and the
// reading of a pad are plain functions of values, so that they are tested without a browser.
import {panelKey} from './keys.js';

// ---- Directions -----------------------------------------------------------------------------------

// A direction is typed once held for a moment, so that a diagonal pressed as two buttons a moment
// apart, or a stick on its way to one, types the diagonal alone; one let go sooner is typed as it
// was. Held on, it is typed again after a while and then often, as a held key of the keyboard.
export const SETTLE_MS = 60;
export const REPEAT_DELAY_MS = 500;
export const REPEAT_MS = 110;

// The keypad's digit that steers this way (right and down positive), or '' for none.
export function directionDigit(dx, dy) {
  return [['7', '8', '9'], ['4', '', '6'], ['1', '2', '3']][Math.sign(dy) + 1][Math.sign(dx) + 1];
}

// The stick's direction at this position (SDL's scale, -32768 to 32767, down positive), or '' in
// its rest; `wasHeld` brings the rest's edge a little nearer the middle, so that a stick at the edge
// does not flicker.
export function stickDirection(x, y, wasHeld) {
  if (Math.hypot(x, y) < (wasHeld ? 13000 : 16384)) return '';
  const sector = (Math.round(Math.atan2(-y, x) / (Math.PI / 4)) + 8) % 8;
  return ['6', '9', '8', '7', '4', '1', '2', '3'][sector];
}

export class HeldDirection {
  constructor() {
    this.held = '';
    this.typed = false;        // the direction held has been typed
    this.typedInHold = false;  // a direction has been typed since the pad was at rest
    this.next = 0;
  }

  // The direction now held at `now` (milliseconds); what is typed at once, or ''.
  hold(digit, now) {
    if (digit === this.held) return '';
    let typed = '';
    if (digit === '') {
      if (this.held !== '' && !this.typed && !this.typedInHold) typed = this.held;
      this.typedInHold = false;
    } else {
      this.next = now + SETTLE_MS;
    }
    this.held = digit;
    this.typed = false;
    return typed;
  }

  // What is typed by `now`: a settled direction, or a repeat; or ''.
  tick(now) {
    if (this.held === '' || now < this.next) return '';
    this.next = now + (this.typed ? REPEAT_MS : REPEAT_DELAY_MS);
    this.typed = true;
    this.typedInHold = true;
    return this.held;
  }
}

// ---- The key panel --------------------------------------------------------------------------------

// The panel's rows as the window's (kRows in host/window/key_panel.cpp): each key its label, the
// page's key name it types (as the touch panel names its keys; null for Caps, which switches the
// capitals) and its width in letters' keys.
const letters = (text) => Array.from(text, (c) => [c, c, 1]);
export const PAD_ROWS = [
  [...letters('1234567890'), ['Esc', 'Escape', 2]],
  [...letters('qwertyuiop'), ['F1', 'F1', 2]],
  [...letters('asdfghjkl-'), ['F2', 'F2', 2]],
  [['Caps', null, 2], ...letters('zxcvbnm.'), ['Back', 'Backspace', 2]],
  [['Space', ' ', 8], ['Enter', 'Enter', 4]],
];

// The window's measures, in its pixels, by which up and down find the key under the middle.
const UNIT = 17;
const GAP = 1;
const BORDER = 2;
const keyLeft = (row, index) =>
    BORDER + row.slice(0, index).reduce((units, key) => units + key[2], 0) * (UNIT + GAP);
const keyWidth = (key) => key[2] * UNIT + (key[2] - 1) * GAP;
const wrap = (value, count) => ((value % count) + count) % count;

export class PadPanel {
  constructor() {
    this.shown = false;
    this.caps = false;
    this.row = 0;
    this.column = 0;
  }

  get highlighted() {
    return PAD_ROWS[this.row][this.column];
  }

  // A key left or right (dx), a row up or down (dy), round at the edges.
  move(dx, dy) {
    if (dy) {
      const from = PAD_ROWS[this.row];
      const middle = keyLeft(from, this.column) + Math.floor(keyWidth(from[this.column]) / 2);
      this.row = wrap(this.row + dy, PAD_ROWS.length);
      const to = PAD_ROWS[this.row];
      const under = to.findIndex((key, i) => middle < keyLeft(to, i) + keyWidth(key) + GAP);
      this.column = under >= 0 ? under : to.length - 1;
    }
    if (dx) this.column = wrap(this.column + dx, PAD_ROWS[this.row].length);
  }

  // The page's key name that the highlighted key types, or null (Caps switches the capitals).
  press() {
    const name = this.highlighted[1];
    if (name === null) {
      this.caps = !this.caps;
      return null;
    }
    return this.caps && /^[a-z]$/.test(name) ? name.toUpperCase() : name;
  }
}

// ---- The pad --------------------------------------------------------------------------------------

// What a pad of the standard mapping holds: its d-pad, the left stick on SDL's scale, its buttons.
export function readPad(pad) {
  const pressed = (i) => Boolean(pad.buttons[i] && pad.buttons[i].pressed);
  const axis = (i) => Math.round(Math.max(-1, Math.min(1, pad.axes[i] || 0)) * 32767);
  return {
    up: pressed(12),
    down: pressed(13),
    left: pressed(14),
    right: pressed(15),
    a: pressed(0),
    b: pressed(1),
    y: pressed(3),
    back: pressed(8),
    start: pressed(9),
    stickX: axis(0),
    stickY: axis(1),
  };
}

// Works the pads from now on: `sendKey(key)` is given the page's key (as keys.js packs it),
// `pause()` is the page's pause, `panel` the element the pad's key panel is drawn in. Nothing is
// read until `listen(true)`: from then on the pads are read at each frame while one is connected.
// Listening is the player's choice, since a page that listens has the browser itself read the
// machine's controllers at every frame, one there or not.
export function startGamepad({sendKey, pause, panel}) {
  const model = new PadPanel();
  const dpad = new HeldDirection();
  const stick = new HeldDirection();
  let stickDigit = '';
  let last = null;  // the pad as it was at the last frame
  let polling = false;

  const buttons = PAD_ROWS.map((row, r) => row.map(([label, name, units], i) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
    button.textContent = label;
    button.style.flexGrow = String(units);
    // A click on the panel types its key too.
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      model.row = r;
      model.column = i;
      type();
    });
    return button;
  }));
  for (const row of buttons) {
    const line = document.createElement('div');
    line.className = 'pad-row';
    line.append(...row);
    panel.append(line);
  }

  function showPanel() {
    panel.hidden = !model.shown;
    buttons.forEach((row, r) => row.forEach((button, i) => {
      const [label, name] = PAD_ROWS[r][i];
      button.classList.toggle('lit', r === model.row && i === model.column);
      if (name === null) button.setAttribute('aria-pressed', String(model.caps));
      button.textContent = model.caps && /^[a-z]$/.test(label) ? label.toUpperCase() : label;
    }));
  }

  function type() {
    const name = model.press();
    if (name !== null) sendKey(panelKey(name));
    showPanel();
  }

  function steer(digit, movesPanel) {
    if (!movesPanel) {
      sendKey(panelKey(digit));
      return;
    }
    const d = Number(digit);
    model.move([1, 4, 7].includes(d) ? -1 : [3, 6, 9].includes(d) ? 1 : 0, d >= 7 ? -1 : d <= 3 ? 1 : 0);
    showPanel();
  }

  function frame() {
    const pads =
        Array.from(navigator.getGamepads ? navigator.getGamepads() : []).filter((p) => p && p.connected);
    if (pads.length === 0) {
      polling = false;
      last = null;
      return;
    }
    const now = performance.now();
    const pad = readPad(pads[0]);
    const went = (name) => pad[name] && !(last && last[name]);
    if (went('a')) {
      if (model.shown) {
        type();
      } else {
        sendKey(panelKey('Enter'));
      }
    }
    if (went('b')) sendKey(panelKey('Backspace'));
    if (went('start')) pause();
    if (went('y') || went('back')) {
      model.shown = !model.shown;
      showPanel();
    }
    const digit =
        directionDigit((pad.right ? 1 : 0) - (pad.left ? 1 : 0), (pad.down ? 1 : 0) - (pad.up ? 1 : 0));
    // The d-pad moves through the key panel while it is shown; the stick always steers and aims.
    const tapped = dpad.hold(digit, now);
    if (tapped) steer(tapped, model.shown);
    stickDigit = stickDirection(pad.stickX, pad.stickY, stickDigit !== '');
    const flicked = stick.hold(stickDigit, now);
    if (flicked) steer(flicked, false);
    const held = dpad.tick(now);
    if (held) steer(held, model.shown);
    const heldStick = stick.tick(now);
    if (heldStick) steer(heldStick, false);
    last = pad;
    requestAnimationFrame(frameWhileListening);
  }

  function poll() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(frameWhileListening);
  }
  let listening = false;
  function listen(on) {
    if (on === listening) return;
    listening = on;
    if (on) {
      window.addEventListener('gamepadconnected', poll);
      // A pad the browser already showed the page before the player switched them on.
      if (navigator.getGamepads && Array.from(navigator.getGamepads()).some((p) => p && p.connected)) poll();
    } else {
      window.removeEventListener('gamepadconnected', poll);
      model.shown = false;
      showPanel();
    }
  }
  function frameWhileListening() {
    if (!listening) {
      polling = false;
      last = null;
      return;
    }
    frame();
  }
  showPanel();
  return {panel: model, listen};
}
