// The web page's benchmark, run on demand (make bench-web, through bench/web_bench.sh): the sizes
// of the page's files, plain and compressed; the time from navigation to the title screen in
// headless Chromium; and the CPU the browser uses while the game waits for a key, beside the same
// browser showing an empty page.
//
//     node bench/web/web_bench.mjs WEB_BUILD_DIR
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const {chromium} = await import(path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));

// ---- Sizes ----------------------------------------------------------------------------------------
// The page's files are the web build's top folder's of the kinds it serves; the data files' names
// come from the module the build makes of the game's list of them.
const dataFiles = fs.readFileSync(path.join(webDir, 'data_files.js'), 'utf8');
const {DATA_FILES} = await import('data:text/javascript,' + encodeURIComponent(dataFiles));
const served = /\.(html|js|css|webmanifest|wasm|png)$/;
const files = fs.readdirSync(webDir)
                  .filter((file) => served.test(file) && fs.statSync(path.join(webDir, file)).isFile())
                  .sort()
                  .concat(DATA_FILES.map((name) => 'data/' + name));
let total = 0;
let totalGzip = 0;
let program = 0;
for (const file of files) {
  const bytes = fs.readFileSync(path.join(webDir, file));
  const gzip = zlib.gzipSync(bytes, {level: 9}).length;
  total += bytes.length;
  totalGzip += gzip;
  if (file === 'brinemark.js' || file === 'brinemark.wasm') program += gzip;
  console.log(
      `${file.padEnd(22)} ${String(bytes.length).padStart(8)} bytes, ${String(gzip).padStart(7)} gzip -9`);
}
console.log(
    `${'all'.padEnd(22)} ${String(total).padStart(8)} bytes, ${String(totalGzip).padStart(7)} gzip -9`);
console.log(
    `the program (brinemark.js + brinemark.wasm): ${program} bytes compressed (goal: under 1,000,000)`);

// ---- The page in headless Chromium ----------------------------------------------------------------
const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json'
};
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname;
  const file = path.join(webDir, name.endsWith('/') ? name + 'index.html' : name);
  if (!file.startsWith(webDir) || !fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;

const browser = await chromium.launch({
  executablePath: process.env.BRINEMARK_CHROMIUM || '/usr/bin/chromium',
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});

// The CPU time of the browser and all its processes, in seconds, from the scheduler's count of
// each thread's time in nanoseconds (the processes' tick counts step by 10 ms, too coarse here).
function descendants(pid) {
  const all = [pid];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) all.push(...descendants(Number(entry)));
    } catch (error) {
      // Gone meanwhile.
    }
  }
  return all;
}
function cpuSeconds() {
  let sum = 0;
  // The browser's processes are this program's descendants; this program itself is left out.
  for (const pid of descendants(process.pid).slice(1)) {
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`))
        sum += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch (error) {
      // Gone meanwhile.
    }
  }
  return sum / 1e9;
}
async function cpuOver(seconds) {
  const before = cpuSeconds();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (cpuSeconds() - before) / seconds * 100;
}

const runs = [];
for (let run = 0; run < 5; ++run) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const begin = Date.now();
  await page.goto(origin + '/?clock=12:00:07&noworker');
  await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {polling: 5});
  const ready = Date.now() - begin;
  const clicked = Date.now();
  await page.click('#gate');
  await page.waitForFunction(() => window.brinemark.waiting, null, {polling: 5});
  runs.push({ready, title: Date.now() - clicked});
  await context.close();
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(
    `navigation to the page ready to start: median ${median(runs.map((r) => r.ready))} ms over 5 loads`);
console.log(`the start click to the title waiting for a key: median ${median(runs.map((r) => r.title))} ms`);

// The browser showing an empty page, then the title waiting for a key, each on its own in a fresh
// page, twice over in turn, so that both see the machine alike; each over 10 s after 2 s to settle.
const settle = () => new Promise((resolve) => setTimeout(resolve, 2000));
const empty = [];
const waiting = [];
for (let round = 0; round < 2; ++round) {
  const context = await browser.newContext();
  const blank = await context.newPage();
  await blank.goto('about:blank');
  await settle();
  empty.push(await cpuOver(10));
  await blank.close();
  const page = await context.newPage();
  await page.goto(origin + '/?clock=12:00:07&noworker');
  await page.waitForFunction(() => window.brinemark.phase === 'ready');
  await page.click('#gate');
  await page.waitForFunction(() => window.brinemark.waiting);
  await settle();
  waiting.push(await cpuOver(10));
  await context.close();
}
const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const list = (values) => values.map((value) => value.toFixed(2)).join(', ');
console.log(`headless Chromium with an empty page: ${list(empty)} % of one core (10 s each)`);
console.log(
    `headless Chromium with the title waiting for a key: ${list(waiting)} % of one core (10 s each, ` +
    'all the browser\'s processes)');
const above = mean(waiting) - mean(empty);
console.log(
    `the title waiting costs ${above.toFixed(2)} % of a core above the empty page ` +
    `(goal: at most 0.20): ${above <= 0.2 ? 'met' : 'MISSED'}`);
await browser.close();
server.close();
