// The game on a web page: a canvas shows the screen, Web Audio is the loudspeaker, the page's key
// and touch events are the keyboard, and the player's files live in the browser's storage. The
// game's waits give the browser its turn (the program is built with Asyncify), so the page never
// freezes and a pause never spins.
//
// Only this host and the page's own script touch the browser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/web/web_files.h"
#include "host/web/web_speaker.h"
#include "platform/host.h"

namespace bm {

class WebHost : public Host {
  public:
    WebHost();

    void attachKeys(KeySink* sink) override { keys_ = sink; }
    Nanos now() override;
    void waitUntil(Nanos deadline) override;
    // Hands over the page's keys; while a key script given with the page's address lasts, one of
    // its keys each time the game polls an empty keyboard, as the headless runner does.
    void onPoll() override;
    void idle() override;
    void present(const FrameView& frame) override;
    // The page's audio, resting while all was silent, wakes for the event.
    void sound(const SoundEvent& event) override;
    FileStore& files() override { return files_; }
    // Shown on the page under the picture, and in the browser's console.
    void report(const std::string& line) override;
    // The page types the digit row as its layout shows it while a line is read.
    void lineInput(bool reading) override;
    std::string timeOfDay() override;
    // A plain PC, as in the window: one pause step lasts as long as the old PC's.
    uint8_t machineModel() const override { return 0xFF; }
    // A voyage being watched or caught up with: the page shows how, beside the picture.
    void showNote(const std::string& note) override;

    // Sleeps until the player presses a key of the game.
    void waitForAnyKey();
    // The page asked the program to end (to start another voyage): every wait then ends it with
    // HostStop.
    void stopWhenAsked();
    // The program has ended with this status: the page says so (the player's files are stored
    // as each is written).
    void ended(int status);

    // For the page: the speaker's next samples, and the text the screen shows now.
    WebSpeaker& speaker() { return speaker_; }
    // The 25 text rows as the headless runner's --screen reads them, one line each.
    std::string screenText() const;
    // The screen's text as the window's Alt+C copies it (a cell of a picture is a space).
    std::string copyText() const;
    // The rows a screen reader hears: picture cells left out (as spaces; a block or shade glyph,
    // which the game never prints, counts as picture), trailing spaces and blank rows dropped.
    std::string readableText() const;

    // What the page reads aloud after the screen's text when the game waits for a key (the ship's
    // whereabouts on the chart; empty elsewhere): the program, which knows the game, tells it.
    void setPlace(std::function<std::string()> place) { place_ = std::move(place); }

    // The key script of the page's address (the headless runner's form); a bad one is a
    // std::invalid_argument.
    void setScript(std::string_view script);

  private:
    bool scriptLeft() const { return next_ < script_.size(); }
    // Hands every key the page has queued to the keyboard; true when there was one.
    bool takeKeys();
    // The page sees the screen's text whenever the game waits for a key on a new screen.
    void announceWait();
    // While the game runs ahead of the clock (a voyage caught up with or played at full speed),
    // the page gets its turn now and then, to show a frame and take the player's keys.
    void giveTurnNowAndThen();
    void tookTurn() { lastTurn_ = now(); }

    WebFiles files_;
    WebSpeaker speaker_;
    KeySink* keys_ = nullptr;
    uint64_t keysDelivered_ = 0;
    uint64_t keysAtLastIdle_ = 0;
    std::array<uint8_t, 16384> memory_{};
    std::vector<uint8_t> rgba_;
    std::vector<std::optional<KeyEvent>> script_;
    size_t next_ = 0;
    uint64_t frames_ = 0;
    uint64_t framesAnnounced_ = 0;
    Nanos lastTurn_ = 0;
    std::function<std::string()> place_;
};

}  // namespace bm
