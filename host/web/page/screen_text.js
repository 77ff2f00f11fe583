// The screen's text as the page gives it to be copied: as the headless runner reads it back
// (Module._bmScreenText), its rows without trailing spaces and without the blank rows at the end.
// What the screen reader hears is the program's own reading of the screen, shown as it comes.
export function screenText(rowsAsRead) {
  const rows = rowsAsRead.split('\n').map((row) => row.replace(/ +$/, ''));
  while (rows.length && rows[rows.length - 1] === '') rows.pop();
  return rows.join('\n') + '\n';
}
