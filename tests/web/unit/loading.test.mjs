// Loading the game's files: the loading bar's fraction, a body read part by part, and what the
// page says when a file does not come.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  fetchWithProgress,
  filesToLoad,
  loadedFraction,
  loadFailure,
  readBody
} from '../../../host/web/page/loading.js';

// A response whose body comes in these parts, with a Content-Length when given.
function streamed(parts, length) {
  const body = new ReadableStream({
    start(controller) {
      for (const part of parts) controller.enqueue(Uint8Array.from(part));
      controller.close();
    },
  });
  return new Response(body, {headers: length === undefined ? {} : {'Content-Length': String(length)}});
}

test('the program and every data file are loaded, each counted at its listed size or a guess', () => {
  const files = filesToLoad(['one.pic', 'two.dat'], {'brinemark.wasm': 1234, 'data/two.dat': 56});
  assert.deepEqual(files.map((file) => file.url), ['brinemark.wasm', 'data/one.pic', 'data/two.dat']);
  assert.deepEqual(files.map((file) => file.name), ['brinemark.wasm', 'one.pic', 'two.dat']);
  assert.equal(files[0].size, 1234);
  assert.ok(files[1].size > 0);
  assert.equal(files[2].size, 56);
});

test('the loading bar shows the bytes received against the sizes, never beyond the end', () => {
  const files = [{size: 300}, {size: 100}];
  const cases = [[0, 0], [100, 0.25], [400, 1], [1000, 1]];
  for (const [received, fraction] of cases)
    assert.equal(loadedFraction(received, files), fraction, String(received));
});

// The response with a Content-Encoding as well.
function withEncoding(response, encoding) {
  const headers = new Headers(response.headers);
  headers.set('Content-Encoding', encoding);
  return new Response(response.body, {headers});
}

// A response with its body at once, as a browser without streams gives it.
const whole = {
  headers: new Headers({'Content-Length': '3'}),
  body: null,
  arrayBuffer: async () => Uint8Array.from([1, 2, 3]).buffer,
};

test('a body is read whole, its size heard first and each part counted as it comes', async () => {
  const cases = [
    ['in parts, with its length', streamed([[1, 2], [3], [4, 5, 6]], 6), [6]],
    ['without a length', streamed([[7, 8], [9]]), []],
    ['at once, without a stream', whole, [3]],
    // A compressed body's length is not its size: its parts come in decompressed.
    ['compressed', withEncoding(streamed([[1, 2], [3], [4, 5, 6]], 4), 'gzip'), []],
    ['not compressed, said so', withEncoding(streamed([[1, 2], [3]], 3), 'identity'), [3]],
  ];
  for (const [what, response, lengths] of cases) {
    const heard = [];
    const counts = [];
    const bytes = await readBody(response, (length) => heard.push(length), (count) => counts.push(count));
    assert.deepEqual(heard, lengths, what);
    assert.equal(counts.reduce((sum, count) => sum + count, 0), bytes.length, what);
  }
  const bytes = await readBody(streamed([[1, 2], [3], [4, 5, 6]], 6), () => {}, () => {});
  assert.deepEqual(Array.from(bytes), [1, 2, 3, 4, 5, 6]);
});

test('a file that does not load is named with the reason', async () => {
  const notFound = async () => new Response(null, {status: 404, statusText: 'Not Found'});
  const unreachable = async () => Promise.reject(new TypeError('Failed to fetch'));
  const cases = [
    ['the server answers no', notFound, 'the server answered 404 Not Found'],
    ['no server', unreachable, 'the server could not be reached (Failed to fetch)'],
  ];
  for (const [what, fetchFile, reason] of cases)
    await assert.rejects(
        fetchWithProgress('data/map.pic', () => {}, () => {}, fetchFile), {message: reason}, what);
  assert.equal(
      loadFailure('map.pic', 'the server answered 404 Not Found'),
      'The game cannot start: its file "map.pic" did not load: the server answered 404 Not Found.');
});
