// The page's settings as its storage keeps them, in the window's `key = value` lines: each read on
// its own, a missing or wrong one at its default, and read back as they were kept.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {DEFAULTS, readSettings, settingsText} from '../../../host/web/page/settings.js';

test('each setting is read on its own; one missing or wrong is its default', () => {
  const cases = [
    ['nothing kept', null, {}],
    [
      'all set', 'scale = pixel\nmuted = yes\nvolume = 80\ntone = raw\npause_on_hidden = no\ngamepad = yes\n',
      {volume: 80, tone: 'raw', muted: true, scale: 'pixel', pause_on_hidden: false, gamepad: true}
    ],
    [
      'the other ways of yes and no', 'muted = on\npause_on_hidden = 0', {muted: true, pause_on_hidden: false}
    ],
    [
      'spaces, capitals and a comment after', '  volume=70   ; quieter\n TONE = raw\ntone = RAW',
      {volume: 70, tone: 'raw'}
    ],
    ['the last line of a key counts', 'volume = 10\nvolume = 20', {volume: 20}],
    ['the volume out of range, the rest kept', 'volume = 101\ntone = raw', {tone: 'raw'}],
    ['the volume not whole', 'volume = 50.5', {}],
    ['the volume not a number', 'volume = loud', {}],
    ['no such tone', 'tone = soft\nmuted = yes', {muted: true}],
    ['no such scale', 'scale = huge', {}],
    [
      'comments and a setting the page does not have', '# the page\n; kept\nfullscreen = yes\nvolume = 0',
      {volume: 0}
    ],
    ['not lines of settings', '{"volume": 80}', {}],
  ];
  for (const [what, text, set] of cases) assert.deepEqual(readSettings(text), {...DEFAULTS, ...set}, what);
});

test('the settings read back as they were kept, in the window\'s words', () => {
  const settings =
      {scale: 'square', muted: true, volume: 35, tone: 'raw', pause_on_hidden: false, gamepad: true};
  const text = settingsText(settings);
  assert.equal(
      text, 'scale = square\nmuted = yes\nvolume = 35\ntone = raw\npause_on_hidden = no\ngamepad = yes\n');
  assert.deepEqual(readSettings(text), settings);
});
