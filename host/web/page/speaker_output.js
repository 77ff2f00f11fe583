// The page's loudspeaker: Web Audio with an AudioWorklet (speaker_worklet.js) that plays the
// periods the speaker synthesizer renders. The audio rests (its context suspended, so that it
// costs nothing) after a second of silence, and while the game is paused; the next sound wakes it.
export class SpeakerOutput {
  // `render(count)` gives the next `count` samples as a Float32Array of its own, and whether all
  // was silent in them: {samples, silent}.
  constructor(render) {
    this.render = render;
    this.context = null;
    this.silentSamples = 0;
    this.held = false;                   // paused: the audio stays suspended until let go
    this.module = 'speaker_worklet.js';  // the audio thread's module (the page may give it loaded)
  }

  get sampleRate() {
    return this.context ? this.context.sampleRate : 0;
  }

  // Opens the audio; called in the click or key that starts the game, since browsers start sound
  // only then. Resolves when the audio plays, or without sound when the browser has none.
  async open() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    let context;
    try {
      context = new Context();
      await context.audioWorklet.addModule(this.module);
    } catch (error) {
      console.warn('brinemark: no sound (' + error.message + ')');
      if (context) context.close();
      return;
    }
    const node =
        new AudioWorkletNode(context, 'brinemark-speaker', {numberOfInputs: 0, outputChannelCount: [1]});
    node.port.onmessage = (event) => {
      const {samples, silent} = this.render(event.data);
      this.silentSamples = silent ? this.silentSamples + samples.length : 0;
      node.port.postMessage(samples, [samples.buffer]);
      if (this.silentSamples > context.sampleRate) this.rest();
    };
    node.connect(context.destination);
    this.context = context;
    if (context.state !== 'running') context.resume();
  }

  rest() {
    if (this.context && this.context.state === 'running') this.context.suspend();
  }

  // A sound event came: the audio plays again unless the game is paused.
  soundComes() {
    this.silentSamples = 0;
    if (this.context && !this.held && this.context.state === 'suspended') this.context.resume();
  }

  // While paused the audio stands still, with what it had queued kept for after.
  hold(paused) {
    this.held = paused;
    if (paused) {
      this.rest();
    } else {
      this.soundComes();
    }
  }
}
