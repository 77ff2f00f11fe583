// The page's settings, kept in the browser's storage for the next visit: those of the window's
// settings file that a page has, under the same keys, with the same values and in the same
// `key = value` lines (docs/settings.md), and two of its own: pause_on_hidden, the page's pause
// when its tab is hidden, and gamepad, whether the page reads game controllers at all (a page
// listening for them has the browser read the machine's controllers at every frame). Each is read on its own:
// one that is missing or not a value the setting takes stays at its default.
import {SCALE_MODES} from './layout.js';

export const SETTINGS_KEY = 'brinemark.settings';

export const DEFAULTS = Object.freeze({
  scale: 'sharp',
  muted: false,
  volume: 50,       // 0 (silent) to 100
  tone: 'speaker',  // 'speaker': a PC loudspeaker's softened tone; 'raw': the bare square
  pause_on_hidden: true,
  gamepad: false,
});

const YES = ['yes', 'true', 'on', '1'];
const NO = ['no', 'false', 'off', '0'];
const yesOrNo = (text) => (YES.includes(text) ? true : NO.includes(text) ? false : undefined);

// Each setting's value from its text, or undefined when the text is not one it takes.
const READ = {
  scale: (text) => (SCALE_MODES.includes(text) ? text : undefined),
  muted: yesOrNo,
  volume: (text) => (/^\d{1,3}$/.test(text) && Number(text) <= 100 ? Number(text) : undefined),
  tone: (text) => (text === 'speaker' || text === 'raw' ? text : undefined),
  pause_on_hidden: yesOrNo,
  gamepad: yesOrNo,
};

// The settings in `text` (what the storage holds, or null), every one missing or wrong at its
// default. As in the window's file: `#` and `;` start comments, the last line of a key counts.
export function readSettings(text) {
  const settings = {...DEFAULTS};
  for (const line of String(text || '').split('\n')) {
    const pair = /^\s*([A-Za-z_]+)\s*=\s*(.*?)\s*$/.exec(line.replace(/\s;.*$/, ''));
    if (!pair || !Object.hasOwn(READ, pair[1])) continue;
    const value = READ[pair[1]](pair[2].toLowerCase());
    if (value !== undefined) settings[pair[1]] = value;
  }
  return settings;
}

// The text the storage keeps for `settings`.
export function settingsText(settings) {
  return Object.keys(DEFAULTS)
             .map((name) => {
               const value = settings[name];
               return name + ' = ' + (value === true ? 'yes' : value === false ? 'no' : value);
             })
             .join('\n') +
      '\n';
}
