// The page's voyages in the browser, held to the headless runner: a voyage kept key by key is
// continued after a reload to the runner's replay of its log; a log exported from the page and
// one the runner wrote are imported, watched to their end at the runner's screen, and taken over;
// a hostile log is refused with the runner's message while the game plays on; "Play again" begins
// a new voyage at the time of day. Only page.evaluate, waitForFunction, keyboard, click, goto,
// reload and addInitScript drive the page; files go in through a DataTransfer made in the page.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Downloads are kept in the page (window.downloads) instead of being saved.
function keepDownloads() {
  window.downloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function() {
    if (!this.download) return click.call(this);
    window.downloads.push({name: this.download, url: this.href});
  };
}

export async function voyageChecks(t) {
  const {check, expect, openPage, start, type, waitForKeyWait, expectScreen, reference, decodePng} = t;
  const {runner, scratch, CLOCK, CHART, NAME_KEYS} = t;

  // The last download of the page: its name and bytes.
  const lastDownload = (page) => page.evaluate(async () => {
    const {name, url} = window.downloads[window.downloads.length - 1];
    return {name, bytes: Array.from(new Uint8Array(await (await fetch(url)).arrayBuffer()))};
  });
  // The log of the voyage named, through the list's Export button.
  async function exportLog(page, name) {
    if (await page.evaluate(() => document.getElementById('voyages').hidden))
      await page.click('#voyages-toggle');
    await page.click(`#voyages-list tr[data-name="${name}"] .export`);
    const file = await lastDownload(page);
    expect(file.name === name, 'the log is exported as ' + file.name);
    return Buffer.from(file.bytes);
  }
  // A file given to the page: chosen with the list's file picker, or dropped on the page.
  async function sendFile(page, name, bytes, how) {
    if (how === 'picker' && await page.evaluate(() => document.getElementById('voyages').hidden))
      await page.click('#voyages-toggle');
    await page.evaluate(([name, bytes, how]) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(bytes)], name));
      if (how === 'picker') {
        const input = document.getElementById('voyage-file');
        input.files = files.files;
        input.dispatchEvent(new Event('change', {bubbles: true}));
      } else {
        document.body.dispatchEvent(
            new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
      }
    }, [name, Array.from(bytes), how]);
  }
  // The runner playing a log file in a directory of its own: its screen, or its message refusing it.
  function runnerReplay(name, bytes) {
    const dir = reference(CLOCK, '').dir;
    fs.writeFileSync(path.join(dir, name), bytes);
    const png = path.join(dir, 'replay.png');
    const run =
        spawnSync(runner, ['--dir', '.', '--voyage', name, '--png', png], {cwd: dir, encoding: 'utf8'});
    if (run.status !== 0)
      return {refused: run.stderr.replace(/^brinemark-headless: /, '').replace(/\n$/, '')};
    return {picture: decodePng(png)};
  }
  const helm = (page) => page.waitForFunction(
      () => window.brinemark.voyage.mode === 'helm' && window.brinemark.waiting, null, {timeout: 30000});

  let pageLog = null;  // a log the page kept: CHART and a move east, cut off by a reload

  await check(
      'a voyage kept key by key is offered after a reload and continued to the runner\'s replay of its log',
      async () => {
        const {context, page} = await openPage('?clock=' + CLOCK, {init: keepDownloads});
        await start(page);
        await type(page, [...NAME_KEYS, '6']);
        const name = await page.evaluate(() => window.brinemark.voyage.log);
        await page.evaluate(() => window.brinemark.voyageWrites);
        const warned = await page.evaluate(() => {
          const leaving = new Event('beforeunload', {cancelable: true});
          window.dispatchEvent(leaving);
          return leaving.defaultPrevented;
        });
        expect(warned, 'no warning before leaving the page in the middle of a voyage');
        await page.reload();
        await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
        expect(
            await page.evaluate(() => document.getElementById('continue-voyage').dataset.name) === name,
            'the gate does not offer to continue ' + name);
        pageLog = {name, bytes: await exportLog(page, name)};
        await page.click('#continue-voyage');
        await helm(page);
        const replay = runnerReplay(name, pageLog.bytes);
        expect(replay.picture, 'the runner does not play the page\'s log: ' + replay.refused);
        await expectScreen(page, replay);
        await expectScreen(page, reference(CLOCK, CHART + '6'));
        // The helm is the player's, and the voyage goes on in a new log.
        const continued = await page.evaluate(() => window.brinemark.voyage.log);
        expect(continued && continued !== name, 'the continued voyage has no log of its own');
        await type(page, ['6']);
        await expectScreen(page, reference(CLOCK, CHART + '66'));
        await page.evaluate(() => window.brinemark.voyageWrites);
        const kept = runnerReplay(continued, await exportLog(page, continued));
        expect(kept.picture, 'the runner does not play the continued log: ' + kept.refused);
        await expectScreen(page, kept);
        // Continued elsewhere, the first log is no longer offered; the second is.
        await page.reload();
        await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
        expect(
            await page.evaluate(() => document.getElementById('continue-voyage').dataset.name) === continued,
            'the gate does not offer the voyage last played');
        await context.close();
      });

  // The runner's log of a voyage, as the window writes one (closed after its keys): with the music
  // on, long enough to be watched at each speed, sailing east and west.
  const SAILED = 'x1Tom{Enter}{Enter}6f' +
      '46'.repeat(4);
  const runnerLog = () => {
    const dir = reference(CLOCK, '').dir;
    const file = path.join(dir, 'runner.voyage');
    spawnSync(runner, ['--dir', dir, '--clock', CLOCK, '--keys', SAILED, '--write-voyage', file]);
    return {name: 'runner.voyage', bytes: fs.readFileSync(file), keys: SAILED};
  };
  // The window's speeds, stepped through with + and - while Space holds the replay (so that it
  // cannot end in between), then on at the fastest, where a frame shows only now and then and the
  // last screen at the end.
  const SPEEDS = [
    [' ', 'replay 1x, paused'], ['+', 'replay 2x, paused'], ['+', 'replay 4x, paused'],
    ['-', 'replay 2x, paused'], ['+', 'replay 4x, paused'], ['+', 'replay 8x, paused'],
    ['+', 'replay fastest, paused'], [' ', null]
  ];
  const SENT = [
    // [what, how it is given, the log, the speeds it is watched at]
    ['a log exported from the page', 'picker', () => ({...pageLog, keys: CHART + '6'}), []],
    ['a log the runner wrote', 'drop', runnerLog, SPEEDS],
  ];
  for (const [what, how, log, speeds] of SENT) {
    await check(
        what + ', given by ' + how + ', is watched to the runner\'s screen and taken over', async () => {
          const {name, bytes, keys} = log();
          const replay = runnerReplay(name, bytes);
          expect(replay.picture, 'the runner does not play it: ' + replay.refused);
          const {context, page} = await openPage('?clock=' + CLOCK);
          await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
          await sendFile(page, name, bytes, how);
          await page.waitForFunction(() => window.brinemark.voyage.mode === 'watch', null, {timeout: 30000});
          for (const [key, note] of speeds) {
            await page.keyboard.press(key);
            if (note) await page.waitForFunction((n) => window.brinemark.voyage.note === n, note);
          }
          await page.waitForFunction(() => window.brinemark.voyage.playedOut, null, {timeout: 60000});
          await expectScreen(page, replay);
          await page.keyboard.press('Enter');
          await helm(page);
          await type(page, ['6']);
          await expectScreen(page, reference(CLOCK, keys + '6'));
          await context.close();
        });
  }

  const HEAD = 'brinemark voyage 1\nedition 1-0000000000000000\nmodel FF\nrecord none\n';
  const HOSTILE = [
    // [file, its bytes]
    ['version.voyage', 'brinemark voyage 9\n'],
    ['garbage.voyage', '\x1b[2J\x07\0 not a log\n'],
    ['empty.voyage', ''],
    ['key.voyage', HEAD + '5 zz 00\n'],
    ['order.voyage', HEAD + '9 0D 1C\n3 0D 1C\n'],
    ['after.voyage', HEAD + '9 0D 1C\nover 12\n12 0D 1C\n'],
  ];
  await check('a hostile log is refused with the runner\'s message, and the game plays on', async () => {
    const {context, page} = await openPage('?clock=' + CLOCK + '&keys=' + encodeURIComponent(CHART));
    await start(page);
    await waitForKeyWait(page);
    const playing = await page.evaluate(() => window.brinemark.voyage.log);
    for (const [name, text] of HOSTILE) {
      const bytes = Buffer.from(text, 'latin1');
      const {refused} = runnerReplay(name, bytes);
      expect(refused, 'the runner plays ' + name);
      await sendFile(page, name, bytes, 'picker');
      await page.waitForFunction((r) => window.brinemark.voyage.refused === r, refused, {timeout: 10000})
          .catch(async () => {
            throw new Error(
                name + ': the page says ' + await page.evaluate(() => window.brinemark.voyage.refused) +
                '\nthe runner ' + refused);
          });
    }
    // Played on another edition: the window's words.
    const other = Buffer.from(HEAD + '9 0D 1C\n', 'latin1');
    await sendFile(page, 'other.voyage', other, 'drop');
    await page.waitForFunction(
        () => / was played on another edition of the game \(1-0000000000000000; this one is 1-[0-9A-F]{16}\)/
                  .test(window.brinemark.voyage.refused),
        null, {timeout: 10000});
    expect(
        await page.evaluate(() => window.brinemark.voyage.mode === 'new' && window.brinemark.voyage.log) ===
            playing,
        'the game was stopped');
    await type(page, ['6']);
    await expectScreen(page, reference(CLOCK, CHART + '6'));
    await context.close();
  });

  await check(
      '"Play again" begins a new voyage at the time of day; the finished one is not offered, but is ' +
          'watched from the list to its end, and the record it set is exported',
      async () => {
        // A sinking, then Esc: the name for the record, and the game ends.
        const game = `${CHART}6ab${'f'.repeat(20)}s{Esc}{Esc}xTom{Enter}x`;
        const ref = reference(CLOCK, game);
        const {context, page} =
            await openPage('?clock=' + CLOCK + '&keys=' + encodeURIComponent(game), {init: keepDownloads});
        await start(page);
        await page.waitForFunction(() => window.brinemark.phase === 'ended', null, {timeout: 30000});
        const finished = await page.evaluate(() => window.brinemark.voyage.log);
        await page.click('#again');
        await page.waitForFunction(() => window.brinemark.phase === 'running' && window.brinemark.waiting);
        expect(await page.evaluate(() => location.search) === '', 'the address still fixes the game');
        await page.keyboard.press('x');
        await waitForKeyWait(page);
        await page.evaluate(() => window.brinemark.voyageWrites);
        const again = await page.evaluate(() => window.brinemark.voyage.log);
        expect(again !== finished, 'the voyage goes on in the finished one\'s log');
        await page.reload();
        await page.waitForFunction(() => window.brinemark.phase === 'ready', null, {timeout: 30000});
        const offered = await page.evaluate(() => document.getElementById('continue-voyage').dataset.name);
        expect(offered === again, 'the gate offers ' + offered + ', not ' + again);
        const clock =
            /\nclock (\d\d):(\d\d):(\d\d)\n/.exec((await exportLog(page, again)).toString('latin1'));
        const now = await page.evaluate(() => {
          const d = new Date();
          return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
        });
        const seconds = clock && Number(clock[1]) * 3600 + Number(clock[2]) * 60 + Number(clock[3]);
        expect(
            clock && Math.abs(now - seconds) < 120,
            'the new voyage\'s time of day is ' + (clock && clock[0]));
        // The record the finished voyage set, as the runner's game left it.
        await page.click('#voyage-record');
        const record = await lastDownload(page);
        expect(
            record.name === 'rec.dat' &&
                Buffer.compare(Buffer.from(record.bytes), fs.readFileSync(path.join(ref.dir, 'rec.dat'))) ===
                    0,
            'the record exported is not the runner\'s');
        // Watched from the list, at the fastest, the finished voyage ends where the runner's replay does.
        const replay = runnerReplay(finished, await exportLog(page, finished));
        expect(replay.picture, 'the runner does not play the finished log: ' + replay.refused);
        await page.click(`#voyages-list tr[data-name="${finished}"] .watch`);
        await page.waitForFunction(() => window.brinemark.voyage.mode === 'watch', null, {timeout: 30000});
        for (const key of '++++') await page.keyboard.press(key);
        await page.waitForFunction(() => window.brinemark.voyage.playedOut, null, {timeout: 60000});
        await expectScreen(page, replay);
        await context.close();
      });
}
