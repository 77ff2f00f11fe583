// The game's files on the page: the player's files before the data files, and every write kept
// whole in the player's file.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {gameFiles} from '../../../host/web/page/game_files.js';

const bytes = (...values) => Uint8Array.from(values);

// The files over a data file "h.dat" and a player's file "rec.dat"; `kept` hears each file stored.
function fixture() {
  const player = new Map([['rec.dat', bytes(1, 2, 3, 4)]]);
  const data = new Map([['h.dat', bytes(9, 8, 7)], ['rec.dat', bytes(0)]]);
  const kept = [];
  return {player, kept, files: gameFiles(player, data, (name, file) => kept.push([name, Array.from(file)]))};
}

test('a file is found among the player\'s files first, then the data files', () => {
  const {files} = fixture();
  assert.equal(files.size('rec.dat'), 4);
  assert.equal(files.size('h.dat'), 3);
  assert.equal(files.size('none.dat'), -1);
});

test('a read copies what there is from its offset, as much as fits', () => {
  const cases = [
    // [file, offset, room, bytes read]
    ['rec.dat', 0, 4, [1, 2, 3, 4]],
    ['rec.dat', 1, 2, [2, 3]],
    ['rec.dat', 2, 8, [3, 4]],
    ['rec.dat', 4, 2, []],
    ['rec.dat', 9, 2, []],
    ['h.dat', 0, 3, [9, 8, 7]],
    ['none.dat', 0, 2, []],
  ];
  for (const [name, offset, room, read] of cases) {
    const {files} = fixture();
    const out = new Uint8Array(room);
    assert.equal(files.read(name, offset, out), read.length, name + ' at ' + offset);
    assert.deepEqual(Array.from(out.subarray(0, read.length)), read, name + ' at ' + offset);
  }
});

test('a write changes the file where it writes and keeps it whole', () => {
  const cases = [
    // [file, offset, bytes, whole, the file after]
    ['rec.dat', 1, [5], false, [1, 5, 3, 4]],
    ['rec.dat', 3, [5, 6], false, [1, 2, 3, 5, 6]],
    ['rec.dat', 6, [5], false, [1, 2, 3, 4, 0, 0, 5]],
    ['rec.dat', 0, [5], true, [5]],
    ['rec.dat', 2, [5], true, [0, 0, 5]],
    // A data file written becomes the player's, from the data file's bytes.
    ['h.dat', 1, [5], false, [9, 5, 7]],
    ['new.pic', 0, [5, 6], false, [5, 6]],
  ];
  for (const [name, offset, written, whole, after] of cases) {
    const {files, player, kept} = fixture();
    files.write(name, offset, bytes(...written), whole);
    assert.deepEqual(Array.from(player.get(name)), after, name + ' at ' + offset);
    assert.deepEqual(kept, [[name, after]], name + ' at ' + offset);
    assert.equal(files.size(name), after.length);
  }
});
