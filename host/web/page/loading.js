// Loading the program and the data files, with the fraction the loading bar shows.

// What the page loads before the game can start: the program and the data files, each with its
// size as the build lists it (`sizes`, by address), or else a guess until the server gives one.
export function filesToLoad(dataFiles, sizes = {}) {
  const sized = (name, url, guess) => ({name, url, size: sizes[url] > 0 ? sizes[url] : guess});
  return [sized('brinemark.wasm', 'brinemark.wasm', 300000)].concat(
      dataFiles.map((name) => sized(name, 'data/' + name, 17000)));
}

// The loading bar's fraction: the bytes received against the files' sizes, never more than whole
// (a size guessed too small is passed).
export function loadedFraction(received, files) {
  return Math.min(received / files.reduce((sum, file) => sum + file.size, 0), 1);
}

// What the page says when a file does not load, and why.
export function loadFailure(name, reason) {
  return 'The game cannot start: its file "' + name + '" did not load: ' + reason + '.';
}

// A response's body, whole; `onLength` hears the body's size when the server gives it (a length of
// a compressed body is not: the parts come in decompressed) and `onBytes` the length of each part
// as it comes in.
export async function readBody(response, onLength, onBytes) {
  const size = Number(response.headers.get('Content-Length'));
  const encoding = (response.headers.get('Content-Encoding') || 'identity').trim().toLowerCase();
  if (size > 0 && encoding === 'identity') onLength(size);
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    onBytes(bytes.length);
    return bytes;
  }
  const reader = response.body.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    parts.push(value);
    length += value.length;
    onBytes(value.length);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// The file at `url`, read as it comes in; an error says why it did not load. `fetchFile` is the
// browser's fetch.
export async function fetchWithProgress(url, onLength, onBytes, fetchFile = (address) => fetch(address)) {
  let response;
  try {
    response = await fetchFile(url);
  } catch (error) {
    throw new Error('the server could not be reached (' + error.message + ')');
  }
  if (!response.ok) throw new Error('the server answered ' + response.status + ' ' + response.statusText);
  return readBody(response, onLength, onBytes);
}
