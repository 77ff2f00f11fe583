// The host of the scripted runner and the tests: a virtual clock that every wait moves on and that
// never sleeps, keys from a script, sound events kept in a log, files in one directory (or in any
// file store the caller gives it, such as the tests' files in memory).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace bm {

class HeadlessHost : public Host {
  public:
    struct Options {
        std::filesystem::path dir = ".";
        std::string clock = "00:00:00";
        uint8_t model = 0xFF;
        // The lines for the player beside the screen also go to standard error (the runner's).
        bool reportToStandardError = false;
        // The keys come from the script, and the run ends when it is used up; otherwise they are
        // handed in by someone else (a voyage played back) and the script is not looked at.
        bool keysFromScript = true;
        // Whether soundEvents() keeps every event (the runner asks only when a sound log is wanted).
        bool keepSoundEvents = true;
    };

    // Files in options.dir, read and written there.
    explicit HeadlessHost(Options options);
    // Files in the given store, which outlives the host; options.dir is not used.
    HeadlessHost(Options options, FileStore& files);

    // The key script (host/key_script/key_script.h); a bad token is a std::invalid_argument.
    void setScript(std::string_view script);
    void appendScript(std::string_view script);
    bool scriptExhausted() const { return next_ >= script_.size(); }

    const std::vector<SoundEvent>& soundEvents() const { return soundEvents_; }
    // One line: "<note|rest|stop|click> <frequency Hz> <units> <fg|bg> <start>", the start on the
    // virtual clock in units of 1/582.6 s from the start of the run, to two decimals.
    static std::string formatSoundEvent(const SoundEvent& event);
    size_t framesPresented() const { return framesPresented_; }
    const Options& options() const { return options_; }
    // The lines reported for the player, in order.
    const std::vector<std::string>& reports() const { return reports_; }

    void attachKeys(KeySink* sink) override { sink_ = sink; }
    Nanos now() override { return now_; }
    void waitUntil(Nanos deadline) override;
    // When the game polls with an empty buffer the next token is pressed; when there is none left
    // the run ends with HostStop{0}.
    void onPoll() override;
    void idle() override {
        if (onIdle_) onIdle_();
    }
    // Runs whenever the game polls again and again with nothing in the buffer.
    void setIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }
    void present(const FrameView& frame) override;
    void sound(const SoundEvent& event) override {
        if (options_.keepSoundEvents) soundEvents_.push_back(event);
    }
    FileStore& files() override { return *files_; }
    void report(const std::string& line) override;
    std::string timeOfDay() override { return options_.clock; }
    uint8_t machineModel() const override { return options_.model; }

  private:
    Options options_;
    std::unique_ptr<FileStore> ownFiles_;
    FileStore* files_ = nullptr;
    std::vector<std::string> reports_;
    KeySink* sink_ = nullptr;
    Nanos now_ = 0;
    std::vector<std::optional<KeyEvent>> script_;  // nothing for {none}
    size_t next_ = 0;
    std::vector<SoundEvent> soundEvents_;
    size_t framesPresented_ = 0;
    std::function<void()> onIdle_;
};

}  // namespace bm
