// The page's voyages. Every game played in the page is kept as a voyage log, in the window's format
// and by the same voyage layer: the program writes each log line by line into a file of its own
// file system, and each write lands here and is stored at once in IndexedDB (one record for each,
// in its own transaction), so that a reload, a closed tab or a killed browser loses nothing but a
// line being written. The 50 voyages last played are kept.
//
// On opening with an unfinished voyage the start gate offers to continue it beside a new one; the
// list of voyages watches one (the window's keys: + and - the speed, Space pauses, Enter takes the
// helm) or continues it, exports a log or the record, and imports a log to watch (a file chosen or
// dropped on the page), read by the program as the window reads one. Another voyage is started by
// asking the program running to end (it does at its next wait) and starting it again.
import {timestamp} from './clock.js';

export const VOYAGES_KEPT = 50;
// A log sent from elsewhere is read whole only below this size, far above what play makes (about
// 50 KB an hour): a larger file is refused before it is read.
export const SENT_LOG_LIMIT = 64 * 1024 * 1024;

// ---- What can be worked out without the page ---------------------------------------------------

// The name of a log begun at `date` (local time), as the window names its logs; -2, -3, ... when
// a log of that second is there already.
export function logName(date, taken) {
  const stem = timestamp(date);
  for (let n = 1;; ++n) {
    const name = stem + (n === 1 ? '' : '-' + n) + '.voyage';
    if (!taken(name)) return name;
  }
}

// Whether a voyage can be continued: it reads, it has a key past the title, the game did not end,
// and no later log goes on from it.
export function continuable(log, logs) {
  const s = log.summary;
  return Boolean(s) && !s.error && s.keys > 0 && s.end !== 'over' &&
      !logs.some((other) => other.continues === log.name);
}

// The voyage to continue: the one last played of those that can be continued; null for none.
export function voyageToContinue(logs) {
  let best = null;
  for (const log of logs)
    if (continuable(log, logs) && (!best || log.last > best.last)) best = log;
  return best;
}

// The logs to remove when `keep` begins: those with nothing past the title or nothing written at
// all (nothing to lose; not while another tab of the page may still be writing one), and those
// beyond the VOYAGES_KEPT last played.
export function logsToRemove(logs, keep, now) {
  const others = logs.filter((log) => log.name !== keep);
  const empty = others.filter(
      (log) => log.last < now - QUIET_MS &&
          (log.text === '' || (log.summary && !log.summary.error && log.summary.keys === 0)));
  const rest = others.filter((log) => !empty.includes(log)).sort((a, b) => b.last - a.last);
  return [...empty, ...rest.slice(VOYAGES_KEPT - 1)].map((log) => log.name);
}
// How long a log with nothing in it may be another tab's that has just begun.
const QUIET_MS = 60 * 1000;

// How a voyage stands, in the list's words.
export function standing(log, logs) {
  const s = log.summary;
  if (!s) return '';
  if (s.error) return 'cannot be played: ' + s.error;
  if (s.end === 'over') return 'finished';
  if (logs.some((other) => other.continues === log.name)) return 'continued';
  return s.keys === 0 ? 'left at the title' : 'unfinished';
}

// A log's text as the bytes of its file: the program writes only single bytes (a log is ASCII).
export function logBytes(text) {
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xFF);
}

// ---- The logs in IndexedDB -----------------------------------------------------------------------
// "logs": one record a log (its name, when it began, the log it continues); "lines": each write
// of a log, keyed [name, number], with the time it was written.

function openStore() {
  return new Promise((resolve) => {
    if (!window.indexedDB) {
      resolve(null);
      return;
    }
    const request = indexedDB.open('brinemark-voyages', 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('logs', {keyPath: 'name'});
      request.result.createObjectStore('lines');
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
  });
}

function readAll(database) {
  return new Promise((resolve) => {
    const transaction = database.transaction(['logs', 'lines'], 'readonly');
    const logs = transaction.objectStore('logs').getAll();
    const lines = [];
    transaction.objectStore('lines').openCursor().onsuccess = (event) => {
      const cursor = event.target.result;
      if (!cursor) return;
      lines.push([cursor.key, cursor.value]);
      cursor.continue();
    };
    transaction.oncomplete = () => resolve({logs: logs.result, lines});
    transaction.onerror = () => resolve({logs: [], lines: []});
  });
}

// ---- The page's side -----------------------------------------------------------------------------

// `page`: the page's status object, its address's parameters, report(line), run(args) (starts the
// program), gate(choice) (starts it from the gate), wake() (wakes the program's wait for a key) and
// record() (the player's "rec.dat" bytes, or undefined).
export function createVoyages(page) {
  const {status, params} = page;
  const $ = (id) => document.getElementById(id);
  let database = null;
  const logs = new Map();  // name -> {name, began, last, continues, text, count, summary}
  let Module = null;
  let device = 0;
  let writes = Promise.resolve();
  // The program's voyage: what it was started for, the log it writes, the log it plays.
  const voyage = {mode: null, log: null, played: null, sent: false, note: '', refused: '', playedOut: false};
  status.voyage = voyage;
  status.voyageWrites = writes;
  let next = null;   // starts the program asked for, once the one running has ended
  let stop = false;  // the program running is asked to end

  function store(names, work) {
    if (!database) return;
    const done = new Promise((resolve) => {
      const transaction = database.transaction(names, 'readwrite');
      work(transaction);
      // At once, not when the browser gets round to it.
      if (transaction.commit) transaction.commit();
      transaction.oncomplete = () => resolve();
      transaction.onerror = transaction.onabort = () => {
        const reason = transaction.error ? ' (' + transaction.error.message + ')' : '';
        page.report('The voyage could not be kept in the browser\u2019s storage' + reason + '.');
        resolve();
      };
    });
    writes = writes.then(() => done);
    status.voyageWrites = writes;
  }

  function remove(name) {
    logs.delete(name);
    store(['logs', 'lines'], (t) => {
      t.objectStore('logs').delete(name);
      t.objectStore('lines').delete(IDBKeyRange.bound([name, 0], [name, Infinity]));
    });
  }

  // Each write of the program into a log's file. The writes made before the page next has its
  // turn (a key, or keys typed ahead) are stored in one transaction, as soon as the program waits:
  // one transaction a write fell behind a burst of keys, and a reload right after lost the last.
  let batch = null;
  function written(name, text) {
    const log = logs.get(name);
    if (!log) return;
    log.text += text;
    log.last = Date.now();
    log.summary = null;
    if (!batch) {
      const lines = batch = [];
      queueMicrotask(() => {
        batch = null;
        store(['lines'], (t) => {
          for (const [record, key] of lines) t.objectStore('lines').put(record, key);
        });
      });
    }
    batch.push([{text, at: log.last}, [name, log.count++]]);
  }

  // A new log, as a file of the program's whose writes come to `written`; its path.
  function newLog(continues) {
    const name = logName(new Date(), (taken) => logs.has(taken));
    const now = Date.now();
    const log =
        {name, began: now, last: now, continues: continues || null, text: '', count: 0, summary: null};
    logs.set(name, log);
    store(['logs'], (t) => t.objectStore('logs').put({name, began: now, continues: log.continues}));
    // The program may be the one asking, from inside a wait: nothing here calls back into it.
    for (const old of logsToRemove([...logs.values()], name, now)) remove(old);
    Module.FS.mkdev('/voyages/' + name, 0o644, device);
    voyage.log = name;
    return '/voyages/' + name;
  }

  // What the program reads of a log: its summary, or the reason it cannot be played here, with
  // the window's words. The log is a file of the program's for the moment: `name` is its path.
  function readLog(name, bytes, body) {
    Module.FS.writeFile('/read/' + name, bytes);
    try {
      return body();
    } finally {
      Module.FS.unlink('/read/' + name);
    }
  }
  function summaryOf(name, bytes) {
    return readLog(name, bytes, () => {
      const path = Module.allocateUTF8(name);
      try {
        return JSON.parse(Module.UTF8ToString(Module._bmVoyageSummary(path)));
      } finally {
        Module._free(path);
      }
    });
  }
  function summarise() {
    for (const log of logs.values())
      if (!log.summary) log.summary = summaryOf(log.name, logBytes(log.text));
  }

  // ---- Starting the program ----

  function running() {
    return status.phase === 'running';
  }

  // Starts the program with `args` for `mode`, ending the one running first.
  function launch(mode, args, played = null, sent = false) {
    const start = () => {
      Object.assign(voyage, {mode, log: null, played, sent, note: '', refused: '', playedOut: false});
      showNote('');
      hideList();
      page.run(args());
    };
    if (!running()) {
      start();
      return;
    }
    next = start;
    stop = true;
    page.wake();
  }

  function newVoyage(keys) {
    launch('new', () => [...(keys ? ['--keys', keys] : []), '--log', newLog(null)]);
  }

  function playStored(name, mode) {
    const log = logs.get(name);
    if (!log) return;
    launch(mode, () => {
      Module.FS.writeFile('/read/' + name, logBytes(log.text));
      return ['--' + mode, name];
    }, name);
  }

  // The program ends: the next voyage starts, if one was asked for, or a log the program refused
  // shows the list with the reason (true for both: the page shows no end).
  function ended(exitStatus) {
    const start = next;
    next = null;
    if (!start) voyage.mode = null;
    // Once the program has returned: nothing calls into it while it ends.
    setTimeout(() => {
      for (const name of Module.FS.readdir('/read'))
        if (name !== '.' && name !== '..') Module.FS.unlink('/read/' + name);
      summarise();
      stop = false;
      if (start) {
        start();
      } else if (exitStatus === 3) {
        showList();
      }
    }, 0);
    if (start) return true;
    if (exitStatus !== 3) return false;
    status.phase = 'ended';
    return true;
  }

  // ---- The start gate ----

  const choice = document.createElement('div');
  choice.id = 'voyage-choice';
  choice.hidden = true;
  choice.innerHTML = '<p id="voyage-kept"></p><p><button type="button" id="continue-voyage">Continue your ' +
      'voyage</button> <button type="button" id="new-voyage">New voyage</button></p>';

  function showGate() {
    const kept = voyageToContinue([...logs.values()]);
    $('gate').append(choice);
    choice.hidden = !kept;
    for (const child of $('gate').children)
      if (child !== choice) child.hidden = Boolean(kept);
    if (!kept) return;
    const when = (ms) => new Date(ms).toLocaleString([], {dateStyle: 'medium', timeStyle: 'short'});
    $('voyage-kept').textContent =
        'Your voyage begun ' + when(kept.began) + ' is unfinished (last played ' + when(kept.last) + ').';
    $('continue-voyage').dataset.name = kept.name;
    // Once the gate shows.
    setTimeout(() => $('continue-voyage').focus(), 0);
  }
  choice.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    page.gate(button.id === 'continue-voyage' ? {continue: button.dataset.name} : {});
  });

  // The gate's choice is made with its buttons, not with any key.
  function choosing() {
    return !choice.hidden && status.phase === 'ready';
  }

  // The program starts from the gate: a new voyage, or the one chosen.
  function begin(chosen) {
    if (chosen.continue) {
      playStored(chosen.continue, 'continue');
    } else {
      newVoyage(params.get('keys'));
    }
  }

  // "Play again": a new voyage at the time of day it is now, not the address's game again.
  function playAgain() {
    params.delete('clock');
    params.delete('keys');
    const query = params.toString();
    history.replaceState(null, '', location.pathname + (query ? '?' + query : ''));
    newVoyage(null);
  }

  // ---- The list ----

  const list = document.createElement('section');
  list.id = 'voyages';
  list.hidden = true;
  list.setAttribute('aria-labelledby', 'voyages-title');
  list.innerHTML = '<h2 id="voyages-title">Voyages</h2>' +
      '<p class="voyage-actions"><button type="button" id="voyage-new">New voyage</button> ' +
      '<button type="button" id="voyage-import">Import a voyage\u2026</button> ' +
      '<button type="button" id="voyage-record">Export the record</button> ' +
      '<button type="button" id="voyage-close">Close</button>' +
      '<input type="file" id="voyage-file" accept=".voyage,text/plain" hidden></p>' +
      '<p id="voyage-message" role="alert"></p>' +
      '<table><thead><tr><th>Begun</th><th>Last played</th><th>Keys</th><th>How it stands</th><th></th></tr>' +
      '</thead><tbody id="voyages-list"></tbody></table>' +
      '<p class="voyage-help">Watching: <kbd>+</kbd> <kbd>-</kbd> the speed, <kbd>Space</kbd> pauses, ' +
      '<kbd>Enter</kbd> takes the helm.</p>';
  const note = document.createElement('p');
  note.id = 'voyage-note';
  note.setAttribute('role', 'status');

  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'voyages-toggle';
  button.textContent = 'Voyages';
  button.setAttribute('aria-expanded', 'false');
  button.addEventListener('click', () => (list.hidden ? showList() : hideList()));

  function row(log, all) {
    const tr = document.createElement('tr');
    tr.dataset.name = log.name;
    const when = (ms) => new Date(ms).toLocaleString([], {dateStyle: 'short', timeStyle: 'short'});
    const s = log.summary || {};
    const stands = log.name === voyage.log ? 'this voyage' : standing(log, all);
    for (const text of [when(log.began), when(log.last), s.error ? '' : String(s.keys), stands]) {
      const td = document.createElement('td');
      td.textContent = text;
      tr.append(td);
    }
    const actions = document.createElement('td');
    const action = (label, kind, work) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = kind;
      b.textContent = label;
      b.addEventListener('click', work);
      actions.append(b, ' ');
    };
    const playable = !s.error && log.name !== voyage.log;
    if (playable) action('Watch', 'watch', () => playStored(log.name, 'watch'));
    if (playable && continuable(log, all))
      action('Continue', 'continue', () => playStored(log.name, 'continue'));
    action('Export', 'export', () => download(log.name, logBytes(log.text)));
    tr.append(actions);
    return tr;
  }

  function showList() {
    summarise();
    const all = [...logs.values()].sort((a, b) => b.last - a.last);
    $('voyages-list').replaceChildren(...all.map((log) => row(log, all)));
    list.hidden = false;
    button.setAttribute('aria-expanded', 'true');
  }

  function hideList() {
    list.hidden = true;
    button.setAttribute('aria-expanded', 'false');
  }

  // Said in the list, which is open, and in the console, as the window says it on standard error.
  function refuse(message) {
    voyage.refused = message;
    $('voyage-message').textContent = message;
    console.warn('brinemark: ' + message);
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A log sent from elsewhere, to watch: refused with the window's message when it cannot be
  // played, and then the game running plays on.
  async function importLog(file) {
    showList();
    $('voyage-message').textContent = '';
    if (file.size > SENT_LOG_LIMIT) {
      refuse(
          file.name + ': not a voyage log (' + file.size + ' bytes, more than a log of ' + SENT_LOG_LIMIT +
          ' bytes may hold)');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = file.name || 'unnamed.voyage';
    let summary;
    try {
      summary = summaryOf(name, bytes);
    } catch (error) {
      summary = {error: name + ': cannot be read (' + error.message + ')'};
    }
    if (summary.error) {
      refuse(summary.error);
      return;
    }
    launch('watch', () => {
      Module.FS.writeFile('/read/' + name, bytes);
      return ['--watch', name];
    }, name, true);
  }

  list.addEventListener('click', (event) => {
    const id = event.target.id;
    if (id === 'voyage-new') newVoyage(null);
    if (id === 'voyage-import') $('voyage-file').click();
    if (id === 'voyage-close') hideList();
    if (id === 'voyage-record') {
      const record = page.record();
      if (record) {
        download('rec.dat', record);
      } else {
        refuse('No record is kept yet.');
      }
    }
  });
  list.addEventListener('change', (event) => {
    const input = event.target;
    if (input.id === 'voyage-file' && input.files.length) importLog(input.files[0]);
    input.value = '';
  });
  window.addEventListener('dragover', (event) => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
  });
  window.addEventListener('drop', (event) => {
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file || !Module) return;
    event.preventDefault();
    importLog(file);
  });

  // Leaving the page in the middle of a voyage: the log keeps it, but the player is asked first.
  window.addEventListener('beforeunload', (event) => {
    const log = voyage.log && logs.get(voyage.log);
    if (!running() || !log || !/\n\d/.test(log.text)) return;
    event.preventDefault();
    event.returnValue = '';
  });

  function showNote(text) {
    voyage.note = text;
    note.textContent = text ? 'Voyage: ' + text : '';
  }

  // Once the program is loaded: the log files in its file system, the logs kept, the gate.
  async function attach(module) {
    Module = module;
    const FS = Module.FS;
    FS.mkdir('/voyages');
    FS.mkdir('/read');
    FS.chdir('/read');
    device = FS.makedev(64, 0);
    FS.registerDevice(device, {
      open() {},
      close() {},
      read() {
        return 0;
      },
      write(stream, buffer, offset, length) {
        let text = '';
        for (let i = 0; i < length; ++i) text += String.fromCharCode(buffer[offset + i] & 0xFF);
        written(stream.node.name, text);
        return length;
      },
    });
    database = await openStore();
    if (database) {
      const kept = await readAll(database);
      for (const meta of kept.logs)
        logs.set(meta.name, {...meta, last: meta.began, text: '', count: 0, summary: null});
      for (const [[name], line] of kept.lines) {
        const log = logs.get(name);
        if (!log) continue;
        log.text += line.text;
        log.last = Math.max(log.last, line.at);
        log.count += 1;
      }
    }
    summarise();
    $('controls').append(button);
    $('status').after(note, list);
    showGate();
  }

  return {
    attach,
    begin,
    choosing,
    ended,
    playAgain,
    // For the program (Module.brinemarkPage).
    program: {
      newLog: (continues) => newLog(voyage.sent ? null : continues),
      atHelm: () => {
        voyage.mode = 'helm';
      },
      playedOut: () => {
        voyage.playedOut = true;
      },
    },
    note: showNote,
    stopping: () => stop,
  };
}
