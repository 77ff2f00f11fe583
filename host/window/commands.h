// What the window's own keys do to its settings, and which keys end a pause: the rules alone,
// apart from the window that carries them out.
#pragma once

#include <SDL.h>

#include <string>

#include "host/speaker/speaker_synth.h"
#include "host/view/screen_view.h"
#include "host/window/keys.h"

namespace bm {

// Alt+S: sharp, pixel, square, and sharp again.
ScaleMode nextScaleMode(ScaleMode mode);
// Alt+Up and Alt+Down: the volume to the next step of 10 up or down, within 0 to 100.
int volumeStep(int volume, bool up);
// Alt+T: the other tone.
SpeakerTone otherTone(SpeakerTone tone);

// The title's news for a changed setting: "scale sharp", "volume 60", "tone speaker".
std::string scaleNews(ScaleMode mode);
std::string volumeNews(int volume, bool muted);
std::string toneNews(SpeakerTone tone);

// What a key pressed while the window is paused does.
enum class WhilePaused {
    GoOn,     // the game goes on; the key itself never reaches it
    Command,  // a window key other than the pause key: it does its work, and the pause stays
    Nothing,  // a modifier alone, or a key held down: the pause stays
};
WhilePaused whilePaused(const KeyAction& action, SDL_Scancode scancode, bool repeat);

}  // namespace bm
