// Voyage logs: the time of day and model byte a game was given, the record it found, and every
// key with the machine step at which the machine first could see it. Handed in again at the same
// steps, the keys play the same game to the last pixel, on any host. The format is described in
// docs/voyage-log.md.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace bm {

inline constexpr int kVoyageVersion = 1;
// The logs kept in the voyages directory; older ones are removed when a new one begins.
inline constexpr size_t kVoyagesKept = 50;

struct VoyageKey {
    uint64_t step = 0;  // the steps the machine had made when the key came
    KeyEvent key;
};

enum class VoyageEnd : uint8_t {
    Open,    // still being written, or cut off (a crash, a kill, a power cut)
    Closed,  // the window was closed in the middle of the voyage
    Over,    // the game came to its end
};

struct Voyage {
    std::string edition;  // the game it was played with; a log plays only on the same
    // The time of day the game was given when it first asked (its seconds seed the random
    // numbers); empty in a log cut off before the game asked.
    std::string clock;
    uint8_t model = 0xFF;
    std::optional<std::vector<uint8_t>> record;  // "rec.dat" as the game found it; nothing when missing
    std::vector<VoyageKey> keys;
    VoyageEnd end = VoyageEnd::Open;
    uint64_t endStep = 0;  // for Closed and Over: the steps made by then
};

// The lines of a log, each with its line end.
std::string voyageHeader(const Voyage& voyage);
std::string voyageClockLine(const std::string& clock);
std::string voyageKeyLine(const VoyageKey& key);
std::string voyageEndLine(VoyageEnd end, uint64_t step);

struct VoyageError {
    std::string message;
};
// Reads a log. A last line without its line end (torn by a crash) is left out; anything else
// that does not read is an error that says what and where.
std::variant<Voyage, VoyageError> parseVoyage(std::string_view text);
std::variant<Voyage, VoyageError> readVoyageFile(const std::filesystem::path& path);

// The edition of the game a log is played with: the rules' edition and a fingerprint of the data
// files the game reads, so that a log never plays on a game that differs.
std::string gameEdition(int rulesEdition, const std::vector<std::string>& dataFiles, const FileStore& files);

// A file of the store as the game would find it: its bytes, or nothing when it is missing or
// cannot be read.
std::optional<std::vector<uint8_t>> storedFile(const FileStore& files, const std::string& name);

// The log files in a directory, oldest first (their names are their start times).
std::vector<std::filesystem::path> voyageFiles(const std::filesystem::path& dir);
// The name of a log begun at this local time: YYYYMMDD-HHMMSS.voyage.
std::string voyageFileName(const std::tm& started);

// Writes a log as the game goes, each line handed to the system at once, so that after a crash
// or a kill every line but a torn last one reads back. Writing never stops the game: when the
// log cannot be written the game plays on, and the reason is said once on standard error.
class VoyageWriter {
  public:
    // A new log in `dir` (made when missing), named by its start time (with -2, -3, ... when that
    // name is taken); the oldest logs beyond the 50 newest are removed.
    static VoyageWriter inDirectory(const std::filesystem::path& dir, const std::tm& started);
    // A log at this path (replaced when it exists).
    static VoyageWriter atPath(const std::filesystem::path& path);
    VoyageWriter() = default;
    ~VoyageWriter();
    VoyageWriter(VoyageWriter&& other) noexcept;
    VoyageWriter& operator=(VoyageWriter&& other) noexcept;
    VoyageWriter(const VoyageWriter&) = delete;
    VoyageWriter& operator=(const VoyageWriter&) = delete;

    void write(std::string_view text);
    // The log is being written (it was opened and nothing has failed).
    bool writing() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

  private:
    void fail(const std::string& why);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// On the key path between the host and the keyboard: writes each key with the step at which the
// machine will first see it, then hands it on.
class VoyageRecorder : public KeySink {
  public:
    VoyageRecorder(Keyboard& keyboard, VoyageWriter& writer) : keyboard_(keyboard), writer_(writer) {}
    void press(KeyEvent key) override;
    bool bufferEmpty() const override { return keyboard_.bufferEmpty(); }

  private:
    Keyboard& keyboard_;
    VoyageWriter& writer_;
};

// Hands a log's keys to the keyboard at their steps. `atEnd` runs once when the log is played out:
// for a closed or finished log at its last step, for a cut-off one when the game next waits for a
// key after the last key.
class VoyagePlayer : public KeyFeed {
  public:
    VoyagePlayer(const Voyage& voyage, std::function<void()> atEnd);
    void beforeStep(uint64_t step, KeySink& keys) override;
    // The game polls for a key again and again: it waits.
    void gameWaits();
    // Hands in no more keys (the player took the helm).
    void stop() { stopped_ = true; }
    bool playedOut() const { return next_ >= voyage_.keys.size(); }
    // The keys handed in so far.
    std::vector<VoyageKey> played() const;

  private:
    void finish();

    const Voyage& voyage_;
    std::function<void()> atEnd_;
    size_t next_ = 0;
    bool stopped_ = false;
    bool finished_ = false;
};

}  // namespace bm
