// The page's keys and what they do: the old keyboard's keys the game is given, the page's own keys,
// and the keys the page's controls keep. A press is read from plain values (the key event's code,
// key and modifiers, and whether the left Alt is held), so that it reads the same in every browser.

// A key of the old keyboard is its character + 256 x its scan code; a character typed is TYPED +
// its Unicode code point, which the game's side turns into the old keyboard's character.
export const TYPED = 0x1000000;

// Keys that give their character by position, by their KeyboardEvent.code names: the keypad
// whatever Num Lock says, Enter, Esc, Backspace, the arrows as the old interpreter's codes, the
// function keys by their scan codes. The window's table (kPositionKeys in host/window/keys.cpp)
// holds the same keys and WINDOW_ONLY_KEYS; tests/web/unit/keys.test.mjs compares the two.
export const POSITION_KEYS = {
  Numpad0: 48,
  Numpad1: 49,
  Numpad2: 50,
  Numpad3: 51,
  Numpad4: 52,
  Numpad5: 53,
  Numpad6: 54,
  Numpad7: 55,
  Numpad8: 56,
  Numpad9: 57,
  NumpadDecimal: 46,
  NumpadDivide: 47,
  NumpadMultiply: 42,
  NumpadSubtract: 45,
  NumpadAdd: 43,
  NumpadEnter: 13,
  Enter: 13,
  Escape: 27,
  Backspace: 8,
  ArrowRight: 28,
  ArrowLeft: 29,
  ArrowUp: 30,
  ArrowDown: 31,
  F1: 0x3B << 8,
  F2: 0x3C << 8,
  F3: 0x3D << 8,
  F4: 0x3E << 8,
  F5: 0x3F << 8,
  F6: 0x40 << 8,
  F7: 0x41 << 8,
  F8: 0x42 << 8,
  F9: 0x43 << 8,
  F10: 0x44 << 8,
};

// The keys the window gives the game and the page does not. Tab moves the focus between the page's
// controls, as on every page, so that whoever plays from the keyboard can always leave the game's
// screen; the game asks for Tab nowhere.
export const WINDOW_ONLY_KEYS = {
  Tab: 9,
};

// Keys that only change the next key: alone they do not start the game.
const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];

function positionKey(code) {
  return Object.hasOwn(POSITION_KEYS, code) ? POSITION_KEYS[code] : null;
}

// Whether the key starts the game waiting for its first key (the key itself does not reach it).
export function startsGame(key) {
  return !MODIFIERS.includes(key);
}

// The page's own command for a press, or null: 'fullscreen', 'mute', 'copy', 'pause', 'scale'
// (the next mode), 'tone', 'louder' or 'quieter', the window's keys for them. These keys never
// reach the game.
export function pageCommand(press) {
  if (press.code === 'Pause') return 'pause';
  if (press.code === 'F11' || (press.altKey && (press.code === 'Enter' || press.code === 'NumpadEnter')))
    return 'fullscreen';
  // The window's Alt keys take the left Alt only: the right one is AltGr on many layouts.
  if (press.leftAlt && !press.altGraph) {
    if (press.code === 'KeyM') return 'mute';
    if (press.code === 'KeyC') return 'copy';
    if (press.code === 'KeyP') return 'pause';
    if (press.code === 'KeyS') return 'scale';
    if (press.code === 'KeyT') return 'tone';
    if (press.code === 'ArrowUp') return 'louder';
    if (press.code === 'ArrowDown') return 'quieter';
  }
  return null;
}

// The game's key for a press, or null when the press is not the game's. `press.lineInput`: the
// game reads a line (a name, a quantity).
export function gameKey(press) {
  const modifiers = press.shiftKey || press.ctrlKey || press.altKey || press.metaKey || press.altGraph;
  // Where the game waits for a single key, the digit row types its digits by position on every
  // layout when no modifier is held; while it reads a line the row types what the layout shows
  // there, as the other letter keys do (the French layout's "é" for 2).
  const digit = /^Digit(\d)$/.exec(press.code);
  if (digit && !modifiers && !press.lineInput) return 48 + Number(digit[1]);
  const position = positionKey(press.code);
  if (position !== null && !press.ctrlKey && !press.metaKey) return position;
  // Shortcuts of the browser and of the desktop stay theirs; left Alt with a key is no typing.
  if (press.ctrlKey || press.metaKey || press.leftAlt) return null;
  const characters = Array.from(press.key);
  if (characters.length === 1) return TYPED + characters[0].codePointAt(0);
  return null;
}

// The game's key for a button of the touch panel, named by its data-key: a position key's code
// name, or the character it types.
export function panelKey(name) {
  const position = positionKey(name);
  return position !== null ? position : TYPED + name.codePointAt(0);
}

// Whether the focused control keeps the key: the text field and the scale's list keep every key;
// the buttons and the switch keep Enter and Space, which work them; Tab moves between them as ever
// (WINDOW_ONLY_KEYS). Every other key is the game's. `target` is the key event's target.
export function pageKeepsKey(key, target) {
  if (key === 'Tab') return true;
  if (!target || !target.tagName) return false;
  if (target.tagName === 'SELECT' || target.tagName === 'TEXTAREA') return true;
  if (target.tagName === 'INPUT' && target.type !== 'checkbox') return true;
  const control = target.tagName === 'BUTTON' || target.tagName === 'INPUT' || target.tagName === 'A';
  return control && (key === 'Enter' || key === ' ');
}
