// The page around the game: it loads the data files and the player's files, starts the program
// after the first click or key (browsers start sound only then), turns the page's keys and touches
// into the old keyboard's keys, shows the 320x200 screen scaled to the page, plays the speaker's
// samples through Web Audio and keeps the player's files in IndexedDB. What can be worked out
// without the page lives in the modules it imports; this one ties them to the page.
import {secondsOfDay, timestamp} from './clock.js';
import {DATA_FILES} from './data_files.js';
import {gameFiles, PLAYER_FILES} from './game_files.js';
import {gameKey, pageCommand, pageKeepsKey, panelKey, startsGame, TYPED} from './keys.js';
import {devicePixels, HEIGHT, SCALE_MODES, scaleModeOf, viewPlacement, WIDTH} from './layout.js';
import {fetchWithProgress, filesToLoad, loadedFraction, loadFailure} from './loading.js';
import {screenText} from './screen_text.js';

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const view = $('view');
const screen = $('screen');
const screenContext = screen.getContext('2d');
const viewContext = view.getContext('2d');
const prescaled = document.createElement('canvas');
const prescaledContext = prescaled.getContext('2d');

const params = new URLSearchParams(location.search);

// What the page shows to its tests and to anyone curious: where the game is, and its text.
const status = {
  phase: 'loading',
  waiting: false,
  waits: 0,
  lineInput: false,  // the game reads a line (a name, a quantity)
  screenText: '',
  readableText: '',
  exitStatus: null,
  loudest: 0,
};
window.brinemark = status;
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
  // sizes as the server gives them (a guess until then).
  const toLoad = filesToLoad(DATA_FILES);
  let received = 0;
  const show = () => {
    progress.value = loadedFraction(received, toLoad);
  };
  const sized = (file) => (length) => {
    file.size = length;
    show();
  };
  const counted = (count) => {
    received += count;
    show();
  };
  const loaded = await Promise.all(toLoad.map(async (file) => {
    try {
      return await fetchWithProgress(file.url, sized(file), counted);
    } catch (error) {
      throw new Error(loadFailure(file.name, error.message));
    }
  }));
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
let scaleMode = scaleModeOf(params.get('scale'));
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
  drawView();
}

window.addEventListener('resize', layout);
if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
$('scale').addEventListener('change', (event) => {
  scaleMode = event.target.value;
  layout();
  stage.focus();
});

// ---- Sound ------------------------------------------------------------------------------------
let audio = null;
let muted = params.has('mute');

function startAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  try {
    audio = new Context();
  } catch (error) {
    console.warn('brinemark: no sound (' + error.message + ')');
    return;
  }
  // The speaker renders each period at the device's rate when the browser asks for it.
  const period = 1024;
  const node = audio.createScriptProcessor(period, 0, 1);
  let silentSamples = 0;
  node.onaudioprocess = (event) => {
    const out = event.outputBuffer.getChannelData(0);
    if (status.phase !== 'running') {
      out.fill(0);
      return;
    }
    const at = Module._bmAudioRender(out.length) >> 2;
    // After a second of silence the audio rests (a running audio graph costs a few per cent of
    // a core) until the game makes its next sound.
    silentSamples = Module._bmAudioSilent() ? silentSamples + out.length : 0;
    if (silentSamples > audio.sampleRate && audio.state === 'running') audio.suspend();
    const samples = Module.HEAPF32.subarray(at, at + out.length);
    for (const sample of samples) status.loudest = Math.max(status.loudest, Math.abs(sample));
    if (muted) {
      out.fill(0);
    } else {
      out.set(samples);
    }
  };
  node.connect(audio.destination);
  audio.resume();
}

function soundComes() {
  if (audio && audio.state === 'suspended') audio.resume();
}

function setMuted(value) {
  muted = value;
  $('mute').setAttribute('aria-pressed', String(muted));
  $('mute').textContent = muted ? 'Unmute' : 'Mute';
  document.title = muted ? 'Brinemark (muted)' : 'Brinemark';
}
setMuted(muted);

// ---- Keys -------------------------------------------------------------------------------------
const queue = [];
let wake = null;
let leftAlt = false;

function queueKey(packed) {
  if (status.phase !== 'running') return;
  queue.push(packed);
  status.waiting = false;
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
      resolve();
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
};

window.addEventListener('keydown', (event) => {
  if (event.code === 'AltLeft') leftAlt = true;
  if (pageKeepsKey(event.key, event.target)) return;
  if (status.phase === 'ready' || status.phase === 'loaded') {
    if (!startsGame(event.key)) return;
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
      gate();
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

// ---- The buttons ------------------------------------------------------------------------------
function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
}

// The exact 320x200 screen as a PNG.
function saveScreenshot() {
  screen.toBlob((blob) => {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'brinemark-' + timestamp(new Date()) + '.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
}

function currentScreenText() {
  if (!runtimeReady) return '';
  return screenText(Module.UTF8ToString(Module._bmScreenText()));
}

function copyScreenText() {
  const text = currentScreenText();
  const done = () => {
    const line = 'The screen\u2019s text is copied.';
    $('status').textContent = line;
    setTimeout(() => {
      if ($('status').textContent === line) $('status').textContent = '';
    }, 3000);
  };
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
$('screenshot').addEventListener('click', saveScreenshot);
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
  spoken.textContent = readAloud.checked ? status.readableText : '';
});

function waiting(scripted) {
  status.waiting = !scripted && queue.length === 0;
}

function waitsForKey(screenText, readableText) {
  status.waits += 1;
  status.screenText = screenText;
  status.readableText = readableText;
  if (readAloud.checked) spoken.textContent = readableText;
}

// ---- The program ------------------------------------------------------------------------------
function ended(exitStatus) {
  status.phase = 'ended';
  status.exitStatus = exitStatus;
  $('ended-text').textContent =
      exitStatus === 2 ? 'The key script of the address is not one the game reads.' : 'The game has ended.';
  $('ended').hidden = false;
}
$('again').addEventListener('click', () => location.reload());

let started = false;

// The first click or key (not one that only changes the next key) starts the program.
function gate() {
  if (started || status.phase !== 'ready') return;
  started = true;
  $('gate').hidden = true;
  status.phase = 'running';
  startAudio();
  stage.focus();
  const keys = params.get('keys');
  Module.callMain(keys ? [keys] : []);
}
$('gate').addEventListener('pointerdown', (event) => {
  event.preventDefault();
  gate();
});
stage.addEventListener('pointerdown', () => stage.focus());

// Text that comes without a key press (an input method, dictation, an on-screen keyboard, text a
// tool inserts) is typed into the game while it reads a line: the game's screen takes text then,
// and keeps none of it. Keys the game takes as they are pressed insert nothing (their key events
// are the game's), so nothing is typed twice.
function takeText(text) {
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
  sampleRate: () => (audio ? audio.sampleRate : 0),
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
  lineInput: (reading) => {
    readingLine = reading;
    status.lineInput = reading;
    // While a line is read the screen takes text, and a phone shows its keyboard for it.
    stage.contentEditable = reading ? 'true' : 'inherit';
    placeCaret();
  },
};

async function start() {
  if ('serviceWorker' in navigator && !params.has('noworker'))
    navigator.serviceWorker.register('sw.js').catch(() => {});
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
  $('loading').hidden = true;
  $('gate').hidden = false;
  status.phase = 'ready';
  layout();
}

start();
