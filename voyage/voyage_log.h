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

// The version written; a reader reads every version from 1 to this one.
inline constexpr int kVoyageVersion = 2;
// The logs kept in the voyages directory; older ones are removed when a new one begins.
inline constexpr size_t kVoyagesKept = 50;

// What a log may be, so that a log sent by anyone reads in bounded time and memory. A log of
// 100,000 keys is about 2 MB; the longest line is the head's record, two digits a byte.
inline constexpr size_t kVoyageSizeLimit = size_t{16} << 20;
inline constexpr size_t kVoyageLineLimit = size_t{128} << 10;
// The most steps a log may ask for between two keys (from the start to the first key, from the
// last key to the end): the most that play was measured to make between two keys, 9,079, with
// room to spare (docs/voyage-log.md says how it was measured), so that any log that reads
// replays in time proportional to its length.
inline constexpr uint64_t kVoyageStepsBetweenKeys = 65536;

struct VoyageKey {
    uint64_t step = 0;  // the steps the machine had made when the key came
    KeyEvent key;
    // When it came on the voyage's own clock, in milliseconds from the voyage's start; -1 where
    // the log does not say (version 1, the runner's logs). Only the pace of a watched replay
    // follows it: the game takes the key at its step.
    int64_t millis = -1;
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
    uint64_t endStep = 0;          // for Closed and Over: the steps made by then
    int64_t endMillis = -1;        // and when, as a key's time
    int version = kVoyageVersion;  // of the log read
    // Its place among the voyages of its directory: one more than the highest there when it
    // began; 0 in a log that does not say (version 1). The newest voyage is the one of the
    // highest number, whatever the clock said.
    uint64_t number = 0;
    // The local date and time the voyage began, "2026-12-24 18:30:07" (a continuation keeps its
    // voyage's); empty where the log does not say.
    std::string began{};
    // The name of the log this one continues (a voyage watched and taken over, or resumed);
    // empty for a voyage played from its start in this log.
    std::string continues{};
};

// How long the voyage was played, on its own clock, in milliseconds (-1 where the log keeps no
// times).
int64_t voyageLength(const Voyage& voyage);

// The lines of a log, each with its line end.
std::string voyageHeader(const Voyage& voyage);
std::string voyageClockLine(const std::string& clock);
std::string voyageKeyLine(const VoyageKey& key);
std::string voyageEndLine(VoyageEnd end, uint64_t step, int64_t millis = -1);

struct VoyageError {
    std::string message;
};
// Reads a log. A last line without its line end (torn by a crash) is left out; anything else
// that does not read is an error that says what and where, quoting the log's text safely.
std::variant<Voyage, VoyageError> parseVoyage(std::string_view text);
// Reads a log file: only a regular file within the size limit is read, never a directory, a pipe
// or a device. The message names the file.
std::variant<Voyage, VoyageError> readVoyageFile(const std::filesystem::path& path);

// Text from a log or a file name made fit to show: every byte that is no printable character
// written as \xNN, and cut to `longest` characters with "..." (a message never grows with the
// log).
std::string quotedText(std::string_view text, size_t longest = 40);

// The edition of the game a log is played with: the rules' edition and a fingerprint of the data
// files the game reads, so that a log never plays on a game that differs.
std::string gameEdition(int rulesEdition, const std::vector<std::string>& dataFiles, const FileStore& files);

// A file of the store as the game would find it: its bytes, or nothing when it is missing or
// cannot be read.
std::optional<std::vector<uint8_t>> storedFile(const FileStore& files, const std::string& name);

// The log files in a directory (every regular "*.voyage" but hidden ones), by name.
std::vector<std::filesystem::path> voyageFiles(const std::filesystem::path& dir);
// The name of a log begun at this local time: YYYYMMDD-HHMMSS.voyage.
std::string voyageFileName(const std::tm& started);
// A name the game gives its logs (YYYYMMDD-HHMMSS.voyage, or with -2, -3, ...): only such logs,
// and only when they read as voyage logs, are ever removed to make room.
bool gameNamedLog(std::string_view fileName);
// "2026-12-24 18:30:07" for a log's `began`.
std::string beganText(const std::tm& started);

// ---- the voyages of a directory (or of a page's storage): which to continue, in what order ----

// One log as its host found it: its name, what it reads as (or why it does not), and when the
// host last saw it written (seconds since 1970, 0 when unknown).
struct VoyageLogEntry {
    std::string name;
    std::optional<Voyage> voyage;
    std::string problem;
    int64_t modified = 0;
};

// The logs newest first: by the number each log gives itself, then (for logs without one) by
// when they were last written, then by name.
std::vector<size_t> newestFirst(const std::vector<VoyageLogEntry>& logs);
// The number a voyage begun beside these logs takes.
uint64_t nextVoyageNumber(const std::vector<VoyageLogEntry>& logs);
// The log a voyage goes on in (the log that continues it), if any.
std::optional<size_t> continuationOf(const std::vector<VoyageLogEntry>& logs, size_t index);
// How a voyage stands, for a player.
enum class VoyageStanding : uint8_t {
    Unreadable,  // the log does not read (problem says why)
    AtTitle,     // closed at the title: nothing was played
    Unfinished,  // it can be continued
    Continued,   // it goes on in another log
    Finished,    // the game came to its end
};
VoyageStanding standingOf(const std::vector<VoyageLogEntry>& logs, size_t index);
// The voyage to continue: the newest that is unfinished and not continued elsewhere. Each newer
// log passed over for being unreadable or closed at the title adds one line to `passedOver`.
std::optional<size_t> voyageToContinue(const std::vector<VoyageLogEntry>& logs,
                                       std::vector<std::string>* passedOver = nullptr);

// Writes a log as the game goes, each line handed to the system at once, so that after a crash
// or a kill every line but a torn last one reads back. Writing never stops the game: when the
// log cannot be written the game plays on, and the reason is said once on standard error.
class VoyageWriter {
  public:
    // A new log in `dir` (made when missing), named by its start time (with -2, -3, ... when that
    // name is taken), with `head` written first (numbered after the logs there, and given its
    // start when it has none); only then are the oldest of the game's own logs beyond the 50
    // newest removed.
    static VoyageWriter inDirectory(const std::filesystem::path& dir, const std::tm& started, Voyage head);
    // A log at this path (replaced when it exists).
    static VoyageWriter atPath(const std::filesystem::path& path);
    // A log handed line by line to `sink` (a page's storage, a test), which says whether it took
    // the line; `name` names it in messages.
    static VoyageWriter toSink(std::string name, std::function<bool(std::string_view)> sink);
    VoyageWriter() = default;
    ~VoyageWriter();
    VoyageWriter(VoyageWriter&& other) noexcept;
    VoyageWriter& operator=(VoyageWriter&& other) noexcept;
    VoyageWriter(const VoyageWriter&) = delete;
    VoyageWriter& operator=(const VoyageWriter&) = delete;

    void write(std::string_view text);
    // The log is being written (it was opened and nothing has failed).
    bool writing() const { return file_ != nullptr || sink_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    // Told the reason, besides standard error, when the log stops being written (a full disk, a
    // removed directory): the window shows it to a player who never sees standard error.
    void onFailure(std::function<void(const std::string& why)> told) { onFailure_ = std::move(told); }

  private:
    void fail(const std::string& why);

    std::FILE* file_ = nullptr;
    std::function<bool(std::string_view)> sink_;
    std::filesystem::path path_;
    std::function<void(const std::string&)> onFailure_;
};

// On the key path between the host and the keyboard: writes each key with the step at which the
// machine will first see it (and, given a clock, when it came), then hands it on.
class VoyageRecorder : public KeySink {
  public:
    VoyageRecorder(Keyboard& keyboard, VoyageWriter& writer, std::function<int64_t()> millis = {})
        : keyboard_(keyboard), writer_(writer), millis_(std::move(millis)) {}
    void press(KeyEvent key) override;
    bool bufferEmpty() const override { return keyboard_.bufferEmpty(); }

  private:
    Keyboard& keyboard_;
    VoyageWriter& writer_;
    std::function<int64_t()> millis_;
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
    // The keys handed in so far, and the next key to come (nothing when played out).
    std::vector<VoyageKey> played() const;
    size_t playedCount() const { return next_; }
    const VoyageKey* nextKey() const { return playedOut() ? nullptr : &voyage_.keys[next_]; }

  private:
    void finish();

    const Voyage& voyage_;
    std::function<void()> atEnd_;
    size_t next_ = 0;
    bool stopped_ = false;
    bool finished_ = false;
};

}  // namespace bm
