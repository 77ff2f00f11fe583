// The page's voyages: which one the gate offers to continue, which logs go when a new one begins,
// and the names of new logs.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {logName, logsToRemove, VOYAGES_KEPT, voyageToContinue} from '../../../host/web/page/voyages.js';

// A log as the page keeps it: its name, when it was last played, the log it continues, what the
// program read of it, and its text.
const log = (name, last, summary, continues = null, text = 'brinemark voyage 1\n') =>
    ({name, last, summary, continues, text});
const HOUR = 3600 * 1000;
const open = (keys) => ({end: 'open', keys, clock: '12:00:07'});
const over = {
  end: 'over',
  keys: 40,
  clock: '12:00:07'
};
const closed = {
  end: 'closed',
  keys: 12,
  clock: '12:00:07'
};
const unreadable = {
  error: 'a.voyage: line 3: not a key'
};

test('the voyage offered is the one last played that is unfinished and not continued elsewhere', () => {
  const cases = [
    // [what, logs, the name offered]
    ['none kept', [], null],
    ['the one unfinished', [log('a', 1, open(5))], 'a'],
    ['closed in the middle', [log('a', 1, closed)], 'a'],
    ['finished', [log('a', 1, over)], null],
    ['nothing past the title', [log('a', 1, open(0))], null],
    ['unreadable', [log('a', 1, unreadable)], null],
    ['not yet read', [log('a', 1, null)], null],
    ['the last played, not the last named', [log('b', 1, open(5)), log('a', 2, open(5))], 'a'],
    ['past a newer finished one', [log('a', 1, open(5)), log('b', 2, over)], 'a'],
    ['past a newer one left at the title', [log('a', 1, open(5)), log('b', 2, open(0))], 'a'],
    ['continued: the continuation', [log('a', 1, open(5)), log('b', 2, open(9), 'a')], 'b'],
    ['continued, and the continuation finished', [log('a', 3, open(5)), log('b', 2, over, 'a')], null],
  ];
  for (const [what, logs, offered] of cases) {
    const found = voyageToContinue(logs);
    assert.equal(found && found.name, offered, what);
  }
});

test('a new log removes those with nothing in them and those beyond the ones last played', () => {
  const many = Array.from({length: VOYAGES_KEPT + 2}, (_, i) => log('v' + i, i, open(3)));
  const now = 10 * HOUR;
  const cases = [
    // [what, logs, the names removed]
    ['few', [log('a', 1, open(3))], []],
    ['left at the title', [log('a', 1, open(0)), log('b', 2, over)], ['a']],
    ['nothing written', [log('a', 1, unreadable, null, '')], ['a']],
    ['unreadable ones are kept', [log('a', 1, unreadable)], []],
    [
      'another tab\'s just begun',
      [log('a', now - 1000, open(0)), log('b', now - 2000, unreadable, null, '')], []
    ],
    ['beyond the newest', many, ['v2', 'v1', 'v0']],
  ];
  for (const [what, logs, removed] of cases)
    assert.deepEqual(logsToRemove([...logs, log('new', now, null)], 'new', now).sort(), removed.sort(), what);
});

test('a new log is named by the time it began, never as one kept', () => {
  const at = new Date(2026, 11, 24, 18, 30, 7);
  const taken = new Set(['20261224-183007.voyage', '20261224-183007-2.voyage']);
  assert.equal(logName(at, () => false), '20261224-183007.voyage');
  assert.equal(logName(at, (name) => taken.has(name)), '20261224-183007-3.voyage');
});
