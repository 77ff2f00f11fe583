// A host between the game's machine and the real host that records a voyage or plays one back.
// It gives the game the voyage's time of day and model byte, puts the voyage log on the key path,
// runs the clock at the speed asked for, and while a log is played keeps the game's file writes
// apart, so that watching a voyage never changes the player's files. The game never knows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "voyage/voyage_log.h"

namespace bm {

// How a voyage being played is shown.
enum class VoyagePace : uint8_t {
    Speed1,   // at the game's pace, with sound
    Speed2,   // twice as fast, with sound
    Speed4,   //
    Speed8,   //
    Fastest,  // as fast as the machine goes, without sound, a frame now and then
    Hidden,   // as fast as it goes, without sound or frames: the voyage is only caught up with
};

// The name a window's title gives a pace: "replay 2x", "replay fastest".
std::string paceNote(VoyagePace pace);

// While a voyage is played the game's writes stay in memory, over the player's files, and the
// record file is the one the voyage began with, so that a replay never changes the player's files.
// With `apart` cleared (the player has the helm), writes go to the player's files again.
class KeptApartFiles : public FileStore {
  public:
    explicit KeptApartFiles(FileStore& real) : real_(real) {}
    FileStatus status(const std::string& name) const override;
    std::vector<uint8_t> read(const std::string& name, uint64_t offset, size_t length) const override;
    void writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) override;
    void replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) override;
    void createEmpty(const std::string& name) override;

    bool apart = false;
    // The files as the played game has them; nothing for one it finds missing.
    std::map<std::string, std::optional<std::vector<uint8_t>>> kept;

  private:
    FileStore& real_;
};

class VoyageHost : public Host {
  public:
    // `clock` (empty for the real time of day) and `model` are the game's: the voyage's when one is
    // played.
    VoyageHost(Host& inner, std::string clock, uint8_t model);
    ~VoyageHost() override;
    VoyageHost(const VoyageHost&) = delete;
    VoyageHost& operator=(const VoyageHost&) = delete;

    // Plays `voyage` (kept by the caller while this host lives) back at `pace`: its keys go to the
    // keyboard at their steps, paced by the times the log gives them (or, where it gives none, a
    // moment at each of the game's waits for a key); the player's keys change the pace (+ and
    // -), pause (Space) or take the helm (Enter) when `watching`. The game's writes are kept
    // apart until the helm is taken. A replay or catching up that takes more than a moment shows
    // how far it is in the title, and Esc stops it.
    void play(const Voyage& voyage, VoyagePace pace, bool watching);
    // Connects the machine's keyboard (once the machine is made).
    void connect(Keyboard& keyboard);
    // From now on every key of the player is written into `writer` (which this host keeps, its
    // head written), after `before`, the keys of the voyage so far, each key with its time.
    void record(VoyageWriter writer, const std::vector<VoyageKey>& before = {});
    // The same, writing the log's head first (for a writer that has none yet).
    void record(VoyageWriter writer, const std::string& head, const std::vector<VoyageKey>& before = {}) {
        writer.write(head);
        record(std::move(writer), before);
    }
    // Where the log goes on when the player takes the helm of a played voyage: a new log with the
    // head given (the played one's, with the time of day if the game has asked since), written by
    // `newLog`, which names in it the log continued; then the keys so far.
    void setNewLog(std::function<VoyageWriter(const Voyage& head)> newLog) { newLog_ = std::move(newLog); }
    // The same for a `newLog` that only opens the log: the head is written into it here.
    void setNewLog(std::function<VoyageWriter()> newLog) {
        newLog_ = [open = std::move(newLog)](const Voyage& head) {
            VoyageWriter writer = open();
            writer.write(voyageHeader(head));
            return writer;
        };
    }
    // Runs when a played voyage has come to its end, before the replay pauses or the helm is given.
    void setAtEnd(std::function<void()> atEnd) { atEnd_ = std::move(atEnd); }
    // Runs when the player has taken the helm.
    void setAtHelm(std::function<void()> atHelm) { atHelm_ = std::move(atHelm); }

    // The player has the helm: keys go to the game, the pace is the game's, files are the player's.
    // A watched voyage pauses at its end; one being caught up with gives the helm there.
    void takeHelm();
    bool playing() const { return player_ != nullptr && !live_; }
    bool recording() const { return writer_.writing(); }
    // The log written last.
    const std::filesystem::path& logPath() const { return writer_.writing() ? writer_.path() : logPath_; }
    Keyboard* keyboard() const { return keyboard_; }
    // Writes the end line of the log being written and closes it; false when none was written.
    bool endLog(VoyageEnd end);
    // A watched voyage whose game came to its end: its last screen is shown and the player's
    // choice awaited (Esc or Enter closes).
    void awaitChoiceAtEnd();
    // The time on the voyage's own clock, in milliseconds from its start, as its log gives keys.
    int64_t voyageMillis();

    void attachKeys(KeySink* sink) override;
    Nanos now() override;
    void waitUntil(Nanos deadline) override;
    void onPoll() override;
    void idle() override;
    void present(const FrameView& frame) override;
    void sound(const SoundEvent& event) override;
    FileStore& files() override { return files_; }
    void report(const std::string& line) override { inner_.report(line); }
    // A played voyage's time of day; for a new game the real one, fixed and logged the first
    // time the game asks.
    std::string timeOfDay() override;
    uint8_t machineModel() const override { return model_; }
    void restoreDisplay() override { inner_.restoreDisplay(); }
    void showNote(const std::string& note) override { inner_.showNote(note); }
    void lineInput(bool reading) override { inner_.lineInput(reading); }
    void soundSwitched(bool on) override { inner_.soundSwitched(on); }

  private:
    // The player's keys: the game's own when the player has the helm, the replay's controls else.
    class Controls : public KeySink {
      public:
        explicit Controls(VoyageHost& host) : host_(host) {}
        void press(KeyEvent key) override;
        bool bufferEmpty() const override;

      private:
        VoyageHost& host_;
    };

    bool fast() const { return pace_ == VoyagePace::Fastest || pace_ == VoyagePace::Hidden; }
    int64_t speed() const;
    void setPace(VoyagePace pace);
    void setPaused(bool paused);
    void holdWhilePaused();
    // While the clock runs ahead of the real one, the window still answers now and then.
    void keepWindowAlive();
    Nanos toReal(Nanos time) const;
    void updateNote();
    void handOn(KeyEvent key);
    // The game waits for a key in a watched replay: the next key is due at its time.
    void paceKeyWait();
    void showProgress();

    Host& inner_;
    std::string clock_;
    uint8_t model_;
    KeptApartFiles files_;
    Controls controls_{*this};
    KeySink* sink_ = nullptr;
    Keyboard* keyboard_ = nullptr;
    const Voyage* voyage_ = nullptr;
    std::unique_ptr<VoyagePlayer> player_;
    bool watching_ = false;
    bool live_ = true;
    std::function<VoyageWriter(const Voyage&)> newLog_;
    std::function<void()> atHelm_;
    std::function<void()> atEnd_;
    VoyageWriter writer_;
    std::filesystem::path logPath_;
    std::unique_ptr<VoyageRecorder> recorder_;

    VoyagePace pace_ = VoyagePace::Speed1;
    bool paused_ = false;
    bool ended_ = false;
    // The game's clock: base_ at the real time realBase_, running speed() times as fast; while
    // the machine runs ahead, the virtual time alone.
    Nanos base_ = 0;
    Nanos realBase_ = 0;
    Nanos virtual_ = 0;
    Nanos lastPump_ = 0;
    Nanos lastFrame_ = 0;
    std::optional<FrameView> frame_;  // the last frame the game showed
    bool frameShown_ = true;
    bool gameOver_ = false;  // the watched game has come to its end: nothing to take the helm of
    // The voyage's own clock starts here (its keys' times count from it).
    Nanos origin_ = 0;
    // For a log without times: the key being waited for, and since when the game waits for it.
    size_t waitingFor_ = SIZE_MAX;
    Nanos waitingSince_ = 0;
    // Progress: when the replay began on the real clock, and when the title last said how far.
    Nanos realStart_ = 0;
    Nanos lastProgress_ = 0;
};

}  // namespace bm
