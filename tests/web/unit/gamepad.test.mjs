// The page's game controller without a browser: its directions as the window's (the same table of
// holds and what they type), its stick, its pad read by the standard mapping, and its key panel
// held to the window's (host/window/key_panel.cpp), key for key.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {test} from 'node:test';

import {
  directionDigit,
  HeldDirection,
  PAD_ROWS,
  PadPanel,
  readPad,
  stickDirection
} from '../../../host/web/page/gamepad.js';

const root = new URL('../../../', import.meta.url);

test('a held direction types once settled or when let go, and repeats as a held key', () => {
  // [what, [[ms, digit ('' let go, null nothing changes)], ...], typed]; the page wakes at each.
  const cases = [
    ['a tap types its direction when let go', [[0, '8'], [20, ''], [400, null]], '8'],
    [
      'two buttons a moment apart type the diagonal alone',
      [[0, '8'], [30, '9'], [89, null], [90, null], [150, '']], '9'
    ],
    ['a tap of a diagonal\'s two buttons types the diagonal', [[0, '4'], [15, '7'], [30, '']], '7'],
    [
      'a diagonal let go one button first types nothing more', [[0, '9'], [60, null], [200, '8'], [220, '']],
      '9'
    ],
    [
      'held on, it repeats',
      [[0, '6'], [60, null], [559, null], [560, null], [669, null], [670, null], [700, '']], '666'
    ],
    [
      'a stick rolled on types the new direction once settled',
      [[0, '6'], [60, null], [100, '3'], [159, null], [160, null]], '63'
    ],
  ];
  for (const [what, steps, want] of cases) {
    const held = new HeldDirection();
    let typed = '';
    for (const [ms, digit] of steps) {
      if (digit !== null) typed += held.hold(digit, ms);
      typed += held.tick(ms);
    }
    assert.equal(typed, want, what);
  }
});

test('the stick and the d-pad give the keypad\'s digits, read from a pad of the standard mapping', () => {
  const sticks = [
    [0, -32767, false, '8'],
    [23170, -23170, false, '9'],
    [-23170, 23170, false, '1'],
    [32767, -12000, false, '6'],
    [32767, -15000, false, '9'],
    [15000, 0, false, ''],
    [15000, 0, true, '6'],
    [12000, 0, true, ''],
  ];
  for (const [x, y, held, digit] of sticks) assert.equal(stickDirection(x, y, held), digit, x + ',' + y);
  assert.equal(directionDigit(-1, -1), '7');
  assert.equal(directionDigit(1, 1), '3');
  assert.equal(directionDigit(0, 0), '');
  const buttons = Array.from({length: 17}, (_, i) => ({pressed: [0, 9, 12, 15].includes(i)}));
  const pad = readPad({buttons, axes: [1, -0.5]});
  assert.deepEqual(
      [pad.a, pad.b, pad.start, pad.up, pad.right, pad.down, pad.stickX, pad.stickY],
      [true, false, true, true, true, false, 32767, -16383]);
});

test('the pad\'s panel is the window\'s, key for key, and moves as it does', () => {
  // The window's rows: each {"label", key, units} of kRows, in order.
  const source = fs.readFileSync(new URL('host/window/key_panel.cpp', root), 'utf8');
  const rows = source.slice(source.indexOf('constexpr std::array<PanelKey'), source.indexOf('kRows ='));
  const window = Array.from(
      rows.matchAll(/\{"([^"]+)", [^{}]*(?:\{[^{}]*\})?[^{}]*, (\d+)\}/g), (m) => [m[1], Number(m[2])]);
  const page = PAD_ROWS.flat().map(([label, , units]) => [label, units]);
  assert.deepEqual(page, window);
  // The window's walk round the edges (tests/window/gamepad_test.cpp).
  const walk = [
    [-1, 0, 'Esc'],
    [0, 1, 'F1'],
    [0, 1, 'F2'],
    [0, 1, 'Back'],
    [0, 1, 'Enter'],
    [0, 1, '0'],
    [1, 0, 'Esc'],
    [1, 0, '1'],
    [0, -1, 'Space'],
    [0, -1, 'x'],
    [-1, 0, 'z'],
    [-1, 0, 'Caps'],
    [0, -1, 'a'],
    [0, -1, 'q'],
  ];
  const panel = new PadPanel();
  for (const [dx, dy, lands] of walk) {
    panel.move(dx, dy);
    assert.equal(panel.highlighted[0], lands, dx + ',' + dy);
  }
  // Caps switches the capitals and types nothing; a letter then types its capital.
  for (let i = 0; i < 2; ++i) panel.move(0, 1);
  assert.equal(panel.highlighted[0], 'Caps');
  assert.equal(panel.press(), null);
  panel.move(1, 0);
  assert.equal(panel.press(), 'Z');
});
