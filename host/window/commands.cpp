/*
 * Works out the setting that follows the current one, the words that announce a setting, and what
 * a key press does to a pause. Each function answers from its arguments alone and keeps no state,
 * so nothing changes until a caller applies the result.
 */
#include "host/window/commands.h"

#include <algorithm>

#include "host/window/settings.h"

namespace bm {

ScaleMode nextScaleMode(ScaleMode mode) {
    switch (mode) {
        case ScaleMode::Sharp:
            return ScaleMode::Pixel;
        case ScaleMode::Pixel:
            return ScaleMode::Square;
        case ScaleMode::Square:
            return ScaleMode::Sharp;
    }
    // Reached only by a value outside the three enumerators; without it such a value would run off
    // the end of the function.
    return ScaleMode::Sharp;
}

int volumeStep(int volume, bool up) {
    // Integer division does the rounding: 65 goes up to (6 + 1) * 10 = 70 and down to (74 / 10 -
    // 1) * 10 = 60, while 60 goes down to (69 / 10 - 1) * 10 = 50.
    constexpr int kStep = 10;
    // From between two steps the next one in that direction.
    const int next = up ? (volume / kStep + 1) * kStep : ((volume + kStep - 1) / kStep - 1) * kStep;
    // At the ends the step overshoots: 0 down gives -10, which comes back to 0.
    return std::clamp(next, 0, SpeakerSynth::kMaxVolume);
}

SpeakerTone otherTone(SpeakerTone tone) {
    return tone == SpeakerTone::Speaker ? SpeakerTone::Raw : SpeakerTone::Speaker;
}

std::string scaleNews(ScaleMode mode) {
    return "scale " + std::string(scaleModeName(mode));
}

std::string volumeNews(int volume, bool muted) {
    return "volume " + std::to_string(volume) + (muted ? " (muted)" : "");
}

std::string toneNews(SpeakerTone tone) {
    return tone == SpeakerTone::Speaker ? "tone speaker (the PC's loudspeaker)"
                                        : "tone raw (the bare square wave)";
}

WhilePaused whilePaused(const KeyAction& action, SDL_Scancode scancode, bool repeat) {
    // Tested before the command, so a pause key still held down does not end the pause it has just
    // begun.
    if (repeat) return WhilePaused::Nothing;
    if (action.command)
        return *action.command == HostCommand::Pause ? WhilePaused::GoOn : WhilePaused::Command;
    // The eight Ctrl, Shift, Alt and GUI scancodes are consecutive in SDL, so one range covers
    // them. If they ended the pause, the Alt of Alt+S would do so before the S arrived.
    const bool modifier = (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
                          scancode == SDL_SCANCODE_MODE || scancode == SDL_SCANCODE_CAPSLOCK ||
                          scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_SCROLLLOCK;
    return modifier ? WhilePaused::Nothing : WhilePaused::GoOn;
}

}  // namespace bm
