// The page around the game: it loads the data files and the player's files, starts the program
// after the first click or key (browsers start sound only then), turns the page's keys and touches
// into the old keyboard's keys, shows the 320x200 screen scaled to the page, plays the speaker's
// samples through Web Audio and keeps the player's files in IndexedDB. What can be worked out
// without the page lives in the modules it imports; this one ties them to the page.
import {secondsOfDay, timestamp} from './clock.js';
import {DATA_FILES} from './data_files.js';
import {FILE_SIZES} from './file_sizes.js';
import {gameFiles, PLAYER_FILES} from './game_files.js';
import {startGamepad} from './gamepad.js';
import {gameKey, pageCommand, pageKeepsKey, panelKey, startsGame, TYPED} from './keys.js';
import {devicePixels, HEIGHT, SCALE_MODES, scaleModeOf, viewPlacement, WIDTH} from './layout.js';
import {fetchWithProgress, filesToLoad, loadedFraction, loadFailure} from './loading.js';
import {PauseClock} from './pause.js';
import {screenText} from './screen_text.js';
import {enlarge, LARGE_HEIGHT, LARGE_WIDTH, screenshotNames} from './screenshot.js';
import {readSettings, SETTINGS_KEY, settingsText} from './settings.js';
import {SpeakerOutput} from './speaker_output.js';
import {createVoyages} from './voyages.js';

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const view = $('view');
const screen = $('screen');
const screenContext = screen.getContext('2d');
const viewContext = view.getContext('2d');
const prescaled = document.createElement('canvas');
const prescaledContext = prescaled.getContext('2d');

const params = new URLSearchParams(location.search);

// ---- Settings ---------------------------------------------------------------------------------
// Kept in the browser's storage; the address's parameters (&scale=, &mute) win for the visit.
function storedSettings() {
  try {
    return localStorage.getItem(SETTINGS_KEY);
  } catch (error) {
    return null;  // no storage for this page
  }
}
const settings = readSettings(storedSettings());

function keepSetting(name, value) {
  settings[name] = value;
  try {
    localStorage.setItem(SETTINGS_KEY, settingsText(settings));
  } catch (error) {
    // Without storage the setting lasts the visit.
  }
}

// The game's clock, which a pause stops.
const clock = new PauseClock(() => performance.now());

// What the page shows to its tests and to anyone curious: where the game is, and its text.
const status = {
  phase: 'loading',
  waiting: false,
  waits: 0,
  lineInput: false,  // the game reads a line (a name, a quantity)
  screenText: '',
  readableText: '',
  place: '',  // on the chart, the ship's whereabouts
  exitStatus: null,
  loudest: 0,
  frames: 0,        // frames shown
  audioPeriods: 0,  // periods of sound rendered while the game runs
  paused: false,
  loaded: 0,  // the loading bar's fraction
};
window.brinemark = status;
status.clock = () => clock.time();
let runtimeReady = false;  // the program is loaded and its files are in place

function report(line) {
  console.warn('brinemark: ' + line);
  $('status').textContent = line;
}

// ---- The player's files in IndexedDB ----------------------------------------------------------
// One object store, a file per key, each file written whole in one transaction: a reload in the
// middle of a write finds the old file or the new one.
let database = null;
const stored = new Map();  // the player's files: name -> bytes

function openDatabase() {
  return new Promise((resolve) => {
    if (!window.indexedDB) {
      resolve(null);
      return;
    }
    const request = indexedDB.open('brinemark', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => resolve(request.result);
    // Without storage (a private window may refuse it) the game plays; its record lasts the visit.
    request.onerror = () => resolve(null);
  });
}

function readStoredFiles() {
  return new Promise((resolve) => {
    if (!database) {
      resolve();
      return;
    }
    const transaction = database.transaction('files', 'readonly');
    const objects = transaction.objectStore('files');
    for (const name of PLAYER_FILES) {
      const request = objects.get(name);
      request.onsuccess = () => {
        if (request.result instanceof Uint8Array) stored.set(name, request.result);
      };
    }
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => resolve();
  });
}

// Stores one file whole, in one transaction.
function writeStoredFile(name, bytes) {
  return new Promise((resolve) => {
    const transaction = database.transaction('files', 'readwrite');
    transaction.objectStore('files').put(bytes, name);
    transaction.oncomplete = () => resolve();
    transaction.onerror = transaction.onabort = () => {
      const reason = transaction.error ? ' (' + transaction.error.message + ')' : '';
      report(
          '"' + name + '" could not be kept in the browser\u2019s storage' + reason +
          '; it lasts until the page is left.');
      resolve();
    };
  });
}

let pendingWrites = Promise.resolve();

function store(name, bytes) {
  if (!database) return;
  pendingWrites = pendingWrites.then(() => writeStoredFile(name, bytes));
  status.writes = pendingWrites;
}

const dataFiles = new Map();
const files = gameFiles(stored, dataFiles, store);

// ---- Loading ----------------------------------------------------------------------------------
const progress = $('progress');

async function loadFiles() {
  // The program and the data files; the bar counts their bytes as they come in, against their
  // sizes as the build lists them.
  const toLoad = filesToLoad(DATA_FILES, FILE_SIZES);
  let received = 0;
  const show = () => {
    progress.value = status.loaded = loadedFraction(received, toLoad);
  };
  const sized = (file) => (length) => {
    file.size = length;
    show();
  };
  const counted = (count) => {
    received += count;
    show();
  };
  // The audio thread's module comes with them, so that the sound needs no file when it starts.
  const worklet = fetchWithProgress('speaker_worklet.js', () => {}, () => {}).catch(() => null);
  const loaded = await Promise.all(toLoad.map(async (file) => {
    try {
      return await fetchWithProgress(file.url, sized(file), counted);
    } catch (error) {
      throw new Error(loadFailure(file.name, error.message));
    }
  }));
  const workletSource = await worklet;
  if (workletSource)
    speaker.module = URL.createObjectURL(new Blob([workletSource], {type: 'text/javascript'}));
  return {wasm: loaded[0], data: loaded.slice(1)};
}

function failLoading(message) {
  status.phase = 'failed';
  status.error = message;
  $('loading').classList.add('failed');
  $('loading-text').textContent = message;
  progress.hidden = true;
}

function loadScript(url) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.onload = resolve;
    script.onerror = () => reject(new Error('The game cannot start: its file "' + url + '" did not load.'));
    document.body.appendChild(script);
  });
}

// ---- The picture ------------------------------------------------------------------------------
let scaleMode = params.has('scale') ? scaleModeOf(params.get('scale')) : settings.scale;
$('scale').value = scaleMode;

function layout() {
  if (!runtimeReady) return;
  const ratio = window.devicePixelRatio || 1;
  const area = devicePixels(stage.getBoundingClientRect(), ratio);
  const at = Module._bmLayout(SCALE_MODES.indexOf(scaleMode), area.width, area.height) >> 2;
  const placement = viewPlacement(Module.HEAP32.subarray(at, at + 6), ratio);
  view.width = placement.width;
  view.height = placement.height;
  Object.assign(view.style, placement.style);
  view.classList.toggle('smooth', scaleMode === 'sharp');
  prescaled.width = placement.prescaled.width;
  prescaled.height = placement.prescaled.height;
  drawView();
}

function drawView() {
  if (scaleMode === 'sharp') {
    // Whole-number nearest-pixel upscale, then smoothly to the 4:3 rectangle.
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(screen, 0, 0, prescaled.width, prescaled.height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'high';
    viewContext.drawImage(prescaled, 0, 0, view.width, view.height);
  } else {
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(screen, 0, 0, view.width, view.height);
  }
}

function showFrame(pointer) {
  const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4);
  screenContext.putImageData(new ImageData(new Uint8ClampedArray(pixels), WIDTH, HEIGHT), 0, 0);
  status.frames += 1;
  drawView();
}

window.addEventListener('resize', layout);
if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
function setScaleMode(mode) {
  scaleMode = mode;
  $('scale').value = mode;
  keepSetting('scale', scaleMode);
  layout();
}
$('scale').addEventListener('change', (event) => {
  setScaleMode(event.target.value);
  stage.focus();
});

// ---- Sound ------------------------------------------------------------------------------------
let muted = params.has('mute') || settings.muted;
let volume = settings.volume;

// The speaker renders each period the audio asks for, at the audio's rate.
const speaker = new SpeakerOutput((count) => {
  if (status.phase !== 'running') return {samples: new Float32Array(count), silent: true};
  const at = Module._bmAudioRender(count) >> 2;
  const silent = Module._bmAudioSilent() !== 0;
  const samples = Module.HEAPF32.slice(at, at + count);
  for (const sample of samples) status.loudest = Math.max(status.loudest, Math.abs(sample));
  status.audioPeriods += 1;
  return {samples, silent};
});
status.audio = () => (speaker.context ? speaker.context.state : 'none');

function soundComes() {
  speaker.soundComes();
}

// The page's title says whether the game is paused or muted.
function showTitle() {
  const notes = [clock.paused ? 'paused' : '', muted ? 'muted' : ''].filter((note) => note);
  document.title = notes.length ? 'Brinemark (' + notes.join(', ') + ')' : 'Brinemark';
}

function setMuted(value, keep = true) {
  muted = value;
  if (keep) keepSetting('muted', muted);
  speakerSettings();
  $('mute').setAttribute('aria-pressed', String(muted));
  $('mute').textContent = muted ? 'Unmute' : 'Mute';
  showTitle();
}
setMuted(muted, false);

// A line under the picture for a few seconds.
function note(line) {
  $('status').textContent = line;
  setTimeout(() => {
    if ($('status').textContent === line) $('status').textContent = '';
  }, 3000);
}

function setVolume(value) {
  volume = value;
  keepSetting('volume', volume);
  $('volume').value = String(volume);
  speakerSettings();
  note('Volume ' + volume);
}
$('volume').value = String(volume);
$('volume').addEventListener('input', (event) => setVolume(Number(event.target.value)));

function setTone(tone) {
  keepSetting('tone', tone);
  $('tone').value = tone;
  speakerSettings();
}
$('tone').value = settings.tone;
$('tone').addEventListener('change', (event) => {
  setTone(event.target.value);
  stage.focus();
});

// The volume, the tone and muting go to the speaker synthesizer (which glides to each, never
// clicking) once the program is there.
function speakerSettings() {
  if (runtimeReady) Module._bmSpeakerSettings(volume, settings.tone === 'raw' ? 1 : 0, muted ? 1 : 0);
}

// ---- Pause ------------------------------------------------------------------------------------
// The button, the Pause key and a hidden tab pause the game: its clock, its sound and its
// animations stand still. The button, the Pause key or any key of the game goes on (that key is
// not the game's).
function setPaused(paused) {
  if (paused === clock.paused || status.phase !== 'running') return;
  if (paused) {
    clock.pause();
  } else {
    clock.resume();
    Module._bmSpeakerFadeIn();
  }
  speaker.hold(paused);
  status.paused = paused;
  $('pause').setAttribute('aria-pressed', String(paused));
  $('pause').textContent = paused ? 'Go on' : 'Pause';
  $('paused').hidden = !paused;
  showTitle();
  if (paused) note('Paused: a key, Pause or \u201cGo on\u201d goes on.');
}
$('pause').addEventListener('click', () => setPaused(!clock.paused));
$('pause-hidden').checked = settings.pause_on_hidden;
$('pause-hidden').addEventListener('change', (event) => keepSetting('pause_on_hidden', event.target.checked));
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden' && settings.pause_on_hidden) setPaused(true);
});

// ---- Keys -------------------------------------------------------------------------------------
const queue = [];
let wake = null;
let leftAlt = false;

function queueKey(packed) {
  if (status.phase !== 'running') return;
  // A key while paused goes on, and is not the game's.
  if (clock.paused) {
    setPaused(false);
    return;
  }
  queue.push(packed);
  status.waiting = false;
  wakeGame();
}

function wakeGame() {
  if (wake) {
    const w = wake;
    wake = null;
    w();
  }
}

function nextKey() {
  return queue.length ? queue.shift() : -1;
}

function waitForKey(milliseconds) {
  if (queue.length) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      wake = null;
      // A paused game rests until it goes on.
      clock.running().then(resolve);
    }, milliseconds);
    wake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
}

// Whether the game reads a line: the platform tells the host when it starts and stops.
let readingLine = false;

// A key event as the key functions read it.
function pressOf(event) {
  return {
    code: event.code,
    key: event.key,
    shiftKey: event.shiftKey,
    ctrlKey: event.ctrlKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
    altGraph: event.getModifierState('AltGraph'),
    leftAlt,
    lineInput: readingLine,
  };
}

// The page's own commands, by the names pageCommand gives them.
const commands = {
  fullscreen: () => toggleFullscreen(),
  mute: () => setMuted(!muted),
  copy: () => copyScreenText(),
  pause: () => setPaused(!clock.paused),
  scale: () => {
    setScaleMode(SCALE_MODES[(SCALE_MODES.indexOf(scaleMode) + 1) % SCALE_MODES.length]);
    note('Scale: ' + scaleMode);
  },
  tone: () => {
    setTone(settings.tone === 'raw' ? 'speaker' : 'raw');
    note(settings.tone === 'raw' ? 'Speaker: the raw square' : 'Speaker: a PC\u2019s loudspeaker');
  },
  louder: () => setVolume(Math.min(100, volume + 10)),
  quieter: () => setVolume(Math.max(0, volume - 10)),
};

window.addEventListener('keydown', (event) => {
  if (event.code === 'AltLeft') leftAlt = true;
  // Esc closes the screenshot's links (and does not end the voyage behind them).
  if (event.key === 'Escape' && $('shots').contains(event.target)) {
    event.preventDefault();
    closeScreenshots();
    return;
  }
  if (pageKeepsKey(event.key, event.target)) return;
  if (status.phase === 'ready' || status.phase === 'loaded') {
    if (voyages.choosing() || !startsGame(event.key)) return;
    event.preventDefault();
    gate();
    return;
  }
  const press = pressOf(event);
  const command = pageCommand(press);
  if (command) {
    event.preventDefault();
    if (!event.repeat) commands[command]();
    return;
  }
  const key = gameKey(press);
  if (key === null) return;

  // F1 opens the game's help, not the browser's; Backspace, the arrows and Space stay in the game.
  event.preventDefault();
  queueKey(key);
}, true);
window.addEventListener('keyup', (event) => {
  if (event.code === 'AltLeft') leftAlt = false;
}, true);
window.addEventListener('blur', () => {
  leftAlt = false;
});

// The touch panel: each button is a key of the old keyboard.
for (const button of document.querySelectorAll('#touch-keys button')) {
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (status.phase === 'ready' || status.phase === 'loaded') {
      if (!voyages.choosing()) gate();
      return;
    }
    queueKey(panelKey(button.dataset.key));
  });
  // Enter or Space on a focused key of the panel presses it too.
  button.addEventListener('click', (event) => {
    event.preventDefault();
    if (event.detail === 0) queueKey(panelKey(button.dataset.key));
  });
}
$('typing').addEventListener('submit', (event) => {
  event.preventDefault();
  const field = $('typed');
  setPaused(false);
  for (const character of Array.from(field.value)) queueKey(TYPED + character.codePointAt(0));
  queueKey(13);
  field.value = '';
});

function showTouchPanel(shown) {
  $('touch').hidden = !shown;
  $('touch-toggle').setAttribute('aria-pressed', String(shown));
  layout();
}
$('touch-toggle').addEventListener('click', () => showTouchPanel($('touch').hidden));
// A touch screen with no keyboard gets the panel at once; another at its first touch, told by
// the pointer's type (desktop Firefox gives a touch screen's touches no touch events).
if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showTouchPanel(true);
function firstTouch(event) {
  if (event.pointerType !== 'touch') return;
  window.removeEventListener('pointerdown', firstTouch, true);
  if ($('touch').hidden) showTouchPanel(true);
}
window.addEventListener('pointerdown', firstTouch, {capture: true, passive: true});

// A game controller, once the player has switched them on: its keys are the game's, as the touch
// panel's are; its Start button is the page's pause.
const gamepad = startGamepad({
  sendKey: (key) => {
    if (status.phase === 'ready' || status.phase === 'loaded') {
      // With a voyage to continue, the pad's Enter works the gate's button that has the focus.
      if (!voyages.choosing()) {
        gate();
      } else if (key === 13 && document.activeElement instanceof HTMLButtonElement) {
        document.activeElement.click();
      }
    } else {
      queueKey(key);
    }
  },
  pause: () => {
    if ($('pause')) $('pause').click();
  },
  panel: $('pad-panel'),
});
$('gamepad').checked = settings.gamepad;
gamepad.listen(settings.gamepad);
$('gamepad').addEventListener('change', (event) => {
  keepSetting('gamepad', event.target.checked);
  gamepad.listen(event.target.checked);
});

// ---- The buttons ------------------------------------------------------------------------------
function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
}

// The screenshot offers two pictures of the screen as it was when the button was pressed: the
// exact 320x200 screen, and its 1280x960 enlargement in whole pixels.
function pngOf(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

async function takeScreenshot() {
  const exact = document.createElement('canvas');
  exact.width = WIDTH;
  exact.height = HEIGHT;
  exact.getContext('2d').drawImage(screen, 0, 0);
  const large = document.createElement('canvas');
  large.width = LARGE_WIDTH;
  large.height = LARGE_HEIGHT;
  const pixels = screenContext.getImageData(0, 0, WIDTH, HEIGHT).data;
  large.getContext('2d').putImageData(new ImageData(enlarge(pixels), LARGE_WIDTH, LARGE_HEIGHT), 0, 0);
  const names = screenshotNames(timestamp(new Date()));
  const [exactPng, largePng] = await Promise.all([pngOf(exact), pngOf(large)]);
  for (const [id, blob, name] of [
           ['shot-exact', exactPng, names.exact], ['shot-large', largePng, names.large]]) {
    const link = $(id);
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = name;
  }
  $('shots').hidden = false;
  $('shot-exact').focus();
}

function closeScreenshots() {
  if ($('shots').hidden) return;
  $('shots').hidden = true;
  stage.focus();
}
$('shots-close').addEventListener('click', closeScreenshots);
for (const id of ['shot-exact', 'shot-large'])
  $(id).addEventListener('click', () => setTimeout(closeScreenshots, 0));

function currentScreenText() {
  if (!runtimeReady) return '';
  return screenText(Module.UTF8ToString(Module._bmCopyText()));
}

function copyScreenText() {
  const text = currentScreenText();
  const done = () => note('The screen\u2019s text is copied.');
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(done, () => fallbackCopy(text, done));
  } else {
    fallbackCopy(text, done);
  }
}

function fallbackCopy(text, done) {
  const area = document.createElement('textarea');
  area.value = text;
  document.body.appendChild(area);
  area.select();
  try {
    if (document.execCommand('copy')) done();
  } catch (error) {
    // Nothing to copy into.
  }
  area.remove();
  stage.focus();
}

$('fullscreen').addEventListener('click', toggleFullscreen);
$('mute').addEventListener('click', () => setMuted(!muted));
$('screenshot').addEventListener('click', takeScreenshot);
$('copy').addEventListener('click', copyScreenText);
for (const button of document.querySelectorAll('#controls button')) {
  // Back to the game after a click, so that the next key is the game's; a button worked from the
  // keyboard keeps the focus.
  button.addEventListener('click', (event) => {
    if (event.detail > 0) stage.focus();
  });
}
document.addEventListener('fullscreenchange', layout);

// ---- Reading the screen aloud -----------------------------------------------------------------
const spoken = $('spoken');
const readAloud = $('read-aloud');
readAloud.checked = params.has('read');
readAloud.addEventListener('change', () => {
  spoken.textContent = readAloud.checked ? heard() : '';
});

function waiting(scripted) {
  status.waiting = !scripted && queue.length === 0;
}

// What the reader hears: the screen's text, and on the chart the ship's whereabouts after it.
function heard() {
  return status.readableText + (status.place ? status.place + '\n' : '');
}

function waitsForKey(screenText, readableText, place) {
  status.waits += 1;
  status.screenText = screenText;
  status.readableText = readableText;
  status.place = place;
  if (readAloud.checked) spoken.textContent = heard();
}

// ---- The program ------------------------------------------------------------------------------
// The end is said in the live region (in place of the last screen's "Press any key to finish."),
// shown under the picture so that the last screen stays in view, and the focus goes to "Play
// again".
function ended(exitStatus) {
  if (voyages.ended(exitStatus)) return;
  status.phase = 'ended';
  status.exitStatus = exitStatus;
  const text =
      exitStatus === 2 ? 'The key script of the address is not one the game reads.' : 'The game has ended.';
  $('ended-text').textContent = text;
  spoken.textContent = text;
  $('ended').hidden = false;
  $('again').focus();
}
$('again').addEventListener('click', () => voyages.playAgain());

let started = false;

// The first click or key (not one that only changes the next key) starts the program: a new
// voyage, or the one chosen at the gate.
function gate(chosen = {}) {
  if (started || status.phase !== 'ready') return;
  voyages.begin(chosen);
}
// The program for a voyage (voyages.js gives the arguments), from the gate or the list of voyages
// (a click there opens the sound too); it may run again and again.
function run(args) {
  started = true;
  $('gate').hidden = true;
  $('ended').hidden = true;
  status.phase = 'running';
  status.exitStatus = null;
  stage.focus();
  if (!speakerOpened) speakerOpened = speaker.open();
  speakerOpened.then(() => Module.callMain(args));
}
let speakerOpened = null;  // the sound, opened by the first program's start
const voyages =
    createVoyages({status, params, report, run, gate, wake: wakeGame, record: () => stored.get('rec.dat')});
// On a touch screen the gate asks for a tap.
if (window.matchMedia && matchMedia('(pointer: coarse)').matches)
  $('gate-text').textContent = 'Tap or press a key to start';
$('gate').addEventListener('pointerdown', (event) => {
  if (voyages.choosing()) return;
  event.preventDefault();
  gate();
});
stage.addEventListener('pointerdown', () => stage.focus());

// Text that comes without a key press (an input method, dictation, an on-screen keyboard, text a
// tool inserts) is typed into the game while it reads a line: the game's screen takes text then,
// and keeps none of it. Keys the game takes as they are pressed insert nothing (their key events
// are the game's), so nothing is typed twice.
function takeText(text) {
  setPaused(false);
  for (const character of Array.from(text)) queueKey(TYPED + character.codePointAt(0));
}
// Where the text cursor stands in the screen while it takes text: a browser places it only in
// text, and the screen is all pictures.
const caret = document.createElement('span');
caret.setAttribute('aria-hidden', 'true');
caret.textContent = '\u200B';
stage.prepend(caret);
function placeCaret() {
  if (stage.isContentEditable && document.activeElement === stage)
    getSelection().collapse(caret.firstChild, 1);
}
function dropInsertedText() {
  caret.textContent = '\u200B';
  for (const node of Array.from(stage.childNodes))
    if (node.nodeType === Node.TEXT_NODE) node.remove();
  placeCaret();
}
stage.addEventListener('focus', placeCaret);
stage.addEventListener('beforeinput', (event) => {
  if (event.inputType === 'insertText' && event.data) {
    event.preventDefault();
    takeText(event.data);
  } else if (!event.inputType.startsWith('insertComposition')) {
    event.preventDefault();  // nothing else edits the screen
  }
});
stage.addEventListener('compositionend', (event) => {
  if (event.data) takeText(event.data);
  dropInsertedText();
});
stage.addEventListener('input', (event) => {
  if (!event.isComposing) dropInsertedText();
});

// The page's side of the web host (host/web/web_host.cpp), which the program calls.
const pageSide = {
  now: () => clock.time(),
  sleep: (milliseconds) => clock.sleep(milliseconds),
  sampleRate: () => speaker.sampleRate,
  nextKey,
  showFrame,
  waitForKey,
  waiting,
  waitsForKey,
  secondsOfDay: () => secondsOfDay(params.get('clock'), new Date()),
  soundComes,
  files,
  report,
  ended,
  voyages: voyages.program,
  voyageNote: voyages.note,
  stopping: voyages.stopping,
  lineInput: (reading) => {
    readingLine = reading;
    status.lineInput = reading;
    // While a line is read the screen takes text, and a phone shows its keyboard for it.
    stage.contentEditable = reading ? 'true' : 'inherit';
    placeCaret();
  },
};

async function start() {
  let loaded;
  try {
    const storage = openDatabase().then((opened) => {
      database = opened;
      return readStoredFiles();
    });
    [loaded] = await Promise.all([loadFiles(), storage]);
  } catch (error) {
    failLoading(error.message);
    return;
  }
  DATA_FILES.forEach((name, i) => dataFiles.set(name, loaded.data[i]));
  if (!database)
    report('The browser keeps no storage for this page: the record lasts until the page is left.');
  window.Module = {
    noInitialRun: true,
    wasmBinary: loaded.wasm,
    brinemarkPage: pageSide,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      runtimeReady = true;
      speakerSettings();
    },
    onAbort: (what) => failLoading('The game stopped: ' + what),
  };
  try {
    await loadScript('brinemark.js');
  } catch (error) {
    failLoading(error.message);
    return;
  }
  await new Promise((resolve) => {
    if (runtimeReady) {
      resolve();
      return;
    }
    const init = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = () => {
      init();
      resolve();
    };
  });
  await voyages.attach(Module);
  $('loading').hidden = true;
  $('gate').hidden = false;
  status.phase = 'ready';
  layout();
  // The offline copy is made once the page has every file: the worker then takes them from the
  // browser's cache, and the first visit fetches each file once.
  if ('serviceWorker' in navigator && !params.has('noworker'))
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

start();
