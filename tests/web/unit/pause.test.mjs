// The game's clock on the page: a pause takes nothing from the game's time, and a wait lasts as
// long in the game's time whatever pause falls in it.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {PauseClock} from '../../../host/web/page/pause.js';

test('the game\'s time stands still while paused and goes on from where it stood', () => {
  let now = 1000;
  const clock = new PauseClock(() => now);
  // [the page's clock, what is done then, the game's time after it]
  const steps = [
    [1000, null, 1000],
    [1500, 'pause', 1500],
    [4000, null, 1500],
    [4000, 'pause', 1500],  // a second pause changes nothing
    [4200, 'resume', 1500],
    [4300, null, 1600],
    [4300, 'resume', 1600],  // nor going on when not paused
    [5000, 'pause', 2300],
    [6000, 'resume', 2300],
    [6001, null, 2301],
  ];
  for (const [at, action, time] of steps) {
    now = at;
    if (action) clock[action]();
    assert.equal(clock.time(), time, at + ' ' + action);
  }
});

test('a wait in the game\'s time outlasts a pause that falls in it', async () => {
  const clock = new PauseClock(() => performance.now());
  const begin = performance.now();
  const waited = clock.sleep(60);
  setTimeout(() => clock.pause(), 20);
  setTimeout(() => clock.resume(), 120);
  await waited;
  // 60 ms of the game's time, and the 100 ms paused.
  assert.ok(performance.now() - begin >= 155, 'woke after ' + (performance.now() - begin) + ' ms');
  assert.ok(!clock.paused);
  // Waiting for the game to run resolves at once when it runs, else when it goes on.
  let ran = false;
  clock.pause();
  const running = clock.running().then(() => {
    ran = true;
  });
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(ran, false);
  clock.resume();
  await running;
  assert.equal(ran, true);
});
