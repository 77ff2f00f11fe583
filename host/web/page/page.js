// The page around the game: it loads the data files and the player's files, starts the program
// after the first click or key (browsers start sound only then), turns the page's keys and touches
// into the old keyboard's keys, shows the 320x200 screen scaled to the page, plays the speaker's
// samples through Web Audio and keeps the player's files in IndexedDB.
'use strict';

(() => {
  const DATA_FILES = ['engel.pic', 'aim.pic', 'map.pic', 'figures.dat', 'h.dat'];
  const PLAYER_FILES = ['rec.dat', 'temp.pic'];
  const WIDTH = 320;
  const HEIGHT = 200;
  const SCALE_MODES = ['sharp', 'pixel', 'square'];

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
  const status = { phase: 'loading', waiting: false, waits: 0, screenText: '', readableText: '', exitStatus: null,
    loudest: 0 };
  window.brinemark = status;
  let runtimeReady = false;  // the program is loaded and its files are in place

  // ---- The time of day ------------------------------------------------------------------------
  // ?clock=HH:MM:SS fixes the time the game reads at start (its seconds seed the random numbers),
  // so that a game can be played again key for key.
  function secondsOfDay() {
    const fixed = /^([01]\d|2[0-3]):([0-5]\d):([0-5]\d)$/.exec(params.get('clock') || '');
    if (fixed) return Number(fixed[1]) * 3600 + Number(fixed[2]) * 60 + Number(fixed[3]);
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
  }

  // ---- The player's files in IndexedDB --------------------------------------------------------
  // One object store, a file per key, each file written whole in one transaction: a reload in the
  // middle of a write finds the old file or the new one.
  let database = null;
  const stored = new Map();  // the player's files: name -> bytes

  function openDatabase() {
    return new Promise((resolve) => {
      if (!window.indexedDB) { resolve(null); return; }
      const request = indexedDB.open('brinemark', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      // Without storage (a private window may refuse it) the game plays; its record lasts the visit.
      request.onerror = () => resolve(null);
    });
  }

  function readStoredFiles() {
    return new Promise((resolve) => {
      if (!database) { resolve(); return; }
      const transaction = database.transaction('files', 'readonly');
      const files = transaction.objectStore('files');
      for (const name of PLAYER_FILES) {
        const request = files.get(name);
        request.onsuccess = () => { if (request.result instanceof Uint8Array) stored.set(name, request.result); };
      }
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => resolve();
    });
  }

  // The game's files: the data files as loaded, the player's as stored. Reads look in the
  // player's files first; every write goes to the player's file, which is then stored whole.
  const dataFiles = new Map();
  let pendingWrites = Promise.resolve();

  function store(name, bytes) {
    if (!database) return;
    pendingWrites = pendingWrites.then(() => new Promise((resolve) => {
      const transaction = database.transaction('files', 'readwrite');
      transaction.objectStore('files').put(bytes, name);
      transaction.oncomplete = () => resolve();
      transaction.onerror = transaction.onabort = () => {
        report('"' + name + '" could not be kept in the browser\u2019s storage' +
          (transaction.error ? ' (' + transaction.error.message + ')' : '') + '; it lasts until the page is left.');
        resolve();
      };
    }));
    status.writes = pendingWrites;
  }

  const files = {
    size(name) {
      const file = stored.get(name) || dataFiles.get(name);
      return file ? file.length : -1;
    },
    read(name, offset, out) {
      const file = stored.get(name) || dataFiles.get(name);
      if (!file || offset >= file.length) return 0;
      const part = file.subarray(offset, Math.min(offset + out.length, file.length));
      out.set(part);
      return part.length;
    },
    write(name, offset, bytes, whole) {
      const old = whole ? new Uint8Array(0) : (stored.get(name) || dataFiles.get(name) || new Uint8Array(0));
      const file = new Uint8Array(Math.max(old.length, offset + bytes.length));
      file.set(old);
      file.set(bytes, offset);
      stored.set(name, file);
      store(name, file);
    },
  };

  function report(line) {
    console.warn('brinemark: ' + line);
    $('status').textContent = line;
  }

  // ---- Loading ----------------------------------------------------------------------------------
  const progress = $('progress');

  async function fetchWithProgress(url, onLength, onBytes) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new Error('the server could not be reached (' + error.message + ')');
    }
    if (!response.ok) throw new Error('the server answered ' + response.status + ' ' + response.statusText);
    const size = Number(response.headers.get('Content-Length'));
    if (size > 0) onLength(size);
    if (!response.body) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      onBytes(bytes.length);
      return bytes;
    }
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      onBytes(value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    return bytes;
  }

  async function loadFiles() {
    // The program and the five data files; the bar counts their bytes as they come in, against
    // their sizes as the server gives them (a guess until then).
    const files = [{ name: 'brinemark.wasm', url: 'brinemark.wasm', size: 300000 }]
      .concat(DATA_FILES.map((name) => ({ name, url: 'data/' + name, size: 17000 })));
    let received = 0;
    const show = () => {
      progress.value = Math.min(received / files.reduce((sum, f) => sum + f.size, 0), 1);
    };
    const loaded = await Promise.all(files.map(async (file) => {
      try {
        return await fetchWithProgress(file.url, (length) => { file.size = length; show(); }, (count) => {
          received += count;
          show();
        });
      } catch (error) {
        throw new Error('The game cannot start: its file "' + file.name + '" did not load: ' + error.message + '.');
      }
    }));
    return { wasm: loaded[0], data: loaded.slice(1) };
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

  // ---- The picture ----------------------------------------------------------------------------
  let scaleMode = SCALE_MODES.includes(params.get('scale')) ? params.get('scale') : 'sharp';
  $('scale').value = scaleMode;

  function layout() {
    if (!runtimeReady) return;
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    const at = Module._bmLayout(SCALE_MODES.indexOf(scaleMode), width, height) >> 2;
    const [x, y, w, h, prescaleX, prescaleY] = Module.HEAP32.subarray(at, at + 6);
    // The canvas has a pixel for every pixel of the screen it covers, so the browser does not
    // scale it again: sharp on screens of any density.
    view.width = w;
    view.height = h;
    view.style.left = x / ratio + 'px';
    view.style.top = y / ratio + 'px';
    view.style.width = w / ratio + 'px';
    view.style.height = h / ratio + 'px';
    view.classList.toggle('smooth', scaleMode === 'sharp');
    prescaled.width = WIDTH * prescaleX;
    prescaled.height = HEIGHT * prescaleY;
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

  // ---- Sound ----------------------------------------------------------------------------------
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
      if (status.phase !== 'running') { out.fill(0); return; }
      const at = Module._bmAudioRender(out.length) >> 2;
      // After a second of silence the audio rests (a running audio graph costs a few per cent of
      // a core) until the game makes its next sound.
      silentSamples = Module._bmAudioSilent() ? silentSamples + out.length : 0;
      if (silentSamples > audio.sampleRate && audio.state === 'running') audio.suspend();
      const samples = Module.HEAPF32.subarray(at, at + out.length);
      for (const sample of samples) status.loudest = Math.max(status.loudest, Math.abs(sample));
      if (muted) out.fill(0);
      else out.set(samples);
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

  // ---- Keys -----------------------------------------------------------------------------------
  // The old keyboard's keys: character + 256 x scan code. Keys that give their character by
  // position (the keypad whatever Num Lock says, Enter, Esc, Backspace, the arrows as the old
  // interpreter's codes, the function keys by their scan codes).
  const POSITION_KEYS = {
    Numpad0: 48, Numpad1: 49, Numpad2: 50, Numpad3: 51, Numpad4: 52,
    Numpad5: 53, Numpad6: 54, Numpad7: 55, Numpad8: 56, Numpad9: 57,
    NumpadDecimal: 46, NumpadDivide: 47, NumpadMultiply: 42, NumpadSubtract: 45, NumpadAdd: 43,
    NumpadEnter: 13, Enter: 13, Escape: 27, Backspace: 8,
    ArrowRight: 28, ArrowLeft: 29, ArrowUp: 30, ArrowDown: 31,
    F1: 0x3B << 8, F2: 0x3C << 8, F3: 0x3D << 8, F4: 0x3E << 8, F5: 0x3F << 8,
    F6: 0x40 << 8, F7: 0x41 << 8, F8: 0x42 << 8, F9: 0x43 << 8, F10: 0x44 << 8,
  };
  const TYPED = 0x1000000;
  const queue = [];
  let wake = null;
  let leftAlt = false;

  function queueKey(packed) {
    if (status.phase !== 'running') return;
    queue.push(packed);
    status.waiting = false;
    if (wake) { const w = wake; wake = null; w(); }
  }

  function nextKey() {
    return queue.length ? queue.shift() : -1;
  }

  function waitForKey(milliseconds) {
    if (queue.length) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => { wake = null; resolve(); }, milliseconds);
      wake = () => { clearTimeout(timer); resolve(); };
    });
  }

  // The page's own keys: they never reach the game.
  function pageCommand(event) {
    if (event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')))
      return toggleFullscreen;
    // Alt+M and Alt+C take the left Alt only: the right one is AltGr on many layouts.
    if (leftAlt && !event.getModifierState('AltGraph')) {
      if (event.code === 'KeyM') return () => setMuted(!muted);
      if (event.code === 'KeyC') return copyScreenText;
    }
    return null;
  }

  function gameKey(event) {
    const modifiers = event.shiftKey || event.ctrlKey || event.altKey || event.metaKey ||
      event.getModifierState('AltGraph');
    // The digit row types its digits by position on every layout when no modifier is held.
    const digit = /^Digit(\d)$/.exec(event.code);
    if (digit && !modifiers) return 48 + Number(digit[1]);
    if (event.code in POSITION_KEYS && !event.ctrlKey && !event.metaKey) return POSITION_KEYS[event.code];
    // Shortcuts of the browser and of the desktop stay theirs; left Alt with a key is no typing.
    if (event.ctrlKey || event.metaKey || leftAlt) return null;
    const characters = Array.from(event.key);
    if (characters.length === 1) return TYPED + characters[0].codePointAt(0);
    return null;
  }

  // The text field and the scale's list keep every key; the buttons and the switch keep Enter and
  // Space, which work them; Tab moves between them as ever. Every other key is the game's.
  function pageKeepsKey(event) {
    if (event.key === 'Tab') return true;
    const target = event.target;
    if (!target || !target.tagName) return false;
    if (target.tagName === 'SELECT' || target.tagName === 'TEXTAREA') return true;
    if (target.tagName === 'INPUT' && target.type !== 'checkbox') return true;
    const control = target.tagName === 'BUTTON' || target.tagName === 'INPUT' || target.tagName === 'A';
    return control && (event.key === 'Enter' || event.key === ' ');
  }

  window.addEventListener('keydown', (event) => {
    if (event.code === 'AltLeft') leftAlt = true;
    if (pageKeepsKey(event)) return;
    if (status.phase === 'ready' || status.phase === 'loaded') {
      // The key that starts the game does not reach it.
      if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(event.key)) return;
      event.preventDefault();
      gate();
      return;
    }
    const command = pageCommand(event);
    if (command) {
      event.preventDefault();
      if (!event.repeat) command();
      return;
    }
    const key = gameKey(event);
    if (key === null) return;
    // F1 opens the game's help, not the browser's; Backspace, the arrows and Space stay in the game.
    event.preventDefault();
    queueKey(key);
  }, true);
  window.addEventListener('keyup', (event) => { if (event.code === 'AltLeft') leftAlt = false; }, true);
  window.addEventListener('blur', () => { leftAlt = false; });

  // The touch panel: each button is a key of the old keyboard.
  function panelKey(name) {
    if (name in POSITION_KEYS) return POSITION_KEYS[name];
    return TYPED + name.codePointAt(0);
  }
  for (const button of document.querySelectorAll('#touch-keys button')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (status.phase === 'ready' || status.phase === 'loaded') { gate(); return; }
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
  // A touch screen with no keyboard gets the panel at once.
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showTouchPanel(true);
  window.addEventListener('touchstart', () => { if ($('touch').hidden) showTouchPanel(true); }, { once: true, passive: true });

  // ---- The buttons ------------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  function timestamp() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return '' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  }

  // The exact 320x200 screen as a PNG.
  function saveScreenshot() {
    screen.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'brinemark-' + timestamp() + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // The screen's text as the headless runner reads it back; trailing spaces and blank rows at the
  // end left out.
  function currentScreenText() {
    if (!runtimeReady) return '';
    const rows = Module.UTF8ToString(Module._bmScreenText()).split('\n').map((row) => row.replace(/ +$/, ''));
    while (rows.length && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n') + '\n';
  }

  function copyScreenText() {
    const text = currentScreenText();
    const done = () => {
      const line = 'The screen\u2019s text is copied.';
      $('status').textContent = line;
      setTimeout(() => { if ($('status').textContent === line) $('status').textContent = ''; }, 3000);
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
    try { if (document.execCommand('copy')) done(); } catch (error) { /* nothing to copy into */ }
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
    button.addEventListener('click', (event) => { if (event.detail > 0) stage.focus(); });
  }
  document.addEventListener('fullscreenchange', layout);

  // ---- Reading the screen aloud ---------------------------------------------------------------
  const spoken = $('spoken');
  const readAloud = $('read-aloud');
  readAloud.checked = params.has('read');
  readAloud.addEventListener('change', () => { spoken.textContent = readAloud.checked ? status.readableText : ''; });

  function waiting(scripted) {
    status.waiting = !scripted && queue.length === 0;
  }

  function waitsForKey(screenText, readableText) {
    status.waits += 1;
    status.screenText = screenText;
    status.readableText = readableText;
    if (readAloud.checked) spoken.textContent = readableText;
  }

  // ---- The program --------------------------------------------------------------------------------
  function ended(exitStatus) {
    status.phase = 'ended';
    status.exitStatus = exitStatus;
    $('ended-text').textContent = exitStatus === 2 ? 'The key script of the address is not one the game reads.'
      : 'The game has ended.';
    $('ended').hidden = false;
  }
  $('again').addEventListener('click', () => location.reload());

  let started = false;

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
  $('gate').addEventListener('pointerdown', (event) => { event.preventDefault(); gate(); });
  stage.addEventListener('pointerdown', () => stage.focus());

  async function start() {
    if ('serviceWorker' in navigator && !params.has('noworker'))
      navigator.serviceWorker.register('sw.js').catch(() => {});
    let loaded;
    try {
      [loaded] = await Promise.all([loadFiles(), openDatabase().then((db) => { database = db; return readStoredFiles(); })]);
    } catch (error) {
      failLoading(error.message);
      return;
    }
    DATA_FILES.forEach((name, i) => dataFiles.set(name, loaded.data[i]));
    if (!database) report('The browser keeps no storage for this page: the record lasts until the page is left.');
    window.Module = {
      noInitialRun: true,
      wasmBinary: loaded.wasm,
      brinemarkPage: { sampleRate: () => (audio ? audio.sampleRate : 0), nextKey, showFrame, waitForKey, waiting,
        waitsForKey, secondsOfDay, soundComes, files, report, ended },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onRuntimeInitialized: () => { runtimeReady = true; },
      onAbort: (what) => failLoading('The game stopped: ' + what),
    };
    try {
      await loadScript('brinemark.js');
    } catch (error) {
      failLoading(error.message);
      return;
    }
    await new Promise((resolve) => {
      if (runtimeReady) resolve();
      else Module.onRuntimeInitialized = ((init) => () => { init(); resolve(); })(Module.onRuntimeInitialized);
    });
    $('loading').hidden = true;
    $('gate').hidden = false;
    status.phase = 'ready';
    layout();
  }

  start();
})();
