// The screenshots the page offers: the exact 320x200 screen, and beside it a 4:3 enlargement of
// 1280x960 made of whole screen pixels (nearest pixels, never smoothed) that can be shared as it is.
export const LARGE_WIDTH = 1280;
export const LARGE_HEIGHT = 960;

// The enlargement of a 320x200 RGBA picture: each of its pixels is the screen pixel it covers,
// 4 wide and 4 or 5 high.
export function enlarge(rgba, width = 320, height = 200) {
  const large = new Uint8ClampedArray(LARGE_WIDTH * LARGE_HEIGHT * 4);
  for (let y = 0; y < LARGE_HEIGHT; ++y) {
    const from = Math.floor(y * height / LARGE_HEIGHT) * width;
    for (let x = 0; x < LARGE_WIDTH; ++x) {
      const at = (from + Math.floor(x * width / LARGE_WIDTH)) * 4;
      large.set(rgba.subarray(at, at + 4), (y * LARGE_WIDTH + x) * 4);
    }
  }
  return large;
}

// The two files' names, by the time they were taken.
export function screenshotNames(stamp) {
  return {exact: 'brinemark-' + stamp + '.png', large: 'brinemark-' + stamp + '-1280x960.png'};
}
