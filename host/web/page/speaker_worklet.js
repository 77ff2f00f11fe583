// The loudspeaker's output on the audio thread: plays the periods of samples the page renders
// (the speaker synthesizer runs with the game, in the page's own thread) and asks for the next one
// while a period and a little are still queued. A period that comes late leaves silence, never a
// stall of the audio thread.
const PERIOD = 1024;  // samples the page renders at a time
const ASK_BELOW = PERIOD + 256;

class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.parts = [];  // the periods queued, oldest first
    this.at = 0;      // how far the oldest has been played
    this.queued = 0;  // samples queued in all
    this.asked = false;
    this.port.onmessage = (event) => {
      this.parts.push(event.data);
      this.queued += event.data.length;
      this.asked = false;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.parts.length) {
      const part = this.parts[0];
      const count = Math.min(out.length - filled, part.length - this.at);
      out.set(part.subarray(this.at, this.at + count), filled);
      filled += count;
      this.at += count;
      this.queued -= count;
      if (this.at === part.length) {
        this.parts.shift();
        this.at = 0;
      }
    }
    out.fill(0, filled);
    if (!this.asked && this.queued < ASK_BELOW) {
      this.asked = true;
      this.port.postMessage(PERIOD);
    }
    return true;
  }
}

registerProcessor('brinemark-speaker', Speaker);
