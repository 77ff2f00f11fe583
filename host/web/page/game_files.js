// The game's files as the program sees them (Module.brinemarkPage.files): the data files as
// loaded and the player's files as kept. Reads look in the player's files first; every write goes
// to the player's file, which is then handed whole to `keep` to be stored.

// The player's files: the record, and the screen the game puts aside while its help is shown.
export const PLAYER_FILES = ['rec.dat', 'temp.pic'];

export function gameFiles(playerFiles, dataFiles, keep) {
  const find = (name) => playerFiles.get(name) || dataFiles.get(name);
  return {
    // The file's length in bytes, or -1 when there is no such file.
    size(name) {
      const file = find(name);
      return file ? file.length : -1;
    },
    // Copies the file's bytes from `offset` into `out`, as many as fit; the count copied.
    read(name, offset, out) {
      const file = find(name);
      if (!file || offset >= file.length) return 0;
      const part = file.subarray(offset, Math.min(offset + out.length, file.length));
      out.set(part);
      return part.length;
    },
    // Writes `bytes` at `offset`: into the file as it is, or, when `whole`, into an empty one.
    write(name, offset, bytes, whole) {
      const old = whole ? new Uint8Array(0) : find(name) || new Uint8Array(0);
      const file = new Uint8Array(Math.max(old.length, offset + bytes.length));
      file.set(old);
      file.set(bytes, offset);
      playerFiles.set(name, file);
      keep(name, file);
    },
  };
}
