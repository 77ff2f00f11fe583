// The game's clock on the page, which stands still while the game is paused: the game, its sound
// and its animations all run on it, so a pause takes nothing from a wait and a voyage counts none
// of the paused time.
export class PauseClock {
  // `now()` is the page's own clock in milliseconds (performance.now).
  constructor(now) {
    this.now = now;
    this.pausedAt = null;
    this.pausedFor = 0;
    this.waiting = [];  // what goes on when the pause ends
  }

  get paused() {
    return this.pausedAt !== null;
  }

  // The game's time in milliseconds: the page's clock less every pause.
  time() {
    return (this.paused ? this.pausedAt : this.now()) - this.pausedFor;
  }

  pause() {
    if (!this.paused) this.pausedAt = this.now();
  }

  resume() {
    if (!this.paused) return;
    this.pausedFor += this.now() - this.pausedAt;
    this.pausedAt = null;
    for (const goOn of this.waiting.splice(0)) goOn();
  }

  // Resolves at once when the game runs, else when the pause ends.
  running() {
    if (!this.paused) return Promise.resolve();
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  // Resolves after `milliseconds` of the game's time: a pause in between lengthens the wait by
  // as much (the timer's end is looked at again once the pause is over).
  sleep(milliseconds) {
    const end = this.time() + milliseconds;
    return new Promise((resolve) => {
      const look = () => {
        if (this.paused) {
          this.running().then(look);
          return;
        }
        // A timer may end a little early; a millisecond short is the game's own wait to finish.
        const left = end - this.time();
        if (left >= 1) {
          setTimeout(look, left);
        } else {
          resolve();
        }
      };
      setTimeout(look, milliseconds);
    });
  }
}
