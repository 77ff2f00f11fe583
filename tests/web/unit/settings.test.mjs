// The page's settings as its storage keeps them: each read on its own, a missing or wrong one at
// its default, and kept as they were set.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {DEFAULTS, readSettings, settingsText} from '../../../host/web/page/settings.js';

test('each setting is read on its own; one missing or wrong is its default', () => {
  const cases = [
    ['nothing kept', null, {}],
    ['not JSON', '{volume: 80', {}],
    ['not an object', '42', {}],
    [
      'all set', '{"volume":80,"tone":"raw","muted":true,"scale":"pixel","pause_on_hidden":false}',
      {volume: 80, tone: 'raw', muted: true, scale: 'pixel', pause_on_hidden: false}
    ],
    ['the volume out of range, the rest kept', '{"volume":101,"tone":"raw"}', {tone: 'raw'}],
    ['the volume not whole', '{"volume":50.5}', {}],
    ['the volume as text', '{"volume":"80"}', {}],
    ['no such tone', '{"tone":"soft","muted":true}', {muted: true}],
    ['no such scale', '{"scale":"huge"}', {}],
    ['a setting the page does not have', '{"fullscreen":true,"volume":0}', {volume: 0}],
  ];
  for (const [what, text, set] of cases) assert.deepEqual(readSettings(text), {...DEFAULTS, ...set}, what);
});

test('the settings read back as they were kept', () => {
  const settings = {volume: 35, tone: 'raw', muted: true, scale: 'square', pause_on_hidden: false};
  assert.deepEqual(readSettings(settingsText(settings)), settings);
  assert.deepEqual(readSettings(settingsText({...settings, stray: 1})), settings);
});
