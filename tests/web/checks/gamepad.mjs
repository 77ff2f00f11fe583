// The page played with a game controller alone: a scripted pad of the standard mapping stands in
// navigator.getGamepads, as a browser gives one, and starts the game, answers, types the captain's
// name through the pad's key panel, sails to the first ship, fights it with cannon and aims; each
// screen is the headless runner's for the same keys.
import {PadPanel} from '../../../host/web/page/gamepad.js';

// The scripted pad, in the page before its scripts: window.testPad.hold(button or axes, ms) holds
// a button (or the stick) for at least that long and until the page has read it twice, then lets
// go and waits until the page has read that. The first press connects the pad, as in a browser.
function scriptedPad() {
  const pad = {
    id: 'Brinemark test pad (STANDARD GAMEPAD)',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
  };
  let reads = 0;
  let connected = false;
  navigator.getGamepads = () => {
    reads += 1;
    return [connected ? pad : null, null, null, null];
  };
  const readTwice = () => new Promise((resolve) => {
    const from = reads;
    const look = () => (reads >= from + 2 ? resolve() : setTimeout(look, 5));
    look();
  });
  const set = (what, on) => {
    if (typeof what === 'number') {
      pad.buttons[what] = {pressed: on, touched: on, value: on ? 1 : 0};
    } else {
      pad.axes[0] = on ? what.x : 0;
      pad.axes[1] = on ? what.y : 0;
    }
    pad.timestamp = performance.now();
  };
  window.testPad = {
    async hold(what, milliseconds) {
      set(what, true);
      if (!connected) {
        connected = true;
        const event = new Event('gamepadconnected');
        event.gamepad = pad;
        window.dispatchEvent(event);
      }
      await Promise.all([readTwice(), new Promise((resolve) => setTimeout(resolve, milliseconds))]);
      set(what, false);
      await readTwice();
    },
  };
}

// The standard mapping's buttons.
const A = 0;
const B = 1;
const Y = 3;
const UP = 12;
const DOWN = 13;
const LEFT = 14;
const RIGHT = 15;

// The d-pad's way to a key of the panel from where its highlight is: the fewest presses.
function wayTo(from, label) {
  const moves = [[UP, 0, -1], [DOWN, 0, 1], [LEFT, -1, 0], [RIGHT, 1, 0]];
  const next = [{panel: from, way: []}];
  const seen = new Set([from.row + ',' + from.column]);
  while (next.length) {
    const {panel, way} = next.shift();
    if (panel.highlighted[0] === label) return way;
    for (const [button, dx, dy] of moves) {
      const on = Object.assign(new PadPanel(), panel);
      on.move(dx, dy);
      if (seen.has(on.row + ',' + on.column)) continue;
      seen.add(on.row + ',' + on.column);
      next.push({panel: on, way: [...way, [button, dx, dy]]});
    }
  }
  throw new Error('no key ' + label + ' on the pad\'s panel');
}

// `t` holds what the main test shares: check, expect, openPage, reference, expectScreen,
// waitForKeyWait and CLOCK.
export async function checkGamepad(t) {
  await t.check('a game controller alone plays to the first battle as the runner does', async () => {
    const {context, page} = await t.openPage('?clock=' + t.CLOCK);
    await page.addInitScript(scriptedPad);
    // The player has switched game controllers on (the page reads none until then).
    await page.addInitScript(() => localStorage.setItem('brinemark.settings', 'gamepad = yes\n'));
    await page.reload();
    await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
    const model = new PadPanel();
    const hold = (what, milliseconds = 40) =>
        page.evaluate(([w, ms]) => window.testPad.hold(w, ms), [what, milliseconds]);
    // The buttons of a step, each once the game waits for a key; a panel key by its label.
    const play = async (steps) => {
      for (const step of steps) {
        await t.waitForKeyWait(page);
        if (typeof step === 'string') {
          for (const [button, dx, dy] of wayTo(model, step)) {
            await hold(button);
            model.move(dx, dy);
          }
          await hold(A);
          model.press();
        } else {
          await hold(step, step === A || step === B || step === Y ? 40 : 250);
          if (step === Y) model.shown = !model.shown;
        }
      }
      await t.waitForKeyWait(page);
    };
    // The first press starts the page, as a key does, and reaches no screen of the game.
    await hold(A);
    await t.waitForKeyWait(page);
    await t.expectScreen(page, t.reference(t.CLOCK, ''));
    const NORTH_EAST = {x: 0.71, y: -0.71};
    const stages = [
      ['the sound menu, kept as it is, and the ship', [A, A, A], '{Enter}{Enter}{Enter}'],
      ['the name typed on the pad\'s panel', [Y, 'Caps', 't', 'Caps', 'o', 'm', Y], 'Tom'],
      ['B takes back a letter', [B, Y, 'm', Y], '{Backspace}m'],
      ['the name ends, and the chart', [A, A], '{Enter}{Enter}'],
      ['the d-pad sails east: a ship', [RIGHT], '6'],
      ['attack, and shoot it out', [Y, 'a', 's', Y], 'as'],
      ['the stick aims north-east', [NORTH_EAST], '9'],
    ];
    let keys = '';
    for (const [what, steps, typed] of stages) {
      await play(steps);
      keys += typed;
      try {
        await t.expectScreen(page, t.reference(t.CLOCK, keys));
      } catch (error) {
        throw new Error(what + ' (' + keys + '): ' + error.message);
      }
    }
    t.expect(
        await page.evaluate(() => document.getElementById('pad-panel').hidden),
        'the pad\'s panel is still shown');
    await context.close();
  });
}
