// The emulated PC as the game sees it: every service under its own name. Each operation first
// serves the pending key traps (F1 help, F2 sound), so that a trap is served within one step of
// the game wherever it is, then does its work on the display, sound, keyboard, files or clock.
//
// The game talks only to this class, never to the host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/sound.h"

namespace bm {

// One step of pause(n): 1/6000 s, so that a harbour step of 4500 lasts three quarters of a second.
inline constexpr int64_t kPauseStepsPerSecond = 6000;
constexpr Nanos pauseNanos(int64_t steps) {
    return steps * 1000000000LL / kPauseStepsPerSecond;
}

// The game's own pace: one running timeline for its timed waits (pauses and the sounds it waits
// for). A wait that follows a wait ends at the previous deadline plus its own length, so that the
// host's wake-up lateness, or a frame shown at a waiting point, never adds up over a run of short
// tones or pause steps. The timeline starts again from the host's clock where the game waited on
// the player, or where it fell more than a frame behind.
class Timeline {
  public:
    static constexpr Nanos kFrame = 1000000000LL / 60;

    explicit Timeline(Host& host) : host_(host) {}
    // Where a wait that begins now starts.
    Nanos start() {
        const Nanos now = host_.now();
        return running_ && now >= last_ && now - last_ <= kFrame ? last_ : now;
    }
    // A wait has ended at `deadline`.
    void reached(Nanos deadline) {
        last_ = deadline;
        running_ = true;
    }
    // The game waited on the player: the next wait starts from the clock.
    void restart() { running_ = false; }

  private:
    Host& host_;
    Nanos last_ = 0;
    bool running_ = false;
};

class Machine {
  public:
    explicit Machine(Host& host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host() { return host_; }
    Display& display() { return display_; }
    const Display& display() const { return display_; }
    Keyboard& keyboard() { return keyboard_; }
    Sound& sound() { return sound_; }
    Random& random() { return random_; }

    // The start of a step: serves pending key traps. A handler that runs while a line is read
    // (the help library) takes its keys as everywhere else, not as typed text.
    void serveTraps() {
        if (readingLine_ && (keyboard_.trapPending(TrapKey::F1) || keyboard_.trapPending(TrapKey::F2)))
            serveTrapsOutsideLine();
        else
            keyboard_.serveTraps();
    }
    // Shows the screen on the host if it changed since the last frame.
    void present();

    // Display.
    void clearScreen();
    void setColor(int background, int palette);
    void locate(std::optional<int> row, std::optional<int> column = {},
                std::optional<bool> cursorVisible = {});
    void printText(std::string_view text, bool lineEnd = false);
    void printLine(std::string_view text = {}) { printText(text, true); }
    void printNumber(int32_t value, bool lineEnd = false);
    void printNumber(float value, bool lineEnd = false);
    void putImage(int x, int y, const ImageArray& image, PutMode mode = PutMode::Xor);
    void getImage(int x1, int y1, int x2, int y2, ImageArray& image);
    void drawLine(int x1, int y1, int x2, int y2, int colour = 3);
    void fillBox(int x1, int y1, int x2, int y2, int colour = 3);
    void setPixel(int x, int y, int colour = 3);
    int pixelAt(int x, int y);
    void drawCircle(int x, int y, int radius, int colour = 3);
    void paintRegion(int x, int y, int paintColour, int borderColour);
    void pokeScreen(size_t offset, uint8_t value);  // a direct write into screen memory
    void loadPicture(const std::string& fileName);
    void savePicture(const std::string& fileName);
    uint8_t readMachineModel();

    // Sound.
    void playMusic(std::string_view text);
    void tone(int32_t frequency, float ticks);
    void beep();
    void speakerRaw(int value);
    void speakerTimerHigh(int value);

    // Keyboard.
    std::string pollKey();
    void flushKeys();
    void setSoftKeyText(int key, std::string text);
    void armKeyTrap(TrapKey key, Keyboard::Handler handler);
    void enableKeyTrap(TrapKey key);
    void disableKeyTrap(TrapKey key);
    uint8_t readKeyboardFlags();
    void writeKeyboardFlags(uint8_t value);
    // The game switched its sound effects (F2): the host hears of it, the game goes on unchanged.
    void soundSwitched(bool on) { host_.soundSwitched(on); }

    // Line input: the prompt, "? ", the typed line with echo and backspace editing until Enter.
    // Without stayOnLine the cursor moves to the next row after Enter.
    std::string inputLine(std::string_view prompt, bool stayOnLine = false);
    // A numeric line input into a 16-bit integer: anything that is not a number, or does not fit,
    // or that `accept` refuses, is answered with "?Redo from start" and the prompt again.
    int16_t inputInteger(std::string_view prompt, bool stayOnLine = false,
                         const std::function<bool(double)>& accept = {});

    // Files, through the host's file store.
    RandomFile openRandomFile(const std::string& name, FileAccess access = FileAccess::ReadWrite);
    SequentialFile openSequentialFile(const std::string& name);
    // A line for the player beside the screen, given to the host once however often it comes.
    void reportOnce(const std::string& line);

    // Time and numbers.
    void pause(int64_t steps);
    std::string timeOfDay();
    void randomize(int16_t seed);
    float rnd();

    // The end of the program: sets the equipment word's display bits to a 40x25 colour display,
    // so that the display returns to its start-up mode when the program ends.
    void markDisplayForReset();
    uint8_t equipmentByte() const { return equipmentByte_; }
    // The program ends: queued notes are cut off and the host's display is put back.
    void shutdown();

    // The longest line inputLine takes; further keys are refused with a beep.
    static constexpr size_t kMaxInputLength = 255;

  private:
    void waitUntil(Nanos deadline);
    // Reads one typed line with echo and editing until Enter (the prompt is already shown).
    // Sets wrappedAtEnd when the last typed letter stood in the last column, so that the cursor
    // has already gone on to the next row.
    std::string readTypedLine(bool& wrappedAtEnd);
    void serveTrapsOutsideLine();
    void eraseCell(int row, int column);

    Host& host_;
    Timeline timeline_;
    Display display_;
    Keyboard keyboard_;
    Sound sound_;
    Random random_;
    uint8_t equipmentByte_ = 0x20;  // 80x25 colour at start, as a PC boots
    int emptyPolls_ = 0;
    // Pictures saved while their file could not be written: loading one gives what was saved.
    std::map<std::string, std::vector<uint8_t>> keptPictures_;
    std::set<std::string> reported_;
    bool readingLine_ = false;  // inputLine is reading the typed line
};

}  // namespace bm
