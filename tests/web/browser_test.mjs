// The web page in a real browser: one of Chromium, Firefox and WebKit (engines.mjs drives each
// behind the same Page) plays the page served from the web build and is held to the headless
// runner: for the same clock and keys the canvas shows the runner's --png exactly and the screen
// reader's region its --screen text. It also plays with real key and touch events, reloads to find
// the record kept, and checks that nothing reaches the console and no request leaves the page's
// origin. The checks use only the Page of engines.mjs, so that each runs alike in every engine.
//
//     node browser_test.mjs WEB_BUILD_DIR BRINEMARK_HEADLESS [chromium|firefox|webkit]
//
// Exit status 0 when every check passes, 1 when one fails, 77 (skipped) when something it needs
// is missing; under CI (CI set) a missing piece is a failure.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {checkGamepad} from './checks/gamepad.mjs';
import {voyageChecks} from './checks/voyages.mjs';
import {ENGINE_NAMES, launchEngine, Missing} from './engines.mjs';

const [webArg, runnerArg, engineName = 'chromium'] = process.argv.slice(2);
const webDir = webArg && path.resolve(webArg);
const runner = runnerArg && path.resolve(runnerArg);

function missing(what) {
  console.error('browser test: ' + what);
  process.exit(process.env.CI ? 1 : 77);
}

if (!webDir || !runner || !ENGINE_NAMES.includes(engineName))
  missing('usage: node browser_test.mjs WEB_BUILD_DIR BRINEMARK_HEADLESS [' + ENGINE_NAMES.join('|') + ']');
const built = (file) => {
  if (!fs.existsSync(path.join(webDir, file)))
    missing('the web build has no ' + file + ' (make web builds it)');
};
['index.html', 'page.js', 'data_files.js', 'brinemark.js', 'brinemark.wasm'].forEach(built);
// The data files' names, from the module the web build makes of the game's list for the page.
const dataFiles = fs.readFileSync(path.join(webDir, 'data_files.js'), 'utf8');
const {DATA_FILES} = await import('data:text/javascript,' + encodeURIComponent(dataFiles));
DATA_FILES.forEach((name) => built('data/' + name));
if (!fs.existsSync(runner)) missing('no headless runner at ' + runner);

// ---- The headless runner's reference -------------------------------------------------------------

function decodePng(file) {
  // 8-bit RGB (the runner's) or RGBA (the browser's), not interlaced; the result is RGB.
  const bytes = fs.readFileSync(file);
  let channels = 3;
  let at = 8;
  let width = 0;
  let height = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0)
        throw new Error(file + ': not 8-bit RGB');
      channels = body[9] === 6 ? 4 : 3;
    }
    if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = new Uint8Array(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0; i < width * height; ++i)
    for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = pixels[i * channels + k];
  return {width, height, rgb};
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brinemark-browser-'));

// Plays the keys on the runner in `dir` (made with the data files when new); the screen's text
// rows and pixels where it stops.
function reference(clock, keys, dir = fs.mkdtempSync(path.join(scratch, 'run-'))) {
  for (const f of DATA_FILES)
    if (!fs.existsSync(path.join(dir, f))) fs.copyFileSync(path.join(webDir, 'data', f), path.join(dir, f));
  const png = path.join(dir, 'screen.png');
  const screen = execFileSync(
      runner, ['--dir', dir, '--clock', clock, '--keys', keys, '--screen', '--png', png], {encoding: 'utf8'});
  return {screen, picture: decodePng(png), dir};
}

// Whether `spoken` is what a screen reader hears of the runner's screen: its rows with picture
// cells left out (the runner shows them as '?', as it shows a question mark, or as the block or
// shade glyph they look like, which the game never prints), trailing spaces and blank rows dropped.
function readsAs(screen, spoken) {
  const rows = screen.split('\n').slice(0, 25);
  const heard = spoken.split('\n');
  if (heard.pop() !== '') return false;
  const picture = (c) => c === '?' || (c >= '\u2580' && c <= '\u259F');
  const rowMatches = (row, line) => {
    const cells = [...row];
    const said = [...line];
    return said.length <= cells.length && !line.endsWith(' ') &&
        cells.every(
            (c, k) =>
                k < said.length ? said[k] === c || (picture(c) && said[k] === ' ') : c === ' ' || picture(c));
  };
  const match = (i, j) => {
    if (i === rows.length) return j === heard.length;
    if ([...rows[i]].every((c) => c === ' ' || picture(c)) && match(i + 1, j)) return true;
    return j < heard.length && rowMatches(rows[i], heard[j]) && match(i + 1, j + 1);
  };
  return match(0, 0);
}

// ---- The page's server ---------------------------------------------------------------------------

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json'
};
let hidden = null;           // a file the server answers 404 for
let offline = false;         // the server answers nothing, as if the network were gone
const requests = new Map();  // how often each path was asked for
// A server that compresses, as many do (gzip, its length the compressed one): with `held` it
// keeps the last bytes of the program back until `held.release()` is called.
let compressing = null;
let engine = null;
const server = http.createServer((request, response) => {
  if (offline) {
    request.socket.destroy();
    return;
  }
  const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  requests.set(name, (requests.get(name) || 0) + 1);
  if (name === hidden) {
    response.writeHead(404, 'Not Found');
    response.end();
    return;
  }
  const file = path.join(webDir, name.endsWith('/') ? name + 'index.html' : name);
  if (!file.startsWith(path.resolve(webDir)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  const type = TYPES[path.extname(file)] || 'application/octet-stream';
  // An engine whose driver cannot listen to the page has its recorder put first into the page.
  const first = engine && path.extname(file) === '.html' ? engine.firstScript() : '';
  const read = () => first ?
      Buffer.from(fs.readFileSync(file, 'utf8').replace('<head>', '<head>\n<script>' + first + '</script>')) :
      fs.readFileSync(file);
  if (compressing) {
    const body = zlib.gzipSync(read());
    response.writeHead(
        200, {'Content-Type': type, 'Content-Encoding': 'gzip', 'Content-Length': body.length});
    if (name !== '/brinemark.wasm' || !compressing.held) {
      response.end(body);
      return;
    }
    const kept = 2000;
    response.write(body.subarray(0, body.length - kept));
    compressing.holding();
    compressing.held.then(() => response.end(body.subarray(body.length - kept)));
    return;
  }
  response.writeHead(200, {'Content-Type': type});
  if (first) {
    response.end(read());
    return;
  }
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;

// ---- The checks ----------------------------------------------------------------------------------

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    ++passed;
    console.log('PASS ' + name);
  } catch (error) {
    ++failed;
    console.log('FAIL ' + name + ': ' + (error && error.stack ? error.stack : error));
  }
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}

const problems = [];  // console errors, page errors and requests to elsewhere, from every page
try {
  engine = await launchEngine(engineName, {origin, problems, serverOffline: (on) => offline = on});
} catch (error) {
  if (error instanceof Missing) missing(error.message);
  throw error;
}
console.log('browser test in ' + engine.version);
// What this engine cannot be asked, and how the checks do without it.
for (const [what, how] of Object.entries(engine.cannot)) console.log('NOTE ' + what + ': ' + how);

// A page of its own browser context (its own storage), with the options viewport,
// deviceScaleFactor, hasTouch and isMobile, at the page's address with `query`; `init` is a script
// that runs before the page's own at each load.
async function openPage(query, options = {}) {
  const context = options.context || await engine.newContext(options.contextOptions || {});
  const page = await context.newPage();
  if (options.init) await page.addInitScript(options.init);
  await page.goto(origin + '/' + query);
  return {context, page};
}

async function start(page, {touch = false} = {}) {
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  if (touch) {
    await page.tap('#gate');
    // Without touch events the page does not know a touch screen: its button shows the key panel.
    if (engine.cannot.touch) await page.click('#touch-toggle');
  } else {
    await page.click('#gate');
  }
}

async function waitForKeyWait(page) {
  await page.waitForFunction(
      () => window.brinemark.waiting || window.brinemark.phase === 'ended', null, {timeout: 30000});
}

async function canvasRgb(page) {
  const rgba = await page.evaluate(
      () => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data));
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0; i < 320 * 200; ++i)
    for (let c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  return rgb;
}

async function expectScreen(page, ref) {
  const rgb = await canvasRgb(page);
  expect(ref.picture.width === 320 && ref.picture.height === 200, 'the runner\'s picture is not 320x200');
  const want = ref.picture.rgb;
  let differ = 0;
  let first = -1;
  for (let i = 0; i < rgb.length; i += 3) {
    if (rgb[i] !== want[i] || rgb[i + 1] !== want[i + 1] || rgb[i + 2] !== want[i + 2]) {
      if (first < 0) first = i / 3;
      ++differ;
    }
  }
  const at = 'x=' + (first % 320) + ' y=' + Math.floor(first / 320);
  expect(differ === 0, differ + ' pixels differ from the runner\'s, the first at ' + at);
}

const CLOCK = '12:00:07';
const CHART = 'x0Tom{Enter}{Enter}';
// Where the game is, the keys that take it there, and on the chart the ship's whereabouts read
// after the screen (the game's state says where the ship is: at the start, west of Kalundborg's
// bay).
const START_PLACE = 'At sea. Kalundborg 3 moves to the south; the nearest coast 1 move to the north-east.';
const POINTS = [
  ['title', '', ''],
  ['chart', CHART, START_PLACE],
  ['a cannon battle', CHART + '6as', ''],
  ['a port', `${CHART}2f136x${'4'.repeat(10)}${'{none}'.repeat(40)}`, ''],
];

for (const [name, keys, place] of POINTS) {
  await check('the page shows ' + name + ' as the runner does, and reads its text aloud', async () => {
    const ref = reference(CLOCK, keys);
    const query = '?clock=' + CLOCK + '&read' + (keys ? '&keys=' + encodeURIComponent(keys) : '');
    const {context, page} = await openPage(query);
    await start(page);
    await waitForKeyWait(page);
    await expectScreen(page, ref);
    const spoken = await page.evaluate(() => document.getElementById('spoken').textContent);
    const said = await page.evaluate(() => [window.brinemark.readableText, window.brinemark.place]);
    expect(readsAs(ref.screen, said[0]), 'the region reads\n' + said[0] + '\nfor\n' + ref.screen);
    expect(said[1] === place, 'the whereabouts read "' + said[1] + '", not "' + place + '"');
    expect(spoken === said[0] + (place ? place + '\n' : ''), 'the region says\n' + spoken);
    const text = await page.evaluate(() => window.brinemark.screenText);
    expect(text === ref.screen, 'the screen reads\n' + text + '\nnot\n' + ref.screen);
    await context.close();
  });
}

// Real key events, each typed when the game waits for it (a question discards keys typed ahead).
async function type(page, keys) {
  for (const key of keys) {
    await waitForKeyWait(page);
    await page.keyboard.press(key);
  }
  await waitForKeyWait(page);
}
const NAME_KEYS = ['x', '0', 'T', 'o', 'm', 'Enter', 'Enter'];

// The loudest sample of the title's tune at each volume and tone the page keeps: the loudest
// level is a quarter of full scale, volume 50 a quarter of that, and muted or at 0 nothing.
const LOUDNESS = [
  ['volume = 100\ntone = raw', 0.2, 0.26],
  ['volume = 100', 0.2, 0.3],
  ['volume = 50', 0.03, 0.08],
  ['volume = 0', 0, 0],
  ['muted = yes', 0, 0],
];
await check('the music reaches Web Audio at the volume the settings keep', async () => {
  for (const [kept, lowest, highest] of LOUDNESS) {
    const {context, page} = await openPage('?clock=' + CLOCK + '&keys=x1');
    await page.addInitScript((text) => localStorage.setItem('brinemark.settings', text), kept);
    await page.reload();
    await start(page);
    // The tune's first notes (two and a half seconds of sound), then the loudest sample so far.
    await page.waitForFunction(() => window.brinemark.audioPeriods > 120, null, {timeout: 20000});
    const loudest = await page.evaluate(() => window.brinemark.loudest);
    expect(loudest >= lowest && loudest <= highest, kept + ': the loudest sample is ' + loudest);
    await context.close();
  }
});

await check(
    'a key starts the page without reaching the game; F1 opens the game\'s help, not the browser\'s; ' +
        'the page\'s own keys never reach the game',
    async () => {
      const {context, page} = await openPage('?clock=' + CLOCK);
      await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
      await page.keyboard.press('x');
      await waitForKeyWait(page);
      await expectScreen(page, reference(CLOCK, ''));
      await type(page, [...NAME_KEYS, 'F1']);
      const help = reference(CLOCK, CHART + '{F1}');
      await expectScreen(page, help);
      const waits = await page.evaluate(() => window.brinemark.waits);
      await page.keyboard.press('Alt+m');
      expect(await page.title() === 'Brinemark (muted)', 'Alt+M did not mute: ' + await page.title());
      await page.keyboard.press('Alt+m');
      expect(await page.title() === 'Brinemark', 'Alt+M did not unmute');
      // Space works the focused switch, as a keyboard's user expects, and does not reach the game.
      await page.focus('#read-aloud');
      await page.keyboard.press(' ');
      expect(await page.isChecked('#read-aloud'), 'Space did not work the switch');
      await page.waitForTimeout(200);
      expect(
          await page.evaluate(() => window.brinemark.waiting) &&
              await page.evaluate(() => window.brinemark.waits) === waits,
          'a page key reached the game');
      await expectScreen(page, help);
      await context.close();
    });

await check(
    'the screenshot offers the exact screen and its 1280x960 enlargement in whole pixels', async () => {
      const ref = reference(CLOCK, CHART);
      const {context, page} = await openPage('?clock=' + CLOCK + '&keys=' + encodeURIComponent(CHART));
      await start(page);
      await waitForKeyWait(page);
      await page.click('#screenshot');
      await page.waitForFunction(() => !document.getElementById('shots').hidden);
      // Each link's name and file, as the browser would save it.
      const shots = await page.evaluate(async () => {
        const files = [];
        for (const id of ['shot-exact', 'shot-large']) {
          const link = document.getElementById(id);
          const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
          files.push(
              {name: link.download, bytes: Array.from(bytes), focused: document.activeElement === link});
        }
        return files;
      });
      const [exact, large] = shots.map((shot) => {
        const file = path.join(scratch, shot.name);
        fs.writeFileSync(file, Uint8Array.from(shot.bytes));
        return {...shot, picture: decodePng(file)};
      });
      const stamp = /^brinemark-(\d{8}-\d{6})\.png$/.exec(exact.name);
      expect(
          stamp && large.name === 'brinemark-' + stamp[1] + '-1280x960.png',
          'named ' + exact.name + ', ' + large.name);
      expect(exact.focused, 'the focus is not on the first picture\'s link');
      expect(exact.picture.width === 320 && exact.picture.height === 200, 'the exact picture is not 320x200');
      expect(
          Buffer.compare(Buffer.from(exact.picture.rgb), Buffer.from(ref.picture.rgb)) === 0,
          'the exact picture differs from the runner\'s');
      expect(large.picture.width === 1280 && large.picture.height === 960, 'the enlargement is not 1280x960');
      let wrong = 0;
      for (let y = 0; y < 960; ++y)
        for (let x = 0; x < 1280; ++x)
          for (let c = 0; c < 3; ++c)
            if (large.picture.rgb[(y * 1280 + x) * 3 + c] !==
                ref.picture.rgb[(Math.floor(y * 200 / 960) * 320 + Math.floor(x / 4)) * 3 + c])
              ++wrong;
      expect(wrong === 0, wrong + ' colour values of the enlargement are not its screen pixel\'s');
      // Esc closes the links and stays the page's: the chart still waits for the helm.
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('shots').hidden);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
      expect(await page.evaluate(() => window.brinemark.waiting), 'Esc reached the game');
      await expectScreen(page, ref);
      await context.close();
    });

await check(
    'each scale mode fills the page at its shape, a canvas pixel to each pixel of a high-density screen',
    async () => {
      const {context, page} = await openPage(
          '?clock=' + CLOCK + '&keys=' + encodeURIComponent(CHART),
          {contextOptions: {viewport: {width: 1000, height: 800}, deviceScaleFactor: 2}});
      await start(page);
      await waitForKeyWait(page);
      for (const mode of ['sharp', 'pixel', 'square']) {
        await page.selectOption('#scale', mode);
        const view = await page.evaluate(() => {
          const canvas = document.getElementById('view');
          const box = canvas.getBoundingClientRect();
          const stage = document.getElementById('stage').getBoundingClientRect();
          const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          const screen = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
          // Where the picture has whole pixels per screen pixel, each shows its screen pixel.
          let wrong = 0;
          const sx = canvas.width / 320;
          const sy = canvas.height / 200;
          if (Number.isInteger(sx) && Number.isInteger(sy))
            for (let y = 0; y < canvas.height; ++y)
              for (let x = 0; x < canvas.width; ++x)
                for (let c = 0; c < 3; ++c)
                  if (shown[(y * canvas.width + x) * 4 + c] !==
                      screen[(Math.floor(y / sy) * 320 + Math.floor(x / sx)) * 4 + c])
                    ++wrong;
          return {
            width: canvas.width,
            height: canvas.height,
            cssWidth: box.width,
            cssHeight: box.height,
            left: box.left - stage.left,
            right: stage.right - box.right,
            top: box.top - stage.top,
            bottom: stage.bottom - box.bottom,
            wrong
          };
        });
        expect(
            view.width === view.cssWidth * 2 && view.height === view.cssHeight * 2,
            mode + ': the canvas is scaled again by the browser: ' + JSON.stringify(view));
        expect(
            Math.abs(view.left - view.right) <= 1 && Math.abs(view.top - view.bottom) <= 1,
            mode + ': the picture is not centred: ' + JSON.stringify(view));
        if (mode === 'sharp') expect(Math.abs(view.width / view.height - 4 / 3) < 0.01, 'sharp is not 4:3');
        if (mode !== 'sharp') {
          expect(
              view.width % 320 === 0 && view.height % 200 === 0,
              mode + ': no whole pixels: ' + JSON.stringify(view));
          expect(view.wrong === 0, mode + ': ' + view.wrong + ' colour values differ from the screen\'s');
        }
        if (mode === 'square') expect(view.width / 320 === view.height / 200, 'square pixels are not square');
      }
      await context.close();
    });

// A French layout's top row: "&" and "à" where the digits are. The sound menu takes its digit by
// position, the captain's name the letters the layout shows ("é" for 2, "&" for 1).
await check('on a French layout a menu takes its digits by position and a name the letters', async () => {
  const {context, page} = await openPage('?clock=' + CLOCK);
  await start(page);
  await waitForKeyWait(page);
  // Each key once the game waits for the next (a question discards keys typed ahead).
  const french = async (code, key) => {
    const waits = await page.evaluate(() => window.brinemark.waits);
    await page.evaluate(([c, k]) => {
      for (const type of ['keydown', 'keyup'])
        window.dispatchEvent(new KeyboardEvent(type, {code: c, key: k, bubbles: true, cancelable: true}));
    }, [code, key]);
    await page.waitForFunction((w) => window.brinemark.waits > w && window.brinemark.waiting, waits);
  };
  await french('KeyX', 'x');
  // The sound menu: 0, silence; then the key after the ship is shown, and the name is asked.
  await french('Digit0', '\u00E0');
  await french('Enter', 'Enter');
  await page.waitForFunction(() => window.brinemark.lineInput === true);
  for (const [code, key] of [['KeyZ', 'Z'], ['KeyO', 'o'], ['Digit2', '\u00E9'], ['Digit1', '&']])
    await french(code, key);
  const text = await page.evaluate(() => window.brinemark.screenText);
  expect(text.includes('What is your name ?? Zo\u00E9&'), 'the name reads\n' + text);
  await context.close();
});

// Text without key presses, as an input method or an on-screen keyboard gives it, types a name.
await check('text that comes without a key press types the captain\'s name', async () => {
  const {context, page} = await openPage('?clock=' + CLOCK);
  await start(page);
  for (const key of ['x', '0', 'Enter']) {
    await waitForKeyWait(page);
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => window.brinemark.lineInput === true, null, {timeout: 30000});
  await page.focus('#stage');
  await page.keyboard.insertText('Zo\u00E9');
  // The screen's text is taken at the next wait for a key: Enter ends the name.
  await page.keyboard.press('Enter');
  await waitForKeyWait(page);
  const text = await page.evaluate(() => window.brinemark.screenText);
  expect(text.includes('What is your name ?? Zo\u00E9'), 'the name reads\n' + text);
  expect(
      await page.evaluate(() => {
        const stage = document.getElementById('stage');
        const loose =
            Array.from(stage.childNodes)
                .filter((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '');
        return loose.length === 0 && stage.firstChild.textContent === '\u200B';
      }),
      'text was left in the page');
  await context.close();
});

await check('the touch panel plays a move', async () => {
  const ref = reference(CLOCK, CHART + '6');
  const {context, page} = await openPage(
      '?clock=' + CLOCK + '&keys=' + encodeURIComponent(CHART),
      {contextOptions: {hasTouch: true, isMobile: true, viewport: {width: 800, height: 1000}}});
  await start(page, {touch: true});
  await waitForKeyWait(page);
  expect(await page.isVisible('#touch-keys'), 'the key panel is not shown on a touch screen');
  await page.tap('#touch-keys button[data-key="6"]');
  await waitForKeyWait(page);
  await expectScreen(page, ref);
  await context.close();
});

await check('the touch panel\'s text field types the captain\'s name', async () => {
  // Past the sound menu and the ship's picture to the name's question.
  const ref = reference(CLOCK, 'x0xTom{Enter}{Enter}');
  const {context, page} = await openPage(
      '?clock=' + CLOCK + '&keys=x0x',
      {contextOptions: {hasTouch: true, isMobile: true, viewport: {width: 800, height: 1000}}});
  await start(page, {touch: true});
  await waitForKeyWait(page);
  await page.fill('#typed', 'Tom');
  await page.tap('#typing button');
  await waitForKeyWait(page);
  await page.tap('#touch-keys button[data-key="Enter"]');
  await waitForKeyWait(page);
  await expectScreen(page, ref);
  await context.close();
});

// A phone player's first minute, at a phone's size: the whole picture at the top with the key
// panel and its text field below it, none of them scrolled away nor off the side, the game played
// on the panel and a name typed with the phone's own keyboard into the screen.
await check('on a phone the picture and the key panel fit, and its keyboard types a name', async () => {
  const ref = reference(CLOCK, '00{Enter}Tom{Enter}');
  const {context, page} = await openPage(
      '?clock=' + CLOCK,
      {contextOptions: {hasTouch: true, isMobile: true, viewport: {width: 390, height: 844}}});
  await start(page, {touch: true});
  await waitForKeyWait(page);
  // What of the picture and the panel lies outside the viewport, or is covered where a finger
  // would touch it.
  const outOfReach = () => page.evaluate(() => {
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth &&
          box.bottom <= innerHeight && (hit === element || element.contains(hit));
    };
    const wanted = [
      document.getElementById('view'), ...document.querySelectorAll('#touch-keys button'),
      document.getElementById('typed'), document.querySelector('#typing button')
    ];
    const away =
        wanted.filter((element) => !shown(element)).map((e) => e.dataset.key || e.id || e.textContent);
    if (document.documentElement.scrollWidth > innerWidth) away.push('the page is wider than the screen');
    if (scrollY !== 0) away.push('the page is scrolled by ' + scrollY);
    return away;
  });
  let away = await outOfReach();
  expect(away.length === 0, 'out of reach on a phone: ' + away.join(', '));
  // The picture as wide as the page (less a desktop browser's scroll bar, where it has one).
  const picture = await page.evaluate(() => document.getElementById('view').getBoundingClientRect().width);
  const width = await page.evaluate(() => document.documentElement.clientWidth);
  expect(picture >= width - 2, 'the picture is ' + picture + ' pixels wide on a ' + width + '-pixel page');
  for (const key of ['0', '0', 'Enter']) {
    await page.tap('#touch-keys button[data-key="' + key + '"]');
    await waitForKeyWait(page);
  }
  await page.waitForFunction(() => window.brinemark.lineInput === true, null, {timeout: 30000});
  // A touch on the screen while it asks a name brings up the phone's keyboard; its text comes
  // without key presses.
  await page.tap('#stage');
  await page.keyboard.insertText('Tom');
  await page.tap('#touch-keys button[data-key="Enter"]');
  await waitForKeyWait(page);
  await expectScreen(page, ref);
  away = await outOfReach();
  expect(away.length === 0, 'out of reach after the name: ' + away.join(', '));
  await context.close();
});

await check('the record of a finished game is still there after a reload', async () => {
  // A sinking for 30 points, then Esc: the name for the record, and the game ends. The runner
  // plays it too, then shows the title with the record it left.
  const game = `${CHART}6ab${'f'.repeat(20)}s{Esc}{Esc}xTom{Enter}x`;
  const first = reference(CLOCK, game);
  const ref = reference(CLOCK, '', first.dir);
  expect(ref.screen.includes('Tom'), 'the runner kept no record');
  const {context, page} = await openPage('?clock=' + CLOCK + '&keys=' + encodeURIComponent(game));
  await start(page);
  await page.waitForFunction(() => window.brinemark.phase === 'ended', null, {timeout: 30000});
  expect(await page.evaluate(() => window.brinemark.exitStatus) === 0, 'the game did not end well');
  // The record and the voyage's log are stored (the game is over: nothing to continue).
  await page.evaluate(() => Promise.all([window.brinemark.writes, window.brinemark.voyageWrites]));
  await page.goto(origin + '/?clock=' + CLOCK);
  await start(page);
  await waitForKeyWait(page);
  await expectScreen(page, ref);
  await context.close();
});

await check(
    'the page can be installed, its first visit fetches each file once, and it plays offline', async () => {
      requests.clear();
      const {context, page} = await openPage('?clock=' + CLOCK);
      await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
      await page.evaluate(() => navigator.serviceWorker.ready);
      // The offline copy is made as well, and the game's sound started: nothing was fetched twice.
      await start(page);
      await waitForKeyWait(page);
      // WebKit's driven browser keeps no cache that its service worker shares (engine.cannot.sharedCache).
      const twice = [...requests].filter(([, count]) => count > (engine.cannot.sharedCache ? 2 : 1));
      expect(twice.length === 0, 'fetched more than once: ' + JSON.stringify(twice));
      expect(requests.has('/sw.js') && requests.has('/icon-512.png'), 'no offline copy was made');
      // Only Chromium says whether the page can be installed (engine.cannot.installability).
      const errors = await page.installabilityErrors();
      // The test's browser contexts are private ones, where nothing is installed.
      const installabilityErrors = (errors || []).filter((error) => error.errorId !== 'in-incognito');
      expect(installabilityErrors.length === 0, 'not installable: ' + JSON.stringify(installabilityErrors));
      await context.setOffline(true);
      await page.reload();
      await start(page);
      await waitForKeyWait(page);
      await expectScreen(page, reference(CLOCK, ''));
      await context.close();
    });

await check('a data file that cannot load is named, with the reason', async () => {
  hidden = '/data/map.pic';
  try {
    const {context, page} = await openPage('?noworker');
    await page.waitForFunction(() => window.brinemark.phase === 'failed', null, {timeout: 30000});
    const text = await page.textContent('#loading-text');
    expect(text.includes('"map.pic"') && text.includes('404'), 'the page says: ' + text);
    await context.close();
  } finally {
    hidden = null;
  }
  // The 404 is the browser's console error of that failed load, which the check expects.
  const at = problems.findIndex((p) => p.includes('404'));
  if (at >= 0) problems.splice(at, 1);
});


// ---- For every reader --------------------------------------------------------------------------
const AXE = fs.readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// What axe-core finds wrong on the page as it is now: each rule broken, with where.
async function accessibilityFaults(page) {
  await page.evaluate(AXE);
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map(
        (v) => v.id + ' (' + v.impact + '): ' + v.nodes.map((node) => node.target.join(' ')).join(', '));
  });
}

await check(
    'axe finds nothing wrong at the gate, in play or at the end; the end is said, with the focus on ' +
        '"Play again" and the last screen in view',
    async () => {
      const {context, page} = await openPage('?clock=' + CLOCK + '&read&keys=' + encodeURIComponent(CHART));
      await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
      const gate = await page.evaluate(() => document.getElementById('gate-text').textContent);
      expect(gate === 'Click or press a key to start', 'the gate says ' + gate);
      let faults = await accessibilityFaults(page);
      expect(faults.length === 0, 'at the gate:\n' + faults.join('\n'));
      await start(page);
      await waitForKeyWait(page);
      faults = await accessibilityFaults(page);
      expect(faults.length === 0, 'on the chart:\n' + faults.join('\n'));
      // Esc ends the voyage; the closing screens, the record's name, and the last key.
      for (const key of ['Escape', 'Escape', 'x', 'T', 'o', 'm', 'Enter', 'x']) {
        if (await page.evaluate(() => window.brinemark.phase === 'ended')) break;
        await waitForKeyWait(page);
        await page.keyboard.press(key);
      }
      await page.waitForFunction(() => window.brinemark.phase === 'ended', null, {timeout: 30000});
      const end = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const view = box('view');
        const ended = box('ended');
        return {
          spoken: document.getElementById('spoken').textContent,
          focused: document.activeElement && document.activeElement.id,
          // Boxes that meet at a fraction of a pixel do not overlap.
          overlaps: ended.left < view.right - 1 && view.left < ended.right - 1 &&
              ended.top < view.bottom - 1 && view.top < ended.bottom - 1,
          view: [view.top, view.bottom],
          ended: [ended.top, ended.bottom],
          shown: ended.height > 0,
        };
      });
      expect(end.spoken === 'The game has ended.', 'at the end the region says: ' + end.spoken);
      expect(end.focused === 'again', 'at the end the focus is on ' + end.focused);
      expect(end.shown && !end.overlaps, 'the end covers the last screen: ' + JSON.stringify(end));
      faults = await accessibilityFaults(page);
      expect(faults.length === 0, 'at the end:\n' + faults.join('\n'));
      await context.close();
    });

await check('"Copy screen text" copies a picture\'s cells as spaces, as the window does', async () => {
  const ref = reference(CLOCK, CHART);
  const {context, page} = await openPage('?clock=' + CLOCK + '&keys=' + encodeURIComponent(CHART));
  await page.addInitScript(() => {
    Object.defineProperty(navigator, 'clipboard', {
      value: {
        writeText: async (text) => {
          window.copiedText = text;
        }
      },
    });
  });
  await page.reload();
  await start(page);
  await waitForKeyWait(page);
  await page.click('#copy');
  await page.waitForFunction(() => typeof window.copiedText === 'string');
  const copied = await page.evaluate(() => window.copiedText);
  // The chart's screen prints no question mark: every '?' of the runner's is a picture's cell,
  // as is a block or shade glyph.
  const rows = ref.screen.split('\n').slice(0, 25).map(
      (row) => row.replace(/[?\u2580-\u259F]/g, ' ').replace(/ +$/, ''));
  while (rows.length && rows[rows.length - 1] === '') rows.pop();
  expect(copied === rows.join('\n') + '\n', 'copied\n' + copied + '\nnot\n' + rows.join('\n'));
  await context.close();
});

await check('the start gate asks for a tap on a touch screen', async () => {
  const {context, page} = await openPage(
      '?clock=' + CLOCK,
      {contextOptions: {hasTouch: true, isMobile: true, viewport: {width: 800, height: 1000}}});
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  const gate = await page.evaluate(() => document.getElementById('gate-text').textContent);
  // Only Chromium is told that its screen is a touch screen (engine.cannot.touchScreen); the
  // others' pages ask for a click.
  const asked = engine.cannot.touchScreen ? 'Click or press a key to start' : 'Tap or press a key to start';
  expect(gate === asked, 'the gate says ' + gate);
  await context.close();
});

// ---- Sound, pause, loading, settings -----------------------------------------------------------

await check('the audio rests in silence, a pause stops the clock and the sound, a key goes on', async () => {
  // The sound menu's 1: the title's tune plays; the game then waits for the next key.
  const {context, page} = await openPage('?clock=' + CLOCK + '&keys=x1');
  await start(page);
  await page.waitForFunction(() => window.brinemark.loudest > 0.05, null, {timeout: 10000});
  await page.click('#pause');
  const before = await page.evaluate(() => ({
                                       time: window.brinemark.clock(),
                                       frames: window.brinemark.frames,
                                       audio: window.brinemark.audio()
                                     }));
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1500)));
  const after = await page.evaluate(() => ({
                                      time: window.brinemark.clock(),
                                      frames: window.brinemark.frames,
                                      audio: window.brinemark.audio(),
                                      title: document.title,
                                    }));
  expect(
      after.time === before.time,
      'the game\'s clock ran on while paused: ' + JSON.stringify([before, after]));
  expect(after.frames === before.frames, 'the screen changed while paused');
  expect(after.audio === 'suspended', 'the audio is ' + after.audio + ' while paused');
  expect(after.title === 'Brinemark (paused)', 'the title is ' + after.title);
  // A key goes on and is not the game's: the game stops where the runner does for the same keys.
  await page.keyboard.press('x');
  await page.waitForFunction(() => !window.brinemark.paused);
  await waitForKeyWait(page);
  await expectScreen(page, reference(CLOCK, 'x1'));
  // The tune over and the game waiting in silence, the audio rests.
  await page.waitForFunction(() => window.brinemark.audio() === 'suspended', null, {timeout: 30000});
  // A hidden tab pauses; the button goes on.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  expect(await page.evaluate(() => window.brinemark.paused), 'a hidden tab did not pause');
  await page.click('#pause');
  expect(!await page.evaluate(() => window.brinemark.paused), 'the button did not go on');
  await context.close();
});

await check(
    'the loading bar counts the bytes that came against all there are, compressed or not', async () => {
      let holding;
      const held = new Promise((resolve) => {
        holding = resolve;
      });
      let release;
      compressing = {
        held: new Promise((resolve) => {
          release = resolve;
        }),
        holding
      };
      try {
        const {context, page} = await openPage('?noworker');
        await held;
        // All but the program's last bytes have come: the bar is well on but not full.
        await page.waitForFunction(() => window.brinemark.loaded > 0.5, null, {timeout: 10000});
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
        const part = await page.evaluate(() => window.brinemark.loaded);
        expect(part < 1, 'the bar is full with the program\'s last bytes still to come');
        release();
        await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
        const whole = await page.evaluate(() => window.brinemark.loaded);
        expect(whole === 1, 'the bar ends at ' + whole);
        await context.close();
      } finally {
        if (release) release();
        compressing = null;
      }
    });

await check('the settings are kept for the next visit; the address\'s win for its own', async () => {
  const {context, page} = await openPage('?clock=' + CLOCK);
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  const set = (id, value) => page.evaluate(([i, v]) => {
    const control = document.getElementById(i);
    if (control.type === 'checkbox') {
      control.checked = v;
    } else {
      control.value = v;
    }
    control.dispatchEvent(new Event(control.type === 'range' ? 'input' : 'change', {bubbles: true}));
  }, [id, value]);
  await set('volume', '80');
  await set('tone', 'raw');
  await set('scale', 'pixel');
  await set('pause-hidden', false);
  await page.click('#mute');
  const shown = () => page.evaluate(() => ({
                                      volume: document.getElementById('volume').value,
                                      tone: document.getElementById('tone').value,
                                      scale: document.getElementById('scale').value,
                                      pauseHidden: document.getElementById('pause-hidden').checked,
                                      title: document.title,
                                    }));
  const kept = {volume: '80', tone: 'raw', scale: 'pixel', pauseHidden: false, title: 'Brinemark (muted)'};
  await page.reload();
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  let found = await shown();
  expect(JSON.stringify(found) === JSON.stringify(kept), 'after a reload: ' + JSON.stringify(found));
  await page.goto(origin + '/?clock=' + CLOCK + '&scale=square');
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  found = await shown();
  expect(found.scale === 'square', 'the address\'s scale did not win: ' + found.scale);
  await page.goto(origin + '/?clock=' + CLOCK);
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
  found = await shown();
  expect(
      JSON.stringify(found) === JSON.stringify(kept),
      'the address\'s scale was kept: ' + JSON.stringify(found));
  await context.close();
});

await checkGamepad({check, expect, openPage, reference, expectScreen, waitForKeyWait, CLOCK});

await voyageChecks({
  check,
  expect,
  openPage,
  start,
  type,
  waitForKeyWait,
  expectScreen,
  reference,
  decodePng,
  runner,
  scratch,
  CLOCK,
  CHART,
  NAME_KEYS
});

await check('no error reached the console and no request left the page\'s origin', async () => {
  expect(problems.length === 0, problems.join('\n'));
});

await engine.close();
server.close();
fs.rmSync(scratch, {recursive: true, force: true});
console.log(passed + ' passed, ' + failed + ' failed');
process.exit(failed === 0 ? 0 : 1);
