// The page's settings, kept in the browser's storage for the next visit: those of the window's
// settings file that a page has, by the same names (docs/settings.md). Each is read on its own: a
// value that is missing or not one the setting takes leaves that setting at its default.
import {SCALE_MODES} from './layout.js';

export const SETTINGS_KEY = 'brinemark.settings';

export const DEFAULTS = Object.freeze({
  volume: 50,       // 0 (silent) to 100, the speaker's level
  tone: 'speaker',  // 'speaker': a PC loudspeaker's softened tone; 'raw': the plain square
  muted: false,
  scale: 'sharp',         // the picture's scale mode (layout.js)
  pause_on_hidden: true,  // pause when the page's tab is hidden
});

const VALID = {
  volume: (value) => Number.isInteger(value) && value >= 0 && value <= 100,
  tone: (value) => value === 'speaker' || value === 'raw',
  muted: (value) => typeof value === 'boolean',
  scale: (value) => SCALE_MODES.includes(value),
  pause_on_hidden: (value) => typeof value === 'boolean',
};

// The settings in `text` (what the storage holds, or null), every one that is missing or wrong at
// its default.
export function readSettings(text) {
  let kept = {};
  try {
    kept = JSON.parse(text || '{}');
  } catch (error) {
    kept = {};
  }
  if (!kept || typeof kept !== 'object') kept = {};
  const settings = {...DEFAULTS};
  for (const name of Object.keys(DEFAULTS))
    if (Object.hasOwn(kept, name) && VALID[name](kept[name])) settings[name] = kept[name];
  return settings;
}

// The text the storage keeps for `settings`.
export function settingsText(settings) {
  const kept = {};
  for (const name of Object.keys(DEFAULTS)) kept[name] = settings[name];
  return JSON.stringify(kept);
}
