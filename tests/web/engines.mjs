// The browser engines the web page is played in, each behind the same small Page: Chromium
// (Debian's, through Playwright), Firefox (Debian's ESR, through Puppeteer over WebDriver BiDi) and
// WebKit (WebKitGTK's MiniBrowser, through its WebDriver on an Xvfb display of its own). The
// browser test's checks use only this Page, so that each check plays the page alike in the three:
//
//     page.goto(url), page.reload(), page.evaluate(fn, arg), page.waitForFunction(fn, arg, {timeout}),
//     page.keyboard.press/down/up/type/insertText(...), page.click/tap/focus(selector),
//     page.fill(selector, text), page.selectOption(selector, value), page.textContent(selector),
//     page.isChecked(selector), page.isVisible(selector), page.title(), page.waitForTimeout(ms),
//     page.addInitScript(fn or {content}), page.installabilityErrors()
//
// and a context (context.newPage(), context.setOffline(on), context.close()) with the options
// viewport, deviceScaleFactor, hasTouch and isMobile. Keys are named as Playwright names them
// ('Enter', 'F1', 'Alt+m', 'é'). Console errors, page errors and requests outside the page's origin
// go to the `problems` list given to launchEngine.
//
// What an engine cannot be asked, `engine.cannot` says in words (the test prints it):
// - installability: only Chromium tells whether a page can be installed;
// - touch events: WebKitGTK's WebDriver gives a touch as a mouse press, and its pages have no
//   touch events: a tap there is a click, and the key panel is opened by its button;
// - a touch screen: Firefox takes touches, but is not told that its screen is a touch screen
//   (the media query "(pointer: coarse)" does not match); nor is WebKit;
// - the cache: the driven MiniBrowser's private session shares no cache between the page and its
//   service worker, which fetches again what the page loaded;
// - text without key presses: only Chromium's driver inserts text as an input method does; in
//   Firefox and WebKit the Page gives the beforeinput event an on-screen keyboard sends;
// - the console and the request log: WebKit's WebDriver gives neither; a first script that the
//   test's server puts into each page (engine.firstScript()) records errors, unhandled rejections
//   and the page's requests to elsewhere, read before each navigation and when the page closes.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const ENGINE_NAMES = ['chromium', 'firefox', 'webkit'];

// Thrown when something an engine needs is not installed: the test is then skipped.
export class Missing extends Error {}

const DEFAULT_VIEWPORT = {
  width: 1280,
  height: 720
};

// In the page before its own scripts (WebKit): what the console and the request log would show.
const RECORD_PROBLEMS = `(() => {
  const seen = window.__problems = [];
  addEventListener('error', (e) => {
    if (e instanceof ErrorEvent) seen.push('page error: ' + e.message);
  });
  addEventListener('unhandledrejection', (e) => {
    seen.push('page error: unhandled rejection: ' + (e.reason && e.reason.message || e.reason));
  });
  const error = console.error.bind(console);
  console.error = (...args) => {
    seen.push('console: ' + args.map(String).join(' '));
    error(...args);
  };
  const requests = (entries) => {
    for (const entry of entries) {
      const url = new URL(entry.name);
      if (url.origin !== location.origin && url.protocol !== 'data:' && url.protocol !== 'blob:')
        seen.push('request outside the origin: ' + entry.name);
    }
  };
  new PerformanceObserver((list) => requests(list.getEntries())).observe({type: 'resource', buffered: true});
})();`;

function scriptText(script, arg) {
  if (typeof script === 'function') return '(' + script.toString() + ')(' + JSON.stringify(arg) + ');';
  return script.content;
}

function outside(url, origin) {
  const parsed = new URL(url);
  return parsed.origin !== origin && parsed.protocol !== 'data:' && parsed.protocol !== 'blob:';
}

function splitKeys(key) {
  // 'Alt+m' is Alt held while m is pressed; '+' alone is the plus key.
  return key.length > 1 && key.includes('+') ? key.split('+').map((k) => k || '+') : [key];
}

// The Page's calls that read the document, alike in every engine but Chromium.
function documentCalls(page) {
  return {
    title: () => page.evaluate(() => document.title),
    textContent: (selector) => page.evaluate((s) => document.querySelector(s).textContent, selector),
    isChecked: (selector) => page.evaluate((s) => document.querySelector(s).checked, selector),
    isVisible: (selector) => page.evaluate(
        (s) => {
          const element = document.querySelector(s);
          if (!element) return false;
          const box = element.getBoundingClientRect();
          return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
        },
        selector),
    focus: (selector) => page.evaluate((s) => document.querySelector(s).focus(), selector),
    selectOption: (selector, value) => page.evaluate(
        ([s, v]) => {
          const element = document.querySelector(s);
          element.value = v;
          element.dispatchEvent(new Event('input', {bubbles: true}));
          element.dispatchEvent(new Event('change', {bubbles: true}));
        },
        [selector, value]),
    waitForTimeout: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    installabilityErrors: async () => null,
  };
}

// Text as an on-screen keyboard gives it: a beforeinput event for each piece, on the focused element.
function insertTextInPage(text) {
  const target = document.activeElement || document.body;
  const event =
      new InputEvent('beforeinput', {inputType: 'insertText', data: text, bubbles: true, cancelable: true});
  if (target.dispatchEvent(event)) document.execCommand('insertText', false, text);
}

// ---- Chromium ------------------------------------------------------------------------------------

async function chromiumEngine({origin, problems, executable}) {
  let chromium;
  try {
    ({chromium} = await import('playwright-core'));
  } catch (error) {
    throw new Missing('playwright-core is not installed (make deps runs npm ci in tests/web)');
  }
  executable = executable || process.env.BRINEMARK_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executable))
    throw new Missing('no Chromium at ' + executable + ' (make deps installs it)');
  const browser = await chromium.launch({
    executablePath: executable,
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  const wrap = (context, page) => {
    page.on('console', (message) => {
      // An error, or the browser's warning that the page uses what it is about to drop.
      if (message.type() === 'error' || /deprecated/i.test(message.text()))
        problems.push('console: ' + message.text());
    });
    page.on('pageerror', (error) => problems.push('page error: ' + error.message));
    page.on('request', (request) => {
      if (outside(request.url(), origin)) problems.push('request outside the origin: ' + request.url());
    });
    return {
      goto: (url) => page.goto(url),
      reload: () => page.reload(),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      waitForFunction: (fn, arg, options) => page.waitForFunction(fn, arg, options),
      addInitScript: (script, arg) => page.addInitScript(script, arg),
      keyboard: {
        press: (key) => page.keyboard.press(key),
        down: (key) => page.keyboard.down(key),
        up: (key) => page.keyboard.up(key),
        type: (text) => page.keyboard.type(text),
        insertText: (text) => page.keyboard.insertText(text),
      },
      click: (selector) => page.click(selector),
      tap: (selector) => page.tap(selector),
      focus: (selector) => page.focus(selector),
      fill: (selector, text) => page.fill(selector, text),
      selectOption: (selector, value) => page.selectOption(selector, value).then(() => {}),
      textContent: (selector) => page.textContent(selector),
      isChecked: (selector) => page.isChecked(selector),
      isVisible: (selector) => page.isVisible(selector),
      title: () => page.title(),
      waitForTimeout: (ms) => page.waitForTimeout(ms),
      installabilityErrors: async () => {
        const session = await context.newCDPSession(page);
        return (await session.send('Page.getInstallabilityErrors')).installabilityErrors;
      },
    };
  };
  return {
    name: 'chromium',
    version: 'Chromium ' + browser.version(),
    cannot: {},
    firstScript: () => '',
    async newContext(options = {}) {
      const context = await browser.newContext(options);
      return {
        newPage: async () => wrap(context, await context.newPage()),
        setOffline: (on) => context.setOffline(on),
        close: () => context.close(),
      };
    },
    async close() {
      await browser.close();
    },
  };
}

// ---- Firefox -------------------------------------------------------------------------------------

// Firefox starts its sound only on a sound device, which a test machine has not: a PulseAudio
// server of its own, with a sink that plays to nothing, is one.
async function startSoundServer() {
  const which = (name) =>
      process.env.PATH.split(':').map((d) => path.join(d, name)).find((f) => fs.existsSync(f));
  if (!which('pulseaudio'))
    throw new Missing('no PulseAudio for Firefox\'s sound (make deps installs pulseaudio)');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'brinemark-sound-'));
  const socket = path.join(home, 'native');
  const server = spawn(
      'pulseaudio',
      [
        '-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--log-target=stderr',
        '--log-level=error', '-L', 'module-null-sink', '-L',
        'module-native-protocol-unix auth-anonymous=1 socket=' + socket
      ],
      {stdio: 'ignore', env: {...process.env, HOME: home, XDG_RUNTIME_DIR: home}});
  for (let waited = 0; !fs.existsSync(socket); waited += 50) {
    if (waited > 10000 || server.exitCode !== null) throw new Error('PulseAudio did not start');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  process.on('exit', () => server.kill());
  return {
    socket,
    stop: () => {
      server.kill();
      fs.rmSync(home, {recursive: true, force: true});
    },
  };
}

async function firefoxEngine({origin, problems, executable, serverOffline}) {
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (error) {
    throw new Missing('puppeteer-core is not installed (make deps runs npm ci in tests/web)');
  }
  executable = executable || process.env.BRINEMARK_FIREFOX || '/usr/bin/firefox-esr';
  if (!fs.existsSync(executable))
    throw new Missing('no Firefox at ' + executable + ' (make deps installs it)');
  const sound = await startSoundServer();
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: executable,
    headless: true,
    env: {...process.env, PULSE_SERVER: 'unix:' + sound.socket},
  });
  const wrap = (page) => {
    page.on('console', (message) => {
      // An error, or the browser's warning that the page uses what it is about to drop.
      if (message.type() === 'error' || /deprecated/i.test(message.text()))
        problems.push('console: ' + message.text());
    });
    page.on('pageerror', (error) => problems.push('page error: ' + error.message));
    page.on('request', (request) => {
      if (outside(request.url(), origin)) problems.push('request outside the origin: ' + request.url());
    });
    // A reload or a new address leaves the page, as the other engines' drivers do, past the page's
    // question before leaving a voyage; any other question is answered no.
    page.on('dialog', (dialog) => dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss());
    const facade = {
      goto: (url) => page.goto(url).then(() => {}),
      reload: () => page.reload().then(() => {}),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      waitForFunction: (fn, arg, options = {}) =>
          page.waitForFunction(fn, {polling: 50, timeout: options.timeout ?? 30000}, arg).then(() => {}),
      addInitScript: (script, arg) => page.evaluateOnNewDocument(scriptText(script, arg)).then(() => {}),
      keyboard: {
        press: async (key) => {
          const keys = splitKeys(key);
          for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
          await page.keyboard.press(keys[keys.length - 1]);
          for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
        },
        down: (key) => page.keyboard.down(key),
        up: (key) => page.keyboard.up(key),
        type: (text) => page.keyboard.type(text),
        insertText: (text) => page.evaluate(insertTextInPage, text),
      },
      click: (selector) => page.click(selector),
      tap: (selector) => page.tap(selector),
      fill: async (selector, text) => {
        await page.evaluate((s) => {
          document.querySelector(s).value = '';
        }, selector);
        await page.type(selector, text);
      },
    };
    return Object.assign(facade, documentCalls(facade), {focus: (selector) => page.focus(selector)});
  };
  return {
    name: 'firefox',
    version: 'Firefox ' + (await browser.version()).replace(/^firefox\//, ''),
    cannot: {
      installability: 'Firefox does not say whether a page can be installed',
      touchScreen: 'Firefox takes the test\'s touches, but is not told that its screen is one: ' +
          '"(pointer: coarse)" does not match',
      insertText: 'Firefox\'s driver inserts no text without key presses: the test gives the ' +
          'beforeinput event an on-screen keyboard sends',
    },
    firstScript: () => '',
    async newContext(options = {}) {
      const context = await browser.createBrowserContext();
      const pages = [];
      return {
        newPage: async () => {
          const page = await context.newPage();
          const viewport = options.viewport || DEFAULT_VIEWPORT;
          await page.setViewport({
            ...viewport,
            deviceScaleFactor: options.deviceScaleFactor || 1,
            hasTouch: !!options.hasTouch,
            isMobile: !!options.isMobile,
          });
          pages.push(page);
          return wrap(page);
        },
        // The browser's own offline mode where it has one, and the server stops answering too.
        setOffline: async (on) => {
          serverOffline(on);
          for (const page of pages) await page.setOfflineMode(on).catch(() => {});
        },
        close: async () => {
          serverOffline(false);
          await context.close();
        },
      };
    },
    async close() {
      await browser.close();
      sound.stop();
    },
  };
}

// ---- WebKit --------------------------------------------------------------------------------------

// WebDriver's names of the keys that are not characters.
const WEBDRIVER_KEYS = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Insert: '\uE016',
  Delete: '\uE017',
  Meta: '\uE03D',
  Space: ' ',
};
for (let n = 0; n <= 9; ++n) WEBDRIVER_KEYS['Numpad' + n] = String.fromCharCode(0xE01A + n);
for (let n = 1; n <= 12; ++n) WEBDRIVER_KEYS['F' + n] = String.fromCharCode(0xE031 + n - 1);
const webdriverKey = (key) => WEBDRIVER_KEYS[key] || key;

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(
        'Xvfb', ['-screen', '0', '2600x2100x24', '-nolisten', 'tcp', '-displayfd', '3'],
        {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
    let said = '';
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error('Xvfb stopped (' + code + ')')));
    xvfb.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) resolve({process: xvfb, display: ':' + said.trim()});
    });
  });
}

function killGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch (error) {
    // Already gone.
  }
}

function freePort() {
  return new Promise((resolve) => {
import('node:net').then(({default : net}) => {
      const probe = net.createServer(); probe.listen(
          0, '127.0.0.1',
          () => {
            const {port} = probe.address();
            probe.close(() => resolve(port));
          });
    });
  });
}

async function webkitEngine({origin, problems, serverOffline}) {
  let Builder;
  try {
    ({Builder} = await import('selenium-webdriver'));
  } catch (error) {
    throw new Missing('selenium-webdriver is not installed (make deps runs npm ci in tests/web)');
  }
  const which = (name) =>
      process.env.PATH.split(':').map((d) => path.join(d, name)).find((f) => fs.existsSync(f));
  const driverProgram = which('WebKitWebDriver');
  if (!driverProgram) throw new Missing('no WebKitWebDriver (make deps installs webkit2gtk-driver)');
  if (!which('Xvfb')) throw new Missing('no Xvfb (make deps installs xvfb)');
  const lib =
      fs.readdirSync('/usr/lib').map((d) => path.join('/usr/lib', d, 'webkit2gtk-4.1', 'MiniBrowser'));
  const miniBrowser = lib.find((f) => fs.existsSync(f));
  if (!miniBrowser) throw new Missing('no MiniBrowser of WebKitGTK (make deps installs webkit2gtk-driver)');
  const xvfb = await startXvfb();
  // Whatever ends the test (a failed check's open page, an error), its display and browsers end
  // with it.
  process.on('exit', () => {
    for (const session of sessions) killGroup(session.driverProcess);
    xvfb.process.kill();
  });
  const initScripts = [];
  const sessions = new Set();

  // A session is a browser of its own: a private profile, the window's inner size the viewport
  // (full screen hides the toolbar), GDK_SCALE its pixel density.
  async function trySession(options) {
    const port = await freePort();
    const scale = String(options.deviceScaleFactor || 1);
    // In a process group of its own, which ends with the session: the driver, the browser and
    // its helpers.
    const driverProcess = spawn(
        driverProgram, ['--port=' + port, '--host=127.0.0.1'],
        {stdio: 'ignore', detached: true, env: {...process.env, DISPLAY: xvfb.display, GDK_SCALE: scale}});
    const session = {driverProcess};
    sessions.add(session);
    const capabilities = {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation', '--full-screen']},
    };
    // Without a display the session never starts, and says nothing: a time limit tells.
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error('WebKit\'s WebDriver session did not start in 30 s')), 30000);
    });
    try {
      for (let tries = 0;; ++tries) {
        try {
          session.driver = await Promise.race([
            new Builder().usingServer('http://127.0.0.1:' + port).withCapabilities(capabilities).build(),
            timeout
          ]);
          break;
        } catch (error) {
          // The driver may not listen yet.
          if (tries > 50 || !/ECONNREFUSED/.test(String(error))) throw error;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      }
      const viewport = options.viewport || DEFAULT_VIEWPORT;
      await session.driver.manage().window().setRect({x: 0, y: 0, ...viewport});
      await session.driver.manage().setTimeouts({script: 120000});
    } catch (error) {
      session.driver = null;
      await endSession(session);
      throw error;
    } finally {
      clearTimeout(timer);
    }
    return session;
  }

  // A browser that starts but never answers (seen now and then on a busy machine) is ended and
  // started again, twice at most.
  async function startSession(options) {
    for (let attempt = 1;; ++attempt) {
      try {
        return await trySession(options);
      } catch (error) {
        if (attempt === 3) throw error;
        console.log('NOTE WebKit: ' + error.message + '; starting it again');
      }
    }
  }

  async function endSession(session) {
    try {
      if (session.driver) await session.driver.quit();
    } catch (error) {
      // A browser that no longer answers ends all the same.
    }
    killGroup(session.driverProcess);
    sessions.delete(session);
  }

  const wrap = (session) => {
    const driver = session.driver;
    // A function of the checks, run in the page with its one argument, or a script's text; a
    // promise is waited for.
    const evaluate = async (fn, arg) => {
      const run = typeof fn === 'string' ? '(0, eval)(' + JSON.stringify(fn) + ')' :
                                           '(' + fn.toString() + ')(' + JSON.stringify(arg) + ')';
      const got = await driver.executeAsyncScript(
          'const done = arguments[arguments.length - 1];' +
          'Promise.resolve().then(() => ' + run + ')' +
          '.then((value) => done({json: JSON.stringify(value)}),' +
          ' (error) => done({error: String(error) + (error && error.stack ? \'\\n\' + error.stack : \'\')}));');
      if (got.error) throw new Error('in the page: ' + got.error);
      // As JSON, which keeps the order of an object's keys as the page made them (WebDriver's own
      // answer does not).
      return got.json === undefined ? undefined : JSON.parse(got.json);
    };
    const collect = async () => {
      try {
        const seen =
            await driver.executeScript('return window.__problems ? window.__problems.splice(0) : [];');
        problems.push(...seen);
      } catch (error) {
        // No page yet.
      }
    };
    const element = (selector) => driver.findElement({css: selector});
    const keys = async (key, down, up) => {
      const parts = splitKeys(key).map(webdriverKey);
      let actions = driver.actions();
      if (down)
        for (const k of parts) actions = actions.keyDown(k);
      if (up)
        for (const k of parts.slice().reverse()) actions = actions.keyUp(k);
      await actions.perform();
    };
    // WebKit's driver returns from a navigation once the document is parsed; the other engines'
    // drivers at its load event, which the checks expect.
    const loaded = () =>
        facade.waitForFunction(() => document.readyState === 'complete', null, {timeout: 30000});
    const facade = {
      goto: async (url) => {
        await collect();
        await driver.get(url);
        await loaded();
      },
      reload: async () => {
        await collect();
        await driver.navigate().refresh();
        await loaded();
      },
      evaluate,
      waitForFunction: async (fn, arg, options = {}) => {
        const timeout = options.timeout ?? 30000;
        const source = typeof fn === 'string' ? '() => (' + fn + ')' : fn.toString();
        const wait = () => evaluate(async ([source, value, limit]) => {
          const test = (0, eval)('(' + source + ')');
          const until = Date.now() + limit;
          for (;;) {
            if (await test(value)) return true;
            if (Date.now() > until) return false;
            await new Promise((resolve) => setTimeout(resolve, 20));
          }
        }, [source, arg === undefined ? null : arg, timeout]);
        // WebKitGTK's driver now and then cannot read back the answer of a long script ("Could not
        // parse script result", once in a full run of the tests): the wait, which changes nothing
        // in the page, is asked again once.
        let waited;
        try {
          waited = await wait();
        } catch (error) {
          if (!/Could not parse script result/.test(String(error))) throw error;
          waited = await wait();
        }
        if (!waited) throw new Error('waitForFunction: ' + timeout + ' ms passed waiting for ' + fn);
      },
      addInitScript: async (script, arg) => {
        initScripts.push(scriptText(script, arg));
      },
      keyboard: {
        press: (key) => keys(key, true, true),
        down: (key) => keys(key, true, false),
        up: (key) => keys(key, false, true),
        type: async (text) => {
          for (const character of Array.from(text)) await keys(character, true, true);
        },
        insertText: (text) => evaluate(insertTextInPage, text),
      },
      click: async (selector) => (await element(selector)).click(),
      tap: async (selector) => (await element(selector)).click(),
      fill: async (selector, text) => {
        const field = await element(selector);
        await field.clear();
        await field.sendKeys(text);
      },
      close: collect,
    };
    return Object.assign(facade, documentCalls(facade));
  };

  return {
    name: 'webkit',
    version: 'WebKitGTK ' + (await new Promise((resolve) => {
               const child = spawn(
                   miniBrowser, ['--version'],
                   {stdio: ['ignore', 'pipe', 'ignore'], env: {...process.env, DISPLAY: xvfb.display}});
               let out = '';
               child.stdout.on('data', (chunk) => out += chunk);
               child.on('close', () => resolve(out.trim().replace(/^\D*/, '') || '?'));
             })),
    cannot: {
      installability: 'WebKit does not say whether a page can be installed',
      touch: 'WebKitGTK\'s WebDriver gives a touch as a mouse press and its pages have no touch ' +
          'events: the key panel is opened by its button',
      touchScreen:
          'WebKitGTK is not told that its screen is a touch screen: "(pointer: coarse)" does not match',
      sharedCache: 'the driven MiniBrowser\'s private session keeps no cache that its service worker ' +
          'shares: the worker fetches the files the page has loaded again',
      insertText: 'WebKit\'s driver inserts no text without key presses: the test gives the ' +
          'beforeinput event an on-screen keyboard sends',
      console: 'WebDriver gives no console: a first script in the page records errors (not the ' +
          'browser\'s own warnings, such as of a deprecated interface), and the ' +
          'requests the page made to elsewhere that got an answer (resource timing sees no other)',
    },
    // What the test's server puts first into each page it serves.
    firstScript: () => [RECORD_PROBLEMS, ...initScripts].join('\n'),
    async newContext(options = {}) {
      const session = await startSession(options);
      const pages = [];
      return {
        newPage: async () => {
          if (pages.length) throw new Error('a WebKit context has one page');
          pages.push(wrap(session));
          return pages[0];
        },
        setOffline: async (on) => serverOffline(on),
        close: async () => {
          for (const page of pages) await page.close();
          initScripts.length = 0;
          serverOffline(false);
          await endSession(session);
        },
      };
    },
    async close() {
      for (const session of [...sessions]) await endSession(session);
      xvfb.process.removeAllListeners('exit');
      xvfb.process.kill();
    },
  };
}

// The engine named, launched; throws Missing when something it needs is not installed.
// `serverOffline(on)` makes the test's server stop answering, as if the network were gone.
export async function launchEngine(name, {origin, problems, serverOffline}) {
  const options = {origin, problems, serverOffline};
  if (name === 'chromium') return chromiumEngine(options);
  if (name === 'firefox') return firefoxEngine(options);
  if (name === 'webkit') return webkitEngine(options);
  throw new Missing('no engine named ' + name + ' (' + ENGINE_NAMES.join(', ') + ')');
}
