// What the page makes of the program's answers: the picture's place on the page, the screen's text
// to copy, the time of day the game starts at, the screenshot's names and its enlargement.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {secondsOfDay, timestamp} from '../../../host/web/page/clock.js';
import {devicePixels, scaleModeOf, viewPlacement} from '../../../host/web/page/layout.js';
import {screenText} from '../../../host/web/page/screen_text.js';
import {enlarge, LARGE_HEIGHT, LARGE_WIDTH, screenshotNames} from '../../../host/web/page/screenshot.js';

test('the stage is measured in device pixels, never as none', () => {
  const cases = [
    [{width: 800, height: 600}, 1, {width: 800, height: 600}],
    [{width: 800, height: 600}, 2, {width: 1600, height: 1200}],
    [{width: 333.4, height: 250.2}, 1.5, {width: 500, height: 375}],
    // A hidden stage has no size: the view still has a pixel to place the picture in.
    [{width: 0, height: 0}, 2, {width: 1, height: 1}],
  ];
  for (const [box, ratio, pixels] of cases)
    assert.deepEqual(devicePixels(box, ratio), pixels, JSON.stringify(box));
});

test('the canvas has a pixel for every device pixel its box covers', () => {
  for (const ratio of [1, 1.25, 1.5, 2, 3]) {
    const placement = viewPlacement([40, 30, 1280, 800, 4, 4], ratio);
    assert.equal(parseFloat(placement.style.width) * ratio, placement.width, 'at ' + ratio);
    assert.equal(parseFloat(placement.style.height) * ratio, placement.height, 'at ' + ratio);
    assert.equal(parseFloat(placement.style.left) * ratio, 40, 'at ' + ratio);
    assert.equal(parseFloat(placement.style.top) * ratio, 30, 'at ' + ratio);
    assert.deepEqual(placement.prescaled, {width: 1280, height: 800});
  }
});

test('an unknown scale mode is the sharp one', () => {
  const cases =
      [['sharp', 'sharp'], ['pixel', 'pixel'], ['square', 'square'], ['huge', 'sharp'], [null, 'sharp']];
  for (const [asked, mode] of cases) assert.equal(scaleModeOf(asked), mode, String(asked));
});

test('the screen\'s text is copied without trailing spaces and blank rows at the end', () => {
  const cases = [
    ['Chart  \n\n  Day 1 \n   \n\n', 'Chart\n\n  Day 1\n'],
    ['K\u00F8ge\n', 'K\u00F8ge\n'],
    ['   \n   ', '\n'],
    ['', '\n'],
  ];
  for (const [rows, text] of cases) assert.equal(screenText(rows), text, JSON.stringify(rows));
});

test('the address\'s clock fixes the time of day, and only a time of day does', () => {
  const now = new Date(2024, 0, 2, 3, 4, 5);
  const cases = [
    ['12:00:07', 43207],
    ['00:00:00', 0],
    ['23:59:59', 86399],
    ['24:00:00', 3 * 3600 + 4 * 60 + 5],
    ['7:00:00', 3 * 3600 + 4 * 60 + 5],
    ['12:60:00', 3 * 3600 + 4 * 60 + 5],
    ['12:00:07 ', 3 * 3600 + 4 * 60 + 5],
    [null, 3 * 3600 + 4 * 60 + 5],
  ];
  for (const [fixed, seconds] of cases) assert.equal(secondsOfDay(fixed, now), seconds, String(fixed));
});

test('a screenshot is named by the local time it was taken', () => {
  assert.equal(timestamp(new Date(2024, 0, 2, 3, 4, 5)), '20240102-030405');
  assert.equal(timestamp(new Date(1999, 11, 31, 23, 59, 58)), '19991231-235958');
});

test('the enlargement is 1280x960, each pixel the screen pixel it covers, 4 wide and 4 or 5 high', () => {
  // A screen whose every pixel has its own colour: its column in red and green, its row in blue.
  const screen = new Uint8ClampedArray(320 * 200 * 4);
  for (let y = 0; y < 200; ++y)
    for (let x = 0; x < 320; ++x) screen.set([x & 0xFF, x >> 8, y, 255], (y * 320 + x) * 4);
  const large = enlarge(screen);
  assert.equal(large.length, LARGE_WIDTH * LARGE_HEIGHT * 4);
  const heights = new Map();
  for (let y = 0; y < LARGE_HEIGHT; ++y) {
    const row = large[(y * LARGE_WIDTH) * 4 + 2];
    heights.set(row, (heights.get(row) || 0) + 1);
    for (let x = 0; x < LARGE_WIDTH; x += 7) {
      const at = (y * LARGE_WIDTH + x) * 4;
      assert.equal(large[at] + 256 * large[at + 1], Math.floor(x / 4), 'x=' + x + ' y=' + y);
      assert.equal(large[at + 2], row);
    }
  }
  assert.equal(heights.size, 200, 'every row of the screen is shown');
  assert.ok([...heights.values()].every((h) => h === 4 || h === 5), 'rows 4 or 5 high');
  assert.deepEqual(
      screenshotNames('20270102-063000'),
      {exact: 'brinemark-20270102-063000.png', large: 'brinemark-20270102-063000-1280x960.png'});
});
