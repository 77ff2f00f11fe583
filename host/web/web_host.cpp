#include "host/web/web_host.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>

#include "host/key_script/key_script.h"
#include "host/view/screen_view.h"
#include "platform/display.h"

namespace bm {

namespace {

constexpr Nanos kMillisecond = 1000000;
// How long a wait for a key sleeps when no event comes: the game's only loop that waits for a key
// does nothing else between its polls, so the page may rest long.
constexpr int kIdleMilliseconds = 1000;

// The page's side of the host lives in the page's script (Module.brinemarkPage).
// The game's clock in milliseconds, which stands still while the page is paused.
EM_JS(double, bmPageNow, (), { return Module.brinemarkPage.now(); });
// The next key the page has queued: -1 when none; a key of the old keyboard as character +
// 256 x scan code; or 0x1000000 + the Unicode code point of a character typed.
EM_JS(int, bmPageNextKey, (), { return Module.brinemarkPage.nextKey(); });
EM_JS(void, bmPageShowFrame, (const uint8_t* rgba), { Module.brinemarkPage.showFrame(rgba); });
// The game waits for a key; `scripted` while the page's key script still has keys.
EM_JS(void, bmPageWaiting, (int scripted), { Module.brinemarkPage.waiting(scripted != 0); });
EM_JS(void, bmPageWaitsForKey, (const char* screen, const char* readable, const char* place), {
    Module.brinemarkPage.waitsForKey(UTF8ToString(screen), UTF8ToString(readable), UTF8ToString(place));
});
// The rate of the page's audio, started by the click or key that started the game (0 without).
EM_JS(int, bmPageSampleRate, (), { return Module.brinemarkPage.sampleRate(); });
EM_JS(void, bmPageSoundComes, (), { Module.brinemarkPage.soundComes(); });
EM_JS(int, bmPageSecondsOfDay, (), { return Module.brinemarkPage.secondsOfDay(); });
EM_JS(void, bmPageEnded, (int status), { Module.brinemarkPage.ended(status); });
EM_JS(void, bmPageLineInput, (int reading), { Module.brinemarkPage.lineInput(reading > 0); });
EM_JS(void, bmPageReport, (const char* line), { Module.brinemarkPage.report(UTF8ToString(line)); });
EM_JS(void, bmPageVoyageNote, (const char* note), { Module.brinemarkPage.voyageNote(UTF8ToString(note)); });
// The page wants the program to end, to start another voyage in its place.
EM_JS(int, bmPageStopping, (), { return Module.brinemarkPage.stopping() ? 1 : 0; });
// Resolves after `milliseconds` of the game's clock (longer by any pause in between).
EM_ASYNC_JS(void, bmPageSleep, (int milliseconds), { await Module.brinemarkPage.sleep(milliseconds); });
// Resolves when the page queues a key or after `milliseconds`, whichever comes first.
EM_ASYNC_JS(void, bmPageWaitForKey, (int milliseconds),
            { await Module.brinemarkPage.waitForKey(milliseconds); });

constexpr uint32_t kTypedCharacter = 0x1000000;
// How long the game may run ahead of the clock before the page gets its turn: about two frames.
constexpr Nanos kTurnInterval = 30 * kMillisecond;

// The game prints no block or shade characters: where one shows, it is a picture's pixels that
// happen to look like its glyph.
bool isPictureGlyph(char32_t c) {
    return c >= U'\u2580' && c <= U'\u259F';
}

}  // namespace

WebHost::WebHost() : rgba_(kScreenPixels * 4) {
    if (const int rate = bmPageSampleRate(); rate > 0) speaker_.start(rate);
}

Nanos WebHost::now() {
    return static_cast<Nanos>(std::llround(bmPageNow() * 1e6));
}

void WebHost::setScript(std::string_view script) {
    script_ = parseKeyScript(script);
    next_ = 0;
}

void WebHost::stopWhenAsked() {
    if (bmPageStopping() != 0) throw HostStop{0};
}

void WebHost::giveTurnNowAndThen() {
    if (now() - lastTurn_ < kTurnInterval) return;
    bmPageSleep(0);
    tookTurn();
    stopWhenAsked();
}

void WebHost::showNote(const std::string& note) {
    bmPageVoyageNote(note.c_str());
}

void WebHost::onPoll() {
    giveTurnNowAndThen();
    if (scriptLeft()) {
        if (keys_ != nullptr && keys_->bufferEmpty()) {
            const std::optional<KeyEvent> key = script_[next_++];
            if (key) keys_->press(*key);
        }
        return;
    }
    takeKeys();
}

void WebHost::sound(const SoundEvent& event) {
    speaker_.push(event);
    bmPageSoundComes();
}

void WebHost::lineInput(bool reading) {
    bmPageLineInput(reading ? 1 : 0);
}

bool WebHost::takeKeys() {
    bool any = false;
    for (int packed = bmPageNextKey(); packed >= 0; packed = bmPageNextKey()) {
        KeyEvent key;
        if ((static_cast<uint32_t>(packed) & kTypedCharacter) != 0) {
            // A letter the screen cannot show types the nearest plain one, as in the window.
            const auto byte = typedCharacter(static_cast<char32_t>(packed & 0xFFFFFF)).code;
            if (!byte) continue;
            key.character = *byte;
        } else {
            key.character = static_cast<uint8_t>(packed & 0xFF);
            key.scanCode = static_cast<uint8_t>((packed >> 8) & 0xFF);
        }
        any = true;
        ++keysDelivered_;
        if (keys_ != nullptr) keys_->press(key);
    }
    return any;
}

void WebHost::waitUntil(Nanos deadline) {
    for (;;) {
        takeKeys();
        const Nanos left = deadline - now();
        if (left <= 0) return;
        // The browser's timers keep whole milliseconds; a wait ends at the first one past the deadline.
        bmPageSleep(static_cast<int>((left + kMillisecond - 1) / kMillisecond));
        tookTurn();
        stopWhenAsked();
    }
}

void WebHost::report(const std::string& line) {
    bmPageReport(line.c_str());
}

void WebHost::idle() {
    // A {none} of the key script: the next poll takes the script's next key at once.
    if (scriptLeft()) return;
    // A key taken since the last rest may have been a trapped one (F1, F2), which leaves the buffer
    // empty: the game polls once more at once, and so serves the trap.
    if (takeKeys() || keysDelivered_ != keysAtLastIdle_) {
        keysAtLastIdle_ = keysDelivered_;
        return;
    }
    announceWait();
    bmPageWaiting(0);
    bmPageWaitForKey(kIdleMilliseconds);
    tookTurn();
    stopWhenAsked();
}

void WebHost::waitForAnyKey() {
    const uint64_t before = keysDelivered_;
    while (keysDelivered_ == before) {
        bmPageWaitForKey(kIdleMilliseconds);
        tookTurn();
        stopWhenAsked();
        takeKeys();
    }
}

void WebHost::ended(int status) {
    bmPageEnded(status);
}

void WebHost::present(const FrameView& frame) {
    std::copy_n(frame.memory, memory_.size(), memory_.begin());
    std::vector<uint32_t> argb(kScreenPixels);
    frameToArgb(frame, argb.data());
    for (size_t i = 0; i < kScreenPixels; ++i) {
        rgba_[i * 4] = static_cast<uint8_t>(argb[i] >> 16);
        rgba_[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgba_[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
        rgba_[i * 4 + 3] = 0xFF;
    }
    bmPageShowFrame(rgba_.data());
    ++frames_;
}

void WebHost::announceWait() {
    if (framesAnnounced_ == frames_) return;
    framesAnnounced_ = frames_;
    const std::string place = place_ ? place_() : std::string();
    bmPageWaitsForKey(screenText().c_str(), readableText().c_str(), place.c_str());
}

std::string WebHost::screenText() const {
    Display shown;
    shown.loadMemory(memory_.data(), memory_.size());
    std::string text;
    for (int row = 1; row <= Display::kRows; ++row) text += screenRowText(shown, row) + "\n";
    return text;
}

std::string WebHost::copyText() const {
    return bm::screenText(memory_.data());
}

std::string WebHost::readableText() const {
    Display shown;
    shown.loadMemory(memory_.data(), memory_.size());
    std::string text;
    for (int row = 1; row <= Display::kRows; ++row) {
        std::string line;
        for (int column = 1; column <= Display::kColumns; ++column) {
            const std::optional<uint8_t> code = recogniseCell(shown, row, column);
            const char32_t shownAs = code ? cp437ToUnicode(*code) : U' ';
            appendUtf8(line, isPictureGlyph(shownAs) ? U' ' : shownAs);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

std::string WebHost::timeOfDay() {
    const int seconds = bmPageSecondsOfDay();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace bm
