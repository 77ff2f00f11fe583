// The page's keys: what each press gives the game, which presses the page keeps, and the page's
// table of position keys held to the window's.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {test} from 'node:test';

import {
  gameKey,
  pageCommand,
  pageKeepsKey,
  panelKey,
  POSITION_KEYS,
  startsGame,
  TYPED,
  WINDOW_ONLY_KEYS
} from '../../../host/web/page/keys.js';

const root = new URL('../../../', import.meta.url);
const typed = (character) => TYPED + character.codePointAt(0);

test('each press gives the game its key, or nothing', () => {
  // [what is pressed, the press, the game's key]
  const cases = [
    ['a letter', {code: 'KeyA', key: 'a'}, typed('a')],
    ['a capital', {code: 'KeyF', key: 'F', shiftKey: true}, typed('F')],
    ['a digit of the French layout\'s top row', {code: 'Digit1', key: '&'}, 49],
    [
      'the French top row while a line is read', {code: 'Digit2', key: '\u00E9', lineInput: true},
      typed('\u00E9')
    ],
    ['the French & while a line is read', {code: 'Digit1', key: '&', lineInput: true}, typed('&')],
    ['a digit of a layout with digits, a line read', {code: 'Digit4', key: '4', lineInput: true}, typed('4')],
    ['the top row with Shift', {code: 'Digit1', key: '1', shiftKey: true}, typed('1')],
    ['the top row with AltGr', {code: 'Digit2', key: '@', altGraph: true}, typed('@')],
    ['the keypad without Num Lock', {code: 'Numpad7', key: 'Home'}, 55],
    ['the keypad with Shift', {code: 'Numpad8', key: '8', shiftKey: true}, 56],
    ['the keypad with left Alt', {code: 'Numpad4', key: '4', altKey: true, leftAlt: true}, 52],
    ['the keypad with Ctrl', {code: 'Numpad4', key: '4', ctrlKey: true}, null],
    ['Enter', {code: 'Enter', key: 'Enter'}, 13],
    ['the keypad\'s Enter', {code: 'NumpadEnter', key: 'Enter'}, 13],
    ['Esc', {code: 'Escape', key: 'Escape'}, 27],
    ['Backspace', {code: 'Backspace', key: 'Backspace'}, 8],
    ['an arrow', {code: 'ArrowUp', key: 'ArrowUp'}, 30],
    ['F1, the game\'s help', {code: 'F1', key: 'F1'}, 0x3B00],
    ['F10', {code: 'F10', key: 'F10'}, 0x4400],
    ['F11, which is the page\'s', {code: 'F11', key: 'F11'}, null],
    ['Space', {code: 'Space', key: ' '}, typed(' ')],
    ['AltGr+M of the German layout', {code: 'KeyM', key: '\u00B5', altGraph: true}, typed('\u00B5')],
    ['a character beyond 16 bits', {code: 'KeyQ', key: '\u{1F600}'}, typed('\u{1F600}')],
    ['a browser\'s shortcut', {code: 'KeyR', key: 'r', ctrlKey: true}, null],
    ['a desktop\'s shortcut', {code: 'KeyQ', key: 'q', metaKey: true}, null],
    ['left Alt with a letter', {code: 'KeyX', key: 'x', altKey: true, leftAlt: true}, null],
    ['Shift alone', {code: 'ShiftLeft', key: 'Shift', shiftKey: true}, null],
    ['a dead key', {code: 'BracketLeft', key: 'Dead'}, null],
    ['Tab, which the page keeps', {code: 'Tab', key: 'Tab'}, null],
  ];
  for (const [what, press, key] of cases) assert.equal(gameKey(press), key, what);
});

test('the page\'s own keys are its commands, and only they', () => {
  const cases = [
    [{code: 'F11'}, 'fullscreen'],
    [{code: 'Enter', altKey: true}, 'fullscreen'],
    [{code: 'NumpadEnter', altKey: true, leftAlt: false}, 'fullscreen'],
    [{code: 'KeyM', altKey: true, leftAlt: true}, 'mute'],
    [{code: 'KeyC', altKey: true, leftAlt: true}, 'copy'],
    [{code: 'Pause', key: 'Pause'}, 'pause'],
    [{code: 'KeyP', altKey: true, leftAlt: true}, 'pause'],
    [{code: 'KeyS', altKey: true, leftAlt: true}, 'scale'],
    [{code: 'KeyT', altKey: true, leftAlt: true}, 'tone'],
    [{code: 'ArrowUp', altKey: true, leftAlt: true}, 'louder'],
    [{code: 'ArrowDown', altKey: true, leftAlt: true}, 'quieter'],
    [{code: 'ArrowUp'}, null],
    // The right Alt is AltGr on many layouts, which types with M and C.
    [{code: 'KeyM', altKey: true, leftAlt: true, altGraph: true}, null],
    [{code: 'KeyC', altKey: true}, null],
    [{code: 'KeyM'}, null],
    [{code: 'Enter'}, null],
  ];
  for (const [press, command] of cases) assert.equal(pageCommand(press), command, JSON.stringify(press));
});

test('the page\'s controls keep the keys that work them, and Tab moves between them', () => {
  const cases = [
    ['Tab', null, true],
    ['Tab', {tagName: 'DIV'}, true],
    ['a', {tagName: 'DIV'}, false],
    ['Enter', null, false],
    ['a', {tagName: 'INPUT', type: 'text'}, true],
    ['Backspace', {tagName: 'TEXTAREA'}, true],
    ['ArrowDown', {tagName: 'SELECT'}, true],
    [' ', {tagName: 'INPUT', type: 'checkbox'}, true],
    ['a', {tagName: 'INPUT', type: 'checkbox'}, false],
    ['Enter', {tagName: 'BUTTON'}, true],
    [' ', {tagName: 'BUTTON'}, true],
    ['6', {tagName: 'BUTTON'}, false],
    ['Enter', {tagName: 'A'}, true],
    ['Escape', {tagName: 'A'}, false],
  ];
  for (const [key, target, kept] of cases)
    assert.equal(pageKeepsKey(key, target), kept, key + ' on ' + JSON.stringify(target));
});

test('a key that only changes the next key does not start the game', () => {
  const modifiers = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];
  for (const key of modifiers) assert.equal(startsGame(key), false, key);
  for (const key of ['x', 'Enter', 'Escape', 'F1', ' ']) assert.equal(startsGame(key), true, key);
});

test('the touch panel\'s buttons give their keys', () => {
  const cases = [
    ['Escape', 27],
    ['Enter', 13],
    ['Backspace', 8],
    ['F1', 0x3B00],
    ['F2', 0x3C00],
    ['7', typed('7')],
    ['F', typed('F')],
    ['a', typed('a')],
  ];
  for (const [name, key] of cases) assert.equal(panelKey(name), key, name);
  // Names of the table that are no key's code.
  assert.equal(panelKey('toString'), typed('t'));
});

// ---- The window's table ---------------------------------------------------------------------------
// kPositionKeys in host/window/keys.cpp, read as the page's table is written: each SDL scan code by
// the KeyboardEvent.code name of the same key, and its key as character + 256 x scan code.

const SDL_CODES = {
  KP_PERIOD: 'NumpadDecimal',
  KP_DIVIDE: 'NumpadDivide',
  KP_MULTIPLY: 'NumpadMultiply',
  KP_MINUS: 'NumpadSubtract',
  KP_PLUS: 'NumpadAdd',
  KP_ENTER: 'NumpadEnter',
  RETURN: 'Enter',
  ESCAPE: 'Escape',
  BACKSPACE: 'Backspace',
  TAB: 'Tab',
  SPACE: 'Space',
  RIGHT: 'ArrowRight',
  LEFT: 'ArrowLeft',
  UP: 'ArrowUp',
  DOWN: 'ArrowDown',
};

function codeOfScancode(name) {
  const keypad = /^KP_(\d)$/.exec(name);
  if (keypad) return 'Numpad' + keypad[1];
  if (/^F\d+$/.test(name)) return name;
  assert.ok(
      Object.hasOwn(SDL_CODES, name),
      'SDL_SCANCODE_' + name + ': add its KeyboardEvent.code name to SDL_CODES');
  return SDL_CODES[name];
}

function windowTable() {
  const source = fs.readFileSync(new URL('host/window/keys.cpp', root), 'utf8');
  const values = fs.readFileSync(new URL('platform/host_values.h', root), 'utf8');
  const scanCodes = {};
  for (const [, name, value] of values.matchAll(/constexpr uint8_t (k\w+) = (0x[0-9A-Fa-f]+|\d+);/g))
    scanCodes['scan::' + name] = Number(value);
  const number = (text) => {
    if (Object.hasOwn(scanCodes, text)) return scanCodes[text];
    assert.match(text, /^(0x[0-9A-Fa-f]+|\d+)$/, 'a key of the window\'s table is ' + text);
    return Number(text);
  };
  const table = /std::array<PositionKey, (\d+)> kPositionKeys = \{\{([^]*?)\}\};/.exec(source);
  assert.ok(table, 'host/window/keys.cpp has no table kPositionKeys');
  const keys = {};
  const entry = /\{SDL_SCANCODE_(\w+), (character|code|function)\(([^)]*)\)\}/g;
  for (const [, scancode, kind, argument] of table[2].matchAll(entry)) {
    // character('c') types c, code(n) is the character n, function(s) has no character but scan code s.
    const key = {
      character: () => /^'(.)'$/.exec(argument)[1].charCodeAt(0),
      code: () => number(argument),
      function: () => number(argument) << 8,
    }[kind]();
    keys[codeOfScancode(scancode)] = key;
  }
  // Every entry read, none passed over for a form the pattern does not know.
  assert.equal(
      Object.keys(keys).length, Number(table[1]), 'the window\'s table has entries this test cannot read');
  return keys;
}

test('the page\'s position keys are the window\'s, but for the keys the page keeps', () => {
  assert.deepEqual({...POSITION_KEYS, ...WINDOW_ONLY_KEYS}, windowTable());
  for (const code of Object.keys(WINDOW_ONLY_KEYS))
    assert.ok(!Object.hasOwn(POSITION_KEYS, code), code + ' is in both');
});
