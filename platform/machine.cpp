#include "platform/machine.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bm {

Machine::Machine(Host& host)
    : host_(host),
      timeline_(host),
      sound_(
          host, [this](Nanos deadline) { waitUntil(deadline); }, [this] { return timeline_.start(); }) {
    host_.attachKeys(&keyboard_);
}

Machine::~Machine() {
    host_.attachKeys(nullptr);
}

void Machine::present() {
    if (!display_.dirty()) return;
    host_.present(FrameView{display_.memory().data(), display_.background(), display_.palette()});
    display_.clearDirty();
}

void Machine::waitUntil(Nanos deadline) {
    present();
    while (host_.now() < deadline) host_.waitUntil(deadline);
    timeline_.reached(deadline);
}

// ---- Display ----

void Machine::clearScreen() {
    serveTraps();
    display_.clearScreen();
}

void Machine::setColor(int background, int palette) {
    serveTraps();
    display_.setColor(background, palette);
}

void Machine::locate(std::optional<int> row, std::optional<int> column, std::optional<bool> cursorVisible) {
    serveTraps();
    display_.locate(row, column, cursorVisible);
}

void Machine::printText(std::string_view text, bool lineEnd) {
    serveTraps();
    display_.printText(text, lineEnd);
}

void Machine::printNumber(int32_t value, bool lineEnd) {
    serveTraps();
    display_.printNumber(value, lineEnd);
}

void Machine::printNumber(float value, bool lineEnd) {
    serveTraps();
    display_.printNumber(value, lineEnd);
}

void Machine::putImage(int x, int y, const ImageArray& image, PutMode mode) {
    serveTraps();
    display_.putImage(x, y, image, mode);
}

void Machine::getImage(int x1, int y1, int x2, int y2, ImageArray& image) {
    serveTraps();
    display_.getImage(x1, y1, x2, y2, image);
}

void Machine::drawLine(int x1, int y1, int x2, int y2, int colour) {
    serveTraps();
    display_.drawLine(x1, y1, x2, y2, colour);
}

void Machine::fillBox(int x1, int y1, int x2, int y2, int colour) {
    serveTraps();
    display_.fillBox(x1, y1, x2, y2, colour);
}

void Machine::setPixel(int x, int y, int colour) {
    serveTraps();
    display_.setPixel(x, y, colour);
}

int Machine::pixelAt(int x, int y) {
    serveTraps();
    return display_.pixelAt(x, y);
}

void Machine::drawCircle(int x, int y, int radius, int colour) {
    serveTraps();
    display_.drawCircle(x, y, radius, colour);
}

void Machine::paintRegion(int x, int y, int paintColour, int borderColour) {
    serveTraps();
    display_.paintRegion(x, y, paintColour, borderColour);
}

void Machine::pokeScreen(size_t offset, uint8_t value) {
    serveTraps();
    display_.pokeMemory(offset, value);
}

void Machine::loadPicture(const std::string& fileName) {
    serveTraps();
    if (const auto kept = keptPictures_.find(fileName); kept != keptPictures_.end()) {
        display_.loadMemory(kept->second.data() + 7, kept->second.size() - 7);
        return;
    }
    const std::vector<uint8_t> data =
        readPictureFile(host_.files(), fileName, [this](const std::string& line) { reportOnce(line); });
    display_.loadMemory(data.data(), data.size());
}

void Machine::savePicture(const std::string& fileName) {
    serveTraps();
    std::vector<uint8_t> bytes = pictureFileBytes(display_.memory().data(), Display::kMemorySize);
    try {
        // A saved screen is read back within the run: it need not survive a crash.
        host_.files().replace(fileName, bytes, false);
        keptPictures_.erase(fileName);
    } catch (const FileError& error) {
        // Whatever stops the write (a full disk, a directory that may not be written), the
        // picture is kept in memory and the game goes on.
        reportOnce(error.detail + " (the picture is kept in memory instead)");
        keptPictures_[fileName] = std::move(bytes);
    }
}

uint8_t Machine::readMachineModel() {
    serveTraps();
    return host_.machineModel();
}

// ---- Sound ----

void Machine::playMusic(std::string_view text) {
    serveTraps();
    sound_.playMusic(text);
}

void Machine::tone(int32_t frequency, float ticks) {
    serveTraps();
    sound_.tone(frequency, ticks);
}

void Machine::beep() {
    serveTraps();
    sound_.beep();
}

void Machine::speakerRaw(int value) {
    serveTraps();
    sound_.speakerRaw(value);
}

void Machine::speakerTimerHigh(int value) {
    serveTraps();
    sound_.speakerTimerHigh(value);
}

// ---- Keyboard ----

std::string Machine::pollKey() {
    serveTraps();
    host_.onPoll();
    std::string key = keyboard_.takeKey();
    if (!key.empty()) {
        emptyPolls_ = 0;
        return key;
    }
    // A single poll (the harbour's) returns at once; a loop waiting for a key lets the host rest.
    emptyPolls_ = std::min(emptyPolls_ + 1, 2);
    if (emptyPolls_ >= 2) {
        present();
        host_.idle();
        timeline_.restart();
    }
    return key;
}

void Machine::flushKeys() {
    serveTraps();
    keyboard_.flush();
}

void Machine::setSoftKeyText(int key, std::string text) {
    serveTraps();
    keyboard_.setSoftKeyText(key, std::move(text));
}

void Machine::armKeyTrap(TrapKey key, Keyboard::Handler handler) {
    serveTraps();
    keyboard_.armTrap(key, std::move(handler));
}

void Machine::enableKeyTrap(TrapKey key) {
    serveTraps();
    keyboard_.enableTrap(key);
}

void Machine::disableKeyTrap(TrapKey key) {
    serveTraps();
    keyboard_.disableTrap(key);
}

uint8_t Machine::readKeyboardFlags() {
    serveTraps();
    return keyboard_.flags();
}

void Machine::writeKeyboardFlags(uint8_t value) {
    serveTraps();
    keyboard_.setFlags(value);
}

// ---- Line input ----

void Machine::eraseCell(int row, int column) {
    display_.fillBox(8 * (column - 1), 8 * (row - 1), 8 * column - 1, 8 * row - 1, 0);
}

std::string Machine::readTypedLine(bool& wrappedAtEnd) {
    std::string line;
    std::vector<std::pair<int, int>> cells;  // where each typed character stands
    auto eraseLast = [&] {
        const auto [row, column] = cells.back();
        cells.pop_back();
        line.pop_back();
        if (row < 1) return;  // scrolled off the top
        eraseCell(row, column);
        display_.locate(row, column);
    };
    for (;;) {
        const std::string key = pollKey();
        if (key.size() != 1) continue;  // nothing typed, or a key without a character
        const auto c = static_cast<uint8_t>(key[0]);
        if (c == 13) {
            // Text that ends in the last column has already taken the cursor to the next row.
            wrappedAtEnd =
                !cells.empty() && cells.back().second == Display::kColumns && display_.cursorColumn() == 1;
            return line;
        }
        if (c == 8 || c == 27) {  // Backspace takes back one character, Esc the whole line
            do {
                if (!line.empty()) eraseLast();
            } while (c == 27 && !line.empty());
            continue;
        }
        if (c < 32) continue;
        if (line.size() >= kMaxInputLength) {
            sound_.beep();
            continue;
        }
        const int row = display_.cursorRow();
        const int column = display_.cursorColumn();
        display_.printText(key);
        cells.emplace_back(row, column);
        line += key;
        // A wrap past the last column of row 24 or 25 scrolls rows 1..24 up by one.
        if (column == Display::kColumns && row >= Display::kRows - 1) {
            for (auto& cell : cells)
                if (cell.first <= Display::kRows - 1) --cell.first;
        }
    }
}

void Machine::serveTrapsOutsideLine() {
    host_.lineInput(false);
    readingLine_ = false;
    keyboard_.serveTraps();
    readingLine_ = true;
    host_.lineInput(true);
}

std::string Machine::inputLine(std::string_view prompt, bool stayOnLine) {
    serveTraps();
    display_.printText(prompt);
    display_.printText("? ");
    // The host is told for as long as the line is read, however the reading ends.
    struct Reading {
        Machine& m;
        explicit Reading(Machine& machine) : m(machine) {
            m.readingLine_ = true;
            m.host_.lineInput(true);
        }
        ~Reading() {
            m.readingLine_ = false;
            m.host_.lineInput(false);
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    };
    std::string line;
    bool wrappedAtEnd = false;
    {
        const Reading reading(*this);
        line = readTypedLine(wrappedAtEnd);
    }
    // Enter moves to the next row once: not again when the text's last letter already did.
    if (!stayOnLine && !wrappedAtEnd) display_.printText({}, true);
    return line;
}

int16_t Machine::inputInteger(std::string_view prompt, bool stayOnLine,
                              const std::function<bool(double)>& accept) {
    for (;;) {
        const std::string line = inputLine(prompt, stayOnLine);
        double value = 0.0;
        if (parseNumber(line, value)) {
            // deviation: large-quantity-refused
            // The typed number becomes single precision, then the nearest integer. A number that
            // does not fit asks again: the old machine stopped the program with "Overflow" there.
            const double rounded = std::round(static_cast<double>(static_cast<float>(value)));
            if (rounded >= -32768.0 && rounded <= 32767.0 && (!accept || accept(value)))
                return static_cast<int16_t>(rounded);
        }
        // With the stay-on-line option the cursor is still after the typed text, so the complaint
        // follows it on the same row ("How many? x?Redo from start"); the prompt comes again on
        // the next row.
        display_.printText("?Redo from start", true);
    }
}

// ---- Files ----

RandomFile Machine::openRandomFile(const std::string& name, FileAccess access) {
    serveTraps();
    return RandomFile(host_.files(), name, access, [this](const std::string& line) { reportOnce(line); });
}

SequentialFile Machine::openSequentialFile(const std::string& name) {
    serveTraps();
    return SequentialFile(host_.files(), name);
}

void Machine::reportOnce(const std::string& line) {
    if (reported_.insert(line).second) host_.report(line);
}

// ---- Time and numbers ----

void Machine::pause(int64_t steps) {
    serveTraps();
    emptyPolls_ = 0;  // a loop that pauses between its polls (the harbour's) is not waiting for a key
    Nanos deadline = timeline_.start() + pauseNanos(steps);
    for (;;) {
        const Nanos now = host_.now();
        if (now >= deadline) {
            timeline_.reached(deadline);
            return;
        }
        present();
        // The host returns early when a key comes in, so that a trap is served at once.
        host_.waitUntil(deadline);
        // The steps go on after a trap's handler returns: its time does not count.
        const Nanos beforeTraps = host_.now();
        keyboard_.serveTrapsWhileWaiting();
        deadline += host_.now() - beforeTraps;
    }
}

std::string Machine::timeOfDay() {
    serveTraps();
    return host_.timeOfDay();
}

void Machine::randomize(int16_t seed) {
    serveTraps();
    random_.randomize(seed);
}

float Machine::rnd() {
    serveTraps();
    return random_.rnd();
}

void Machine::markDisplayForReset() {
    serveTraps();
    equipmentByte_ = static_cast<uint8_t>((equipmentByte_ & 0xCF) | 0x10);
}

void Machine::shutdown() {
    present();
    sound_.stop();
    host_.restoreDisplay();
}

}  // namespace bm
