// The time of day the game reads at start (its seconds seed the random numbers), and the time in
// the names of the page's screenshots.

// The seconds since midnight: those of `fixed` (the address's ?clock=HH:MM:SS, so that a game can
// be played again key for key) when it is a time of day, else those of `now`.
export function secondsOfDay(fixed, now) {
  const time = /^([01]\d|2[0-3]):([0-5]\d):([0-5]\d)$/.exec(fixed || '');
  if (time) return Number(time[1]) * 3600 + Number(time[2]) * 60 + Number(time[3]);
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
}

// YYYYMMDD-HHMMSS of `now`, in local time.
export function timestamp(now) {
  const two = (n) => String(n).padStart(2, '0');
  return '' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' + two(now.getHours()) +
      two(now.getMinutes()) + two(now.getSeconds());
}
