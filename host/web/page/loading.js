// Loading the program and the data files, with the fraction the loading bar shows.

// What the page loads before the game can start: the program and the data files, each with the
// size the bar counts it at until the server gives its real one.
export function filesToLoad(dataFiles) {
  return [{name: 'brinemark.wasm', url: 'brinemark.wasm', size: 300000}].concat(
      dataFiles.map((name) => ({name, url: 'data/' + name, size: 17000})));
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

// A response's body, whole; `onLength` hears the size the server gives (when it gives one) and
// `onBytes` the length of each part as it comes in.
export async function readBody(response, onLength, onBytes) {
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
