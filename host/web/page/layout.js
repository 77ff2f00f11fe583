// The picture's place on the page. The program (Module._bmLayout, the scaling the window uses too)
// decides where the 320x200 screen goes in the stage's device pixels; these turn the stage's box
// into device pixels and that rectangle into the canvas's size and its box on the page.

export const WIDTH = 320;
export const HEIGHT = 200;
export const SCALE_MODES = ['sharp', 'pixel', 'square'];

// The scale mode asked for in the address, or 'sharp'.
export function scaleModeOf(asked) {
  return SCALE_MODES.includes(asked) ? asked : 'sharp';
}

// The stage's size in device pixels (never none, which the view cannot divide).
export function devicePixels(box, ratio) {
  return {
    width: Math.max(1, Math.round(box.width * ratio)),
    height: Math.max(1, Math.round(box.height * ratio)),
  };
}

// The canvas for the view's rectangle [x, y, width, height, prescaleX, prescaleY] in device pixels:
// a pixel for every device pixel it covers, so that the browser does not scale it again and the
// picture is sharp on screens of any density. `style` is its box in CSS pixels; `prescaled` the
// size of the whole-number upscale that sharp scaling smooths from.
export function viewPlacement(rectangle, ratio) {
  const [x, y, width, height, prescaleX, prescaleY] = rectangle;
  return {
    width,
    height,
    style: {
      left: x / ratio + 'px',
      top: y / ratio + 'px',
      width: width / ratio + 'px',
      height: height / ratio + 'px',
    },
    prescaled: {width: WIDTH * prescaleX, height: HEIGHT * prescaleY},
  };
}
