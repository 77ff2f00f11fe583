// Voyage logs: a game whose keys came at any moment (typed ahead, two in one frame, in the middle
// of pauses and tunes, F1 and F2 anywhere) is played again from its log to the same screen, state,
// sound and record; a log cut anywhere in its last lines plays up to its last whole line; a log
// that cannot be written never stops the game.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "game/state_fields.h"
#include "host/key_script/key_script.h"
#include "platform/files.h"
#include "play/play_loop.h"
#include "scripted_game.h"
#include "voyage/voyage_host.h"
#include "voyage/voyage_log.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;

// A host that hands keys in as the window does: at any of its calls, now and then two at once,
// while the game pauses, plays a tune, shows a frame or polls; and, as a window does, it sometimes
// wakes late from a wait.
class WindowLikeHost : public HeadlessHost {
  public:
    // Seed 0: every key waits until the game waits for one.
    WindowLikeHost(Options options, std::vector<KeyEvent> keys, uint32_t seed)
        : HeadlessHost(std::move(options)), keys_(std::move(keys)), seed_(seed), typesAhead_(seed != 0) {}

    // The sink is kept here because maybeHandKeys presses straight into it. Whoever attaches last
    // gets the keys: playAndLog attaches its recorder after the machine is built, so each key
    // handed in is logged.
    void attachKeys(KeySink* sink) override {
        sink_ = sink;
        HeadlessHost::attachKeys(sink);
    }
    // One call in six may hand in keys before the wait. One wait in three then ends 0 to 29 ms
    // late. The lateness is drawn with seed 0 too, since only the keys depend on typesAhead_.
    void waitUntil(Nanos deadline) override {
        maybeHandKeys(6);
        HeadlessHost::waitUntil(draw(3) == 0 ? deadline + draw(30) * 1000000 : deadline);
    }
    void onPoll() override { maybeHandKeys(10); }
    void idle() override {
        // With every key typed, the player closes the window while the game waits.
        if (next_ >= keys_.size()) throw HostStop{0};
        // A draw of one is always 0, so this call hands over a key whenever a sink is attached. It
        // is also the only call that passes the typesAhead_ test with seed 0.
        maybeHandKeys(1);
    }
    void present(const FrameView& frame) override {
        maybeHandKeys(12);
        HeadlessHost::present(frame);
    }

  private:
    // A linear congruential step whose unsigned product wraps at 32 bits. The result comes from
    // the upper half because the low bits of such a generator repeat after short periods. All
    // callers share seed_, so the order of the host's calls decides which keys come when, and the
    // same seed gives the same run.
    uint32_t draw(uint32_t n) {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % n;
    }
    // Hands in keys with a chance of one in oneIn. The draw stands last in the test, so nothing is
    // drawn while no sink is attached or once the keys have run out.
    void maybeHandKeys(uint32_t oneIn) {
        if (!typesAhead_ && oneIn != 1) return;
        if (sink_ == nullptr || next_ >= keys_.size() || draw(oneIn) != 0) return;
        // One time in four two keys come together. The second bound on the loop matters when a
        // pair is drawn with a single key left: only that key is pressed.
        for (uint32_t n = draw(4) == 0 ? 2 : 1; n > 0 && next_ < keys_.size(); --n)
            sink_->press(keys_[next_++]);
    }

    std::vector<KeyEvent> keys_;
    // Index of the next key to hand in; once it equals keys_.size(), the next idle ends the run.
    size_t next_ = 0;
    uint32_t seed_;
    // Kept apart from seed_, which changes with every draw and so cannot tell later whether it
    // began at 0.
    bool typesAhead_;
    KeySink* sink_ = nullptr;
};

// Everything a run leaves that the player or the runner's outputs could see.
struct Outcome {
    std::vector<uint8_t> screen;
    int background = 0;
    int palette = 0;
    std::string state;
    std::vector<std::string> sounds;
    // The bytes of rec.dat after the run. A missing file and an empty one both read as empty here.
    std::vector<uint8_t> record;
    uint64_t steps = 0;
    // True only when runGame returned by itself. When false, an empty error means that the host
    // stopped the game, as a closed window does, and a filled one holds the platform's message.
    bool ended = false;
    std::string error;
};

// Every field of the state, as the runner's --state names them, and the random generator's state.
std::string stateSummary(const Game& game) {
    std::string text;
    // Goes through the whole table, so a field added to stateFields is compared by the replay
    // tests without a change here. The generator's state is added below because a surplus draw can
    // leave every field equal and still change what follows.
    for (const StateField& field : stateFields)
        text += std::string(field.name) + "=" + fieldText(fieldValue(game.s, field)) + " ";
    return text + "rng=" + std::to_string(game.m.random().state());
}

// A file that cannot be opened yields no bytes rather than an error, since the iterator of an
// unopened stream is at its end at once.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const fs::path& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Played and replayed games both run through here, so their outcomes are gathered in the same way.
// The screen and state are read after the catch blocks and so are also filled for a game that was
// stopped. The directory must still exist at the end, as rec.dat is read from it.
Outcome runToEnd(HeadlessHost& host, Machine& m, const fs::path& dir) {
    Game game(m);
    Outcome o;
    try {
        runGame(game);
        o.ended = true;
    } catch (const HostStop&) {
    } catch (const PlatformError& e) {
        o.error = e.message;
    }
    o.screen.assign(m.display().memory().begin(), m.display().memory().end());
    o.background = m.display().background();
    o.palette = m.display().palette();
    o.state = stateSummary(game);
    // The events without their start: when each sounds follows when its key came, a moment of the
    // player's that the log does not keep (it keeps the machine step that took the key).
    for (const SoundEvent& e : host.soundEvents()) {
        // The start is the last word of the formatted event, so cutting at the last space removes
        // it and keeps the rest.
        const std::string line = HeadlessHost::formatSoundEvent(e);
        o.sounds.push_back(line.substr(0, line.rfind(' ')));
    }
    o.record = readBytes(dir / "rec.dat");
    o.steps = m.keyboard().steps();
    return o;
}

struct Played {
    Outcome outcome;
    std::string log;
};

// A game played on the window-like host, with its log.
Played playAndLog(const std::string& script, uint32_t seed, const std::string& clock,
                  const std::optional<std::vector<uint8_t>>& record = std::nullopt) {
    const fs::path dir = makeGameDirectory();
    if (record) writeBytes(dir / "rec.dat", *record);
    std::vector<KeyEvent> keys;
    // The script may hold entries without a key; these are dropped, since this host chooses its
    // own moments for handing keys in.
    for (const auto& key : parseKeyScript(script))
        if (key) keys.push_back(*key);
    WindowLikeHost host(HeadlessHost::Options{dir, clock, 0xFF}, keys, seed);
    Machine m(host);
    const fs::path logPath = dir / "game.voyage";
    VoyageWriter writer = VoyageWriter::atPath(logPath);
    Voyage head;
    head.edition = "test";
    head.clock = clock;
    head.record = record;
    // The head goes out before any key can be recorded: the parser refuses a line of the head that
    // stands among the keys.
    writer.write(voyageHeader(head));
    VoyageRecorder recorder(m.keyboard(), writer);
    host.attachKeys(&recorder);
    // The log stays empty at first because its end line needs the outcome and the final step
    // count, both known only after the run.
    Played played{runToEnd(host, m, dir), {}};
    writer.write(
        voyageEndLine(played.outcome.ended ? VoyageEnd::Over : VoyageEnd::Closed, m.keyboard().steps()));
    // The writer is still open at this point, so the text is complete only if each line has
    // reached the file by the time write returns.
    played.log = readText(logPath);
    fs::remove_all(dir);
    return played;
}

// The log played back on the headless host, as brinemark-headless --voyage does.
Outcome replay(const std::string& log) {
    auto parsed = parseVoyage(log);
    EXPECT_TRUE(std::holds_alternative<Voyage>(parsed)) << std::get<VoyageError>(parsed).message;
    const Voyage voyage = std::get<Voyage>(parsed);
    const fs::path dir = makeGameDirectory();
    // The record has to lie in place before the game runs, as the first game had it. A voyage
    // without a record leaves the file absent, which differs from one with an empty record, for
    // which an empty file is written.
    if (voyage.record) writeBytes(dir / "rec.dat", *voyage.record);
    HeadlessHost host(HeadlessHost::Options{dir, voyage.clock.empty() ? "00:00:00" : voyage.clock,
                                            voyage.model, false, false});
    Machine m(host);
    // When the voyage has nothing more to play, the player calls this function, and the throw ends
    // the game just as the closed window ended the logged one. runToEnd catches it and leaves
    // ended false.
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    m.keyboard().setFeed(&player);
    host.setIdle([&player] { player.gameWaits(); });
    Outcome o = runToEnd(host, m, dir);
    // The player is declared after the machine and so is destroyed before it; the keyboard must
    // not keep a pointer to it.
    m.keyboard().setFeed(nullptr);
    fs::remove_all(dir);
    return o;
}

// No check here is fatal, so one run shows every part that differs. The screens are compared
// inside EXPECT_TRUE to keep a failure from printing their bytes.
void expectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.state, b.state);
    EXPECT_TRUE(a.screen == b.screen) << "the screens differ";
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.sounds, b.sounds);
    EXPECT_EQ(a.record, b.record);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.ended, b.ended);
    EXPECT_EQ(a.error, b.error);
}

// Game-shaped keys: steering, the answers of every question, quantities, the help library and the
// sound key, from a seed.
std::string gameKeys(uint32_t seed, int length) {
    auto draw = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto pick = [&draw](std::string_view from) { return from[draw(static_cast<uint32_t>(from.size()))]; };
    std::string keys = toFirstChart(std::string(1, pick("ABCDE")), pick("01"));
    // The length counts actions, not keys. Of 100 draws, 50 steer with one digit repeated one to
    // six times, 30 give a single answer, 7 a quantity from 0 to 119 with Enter, 6 press F2, 4
    // visit the help library and 3 press Enter alone. A draw of 85, for example, falls in the
    // quantities.
    for (int i = 0; i < length; ++i) {
        const uint32_t x = draw(100);
        if (x < 50) {
            keys += std::string(draw(6) + 1, pick("12346789"));
        } else if (x < 80) {
            keys += pick("afbspynwjcgFF0123456");
        } else if (x < 87) {
            keys += std::to_string(draw(120)) + "{Enter}";
        } else if (x < 93) {
            keys += "{F2}";
        } else if (x < 97) {
            // The std::string is needed: a literal plus the char from pick would be pointer
            // arithmetic, not text.
            keys += std::string("{F1}") + pick("0123456789") + "{Enter}{Enter}x";
        } else {
            keys += "{Enter}";
        }
    }
    return keys;
}

struct WindowGame {
    uint32_t seed;
    const char* clock;
};

// No seed is 0, so all these games get keys typed ahead. The same seed makes the keys and,
// separately, the moments at which the host hands them in.
constexpr WindowGame kWindowGames[] = {
    {1, "10:00:07"}, {2, "12:34:56"}, {3, "07:08:09"}, {4, "23:59:59"},
    {5, "01:02:03"}, {6, "11:11:11"}, {7, "00:00:00"}, {8, "18:30:45"},
};

TEST(VoyageLog, GamesReplayFromTheirLogsToTheSameScreenStateSoundAndRecord) {
    for (const WindowGame& g : kWindowGames) {
        SCOPED_TRACE("seed " + std::to_string(g.seed));
        const Played played =
            playAndLog(gameKeys(g.seed, 400), g.seed, g.clock, recordFileBytes(-5, "Nobody"));
        ASSERT_TRUE(played.outcome.error.empty()) << played.outcome.error;
        expectSame(played.outcome, replay(played.log));
    }
}

TEST(VoyageLog, ALogCutAnywhereInItsLastLinesPlaysUpToItsLastWholeLine) {
    const Played played = playAndLog(gameKeys(21, 100), 21, "12:34:56");
    const std::string& log = played.log;
    // The last three lines: two keys and the end line.
    size_t from = log.size() - 1;
    for (int lines = 0; lines < 3; ++lines) from = log.rfind('\n', from - 1);
    // Each step of the loop above moves back one newline, so from ends on the one before the third
    // last line. For "a\nb\nc\nd\n" it goes from 7 to 5, 3 and 1, and the cuts run from 2, where
    // all of the last three lines are gone, to 7, where just the final newline is missing.
    for (size_t cut = from + 1; cut < log.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const std::string torn = log.substr(0, cut);
        // Searching back from cut - 1 finds the last newline inside the torn text. With the log
        // above, a cut at 3 leaves "a\nb" and the whole part is "a\n"; a cut at 4 falls right
        // after a newline, so both texts are equal.
        const std::string whole = log.substr(0, log.rfind('\n', cut - 1) + 1);
        const auto tornVoyage = parseVoyage(torn);
        ASSERT_TRUE(std::holds_alternative<Voyage>(tornVoyage));
        EXPECT_EQ(std::get<Voyage>(tornVoyage).keys.size(), std::get<Voyage>(parseVoyage(whole)).keys.size());
        expectSame(replay(torn), replay(whole));
    }
}

TEST(VoyageLog, LogsThatCannotBePlayedSayWhy) {
    const std::string head = "brinemark voyage 1\nedition 1-00\nclock 10:00:00\nmodel FF\nrecord none\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "not a voyage log"},
        {"brinemark voy", "not a voyage log"},
        {"hello\n", "not a voyage log"},
        {"brinemark voyage 3\nedition x\n", "version \"3\", which this edition cannot read"},
        {"brinemark voyage 1\nclock 10:00:00\n", "head is incomplete"},
        // What the version line says is quoted safely and cut short.
        {"brinemark voyage \x1b[2J\a" + std::string(5000, '9') + "\n",
         "version \"\\x1B[2J\\x07" + std::string(15, '9') + "...\", which"},
        {head + "12 36 00\n\x1b]0;owned\x07\n", "line 7: not a line of a voyage log: \"\\x1B]0;owned\\x07\""},
        // The head has each of its lines once, and the model and record ones it needs.
        {"brinemark voyage 1\nedition 1-00\nclock 10:00:00\nrecord none\n12 36 00\n", "no model line"},
        {"brinemark voyage 1\nedition 1-00\nmodel FF\n12 36 00\n", "no record line"},
        {head + "record empty\n", "line 6: a second record line"},
        {head + "edition 1-01\n", "line 6: a second edition line"},
        {"brinemark voyage 1\nedition 1-00\nnumber 3\nmodel FF\nrecord none\n",
         "line 3: not a line of the log's head"},
        // The end comes after the last key, and no key asks for more steps than play makes.
        {head + "12 36 00\nclosed 11\n", "line 7: the end of the voyage before its last key"},
        {head + "12 36 00\nclosed 1000000000000\n",
         "line 7: 999999999988 steps after the key above it, more than"},
        {head + "70000 36 00\n", "line 6: 70000 steps after the start, more than play makes"},
        {head + "12 36 00\n" + std::to_string(12 + kVoyageStepsBetweenKeys + 1) + " 36 00\n",
         "line 7: 65537 steps"},
        {head + "12 36 00 500\n", "line 6: not a key"},  // times came with version 2
        {head + "record " + std::string(kVoyageLineLimit, '0') + "\n", "line 6: longer than"},
        {head + std::string(kVoyageSizeLimit, '\n'), "larger than 16 MB"},
        {head + "12 36 00\nnonsense\n13 36 00\n", "line 7: not a line of a voyage log"},
        {head + "12 36\n", "line 6: not a key"},
        {head + "12 36 00\n11 36 00\n", "line 7: a key before the one above it"},
        {head + "12 36 00\nclosed 20\n30 36 00\n", "line 8: a line after the end"},
        {head + "12 36 00\nmodel FF\n", "line 7: a line of the head among the keys"},
        {head + "12 36 00\nclock 10:00:00\n", "line 7: a second time of day"},
        {"brinemark voyage 1\nedition 1\nclock 25:00:00\n", "line 3: not a time of day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(quotedText(c.text, 120));
        const auto result = parseVoyage(c.text);
        ASSERT_TRUE(std::holds_alternative<VoyageError>(result));
        EXPECT_NE(std::get<VoyageError>(result).message.find(c.message), std::string::npos)
            << std::get<VoyageError>(result).message;
    }
    // What is not a file is refused without being read: a directory, a pipe (which would wait for
    // ever), a device (which would never end).
    const fs::path dir = makeGameDirectory(false);
    ASSERT_EQ(mkfifo((dir / "pipe.voyage").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string message;
    } files[] = {
        {dir, dir.string() + ": not a voyage log (it is a directory, not a file)"},
        {dir / "pipe.voyage",
         (dir / "pipe.voyage").string() + ": not a voyage log (it is a pipe, not a file)"},
        {"/dev/zero", "/dev/zero: not a voyage log (it is a device, not a file)"},
    };
    for (const auto& f : files) {
        const auto read = readVoyageFile(f.path);
        ASSERT_TRUE(std::holds_alternative<VoyageError>(read));
        EXPECT_EQ(std::get<VoyageError>(read).message, f.message);
    }
    fs::remove_all(dir);
}

// A log of version 2 gives each key its time and says which voyage it is and which log it
// continues; one of version 1 still reads.
TEST(VoyageLog, BothVersionsReadAndTheNewHeadReadsBackAsWritten) {
    Voyage v;
    v.edition = "1-0123456789ABCDEF";
    v.number = 17;
    v.began = "2026-12-24 18:30:07";
    v.continues = "20261224-183007.voyage";
    v.clock = "18:30:09";
    v.record.emplace();
    const std::string text = voyageHeader(v) + voyageKeyLine({5, {0x36, 0x07}, 1200}) +
                             voyageKeyLine({9, {0, scan::kF1}}) + voyageEndLine(VoyageEnd::Closed, 20, 4500);
    const Voyage back = std::get<Voyage>(parseVoyage(text));
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.number, 17u);
    EXPECT_EQ(back.began, v.began);
    EXPECT_EQ(back.continues, v.continues);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[0].millis, 1200);
    EXPECT_EQ(back.keys[1].millis, -1);
    EXPECT_EQ(back.endMillis, 4500);
    EXPECT_EQ(voyageLength(back), 4500);
    const auto old =
        parseVoyage("brinemark voyage 1\nedition 1-00\nmodel FF\nrecord none\n12 36 00\nclosed 20\n");
    ASSERT_TRUE(std::holds_alternative<Voyage>(old));
    EXPECT_EQ(std::get<Voyage>(old).version, 1);
    EXPECT_EQ(voyageLength(std::get<Voyage>(old)), -1);
}

TEST(VoyageLog, TheHeadReadsBackAsWritten) {
    Voyage v;
    v.edition = "1-0123456789ABCDEF";
    v.clock = "21:09:58";
    // Differs from the 0xFF of the other tests, so a model lost on the way and replaced by that
    // value would be noticed.
    v.model = 0xFC;
    // No record, an empty record and a filled one must stay three different things: replay writes
    // no file for the first but an empty file for the second.
    for (const std::optional<std::vector<uint8_t>>& record :
         {std::optional<std::vector<uint8_t>>{}, std::optional<std::vector<uint8_t>>{std::vector<uint8_t>{}},
          std::optional<std::vector<uint8_t>>{recordFileBytes(1234, "Tom")}}) {
        v.record = record;
        const std::string text =
            voyageHeader(v) + voyageKeyLine({5, {0, scan::kF1}}) + voyageEndLine(VoyageEnd::Over, 9);
        const Voyage back = std::get<Voyage>(parseVoyage(text));
        EXPECT_EQ(back.edition, v.edition);
        EXPECT_EQ(back.clock, v.clock);
        EXPECT_EQ(back.model, v.model);
        EXPECT_EQ(back.record, v.record);
        ASSERT_EQ(back.keys.size(), 1u);
        EXPECT_EQ(back.keys[0].step, 5u);
        EXPECT_EQ(back.keys[0].key.scanCode, scan::kF1);
        EXPECT_EQ(back.end, VoyageEnd::Over);
        EXPECT_EQ(back.endStep, 9u);
    }
}

// ---- the log's file ----

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character after a find, so overlapping occurrences count as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A directory nothing can be written into: a read-only mount where the test runs as root (who
// writes through any mode bits), else mode 0555. Empty `why` when it is read-only.
class ReadOnlyDirectory {
  public:
    explicit ReadOnlyDirectory(fs::path path) : path_(std::move(path)) {
        fs::create_directories(path_);
        // Mode bits do not hold root back, hence the mount. Mounting needs a privilege that root
        // in a container may lack; the failure is then kept in why_ and the test decides whether
        // to skip.
        if (geteuid() == 0) {
            mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
            if (!mounted_) why_ = std::string("cannot mount a read-only tmpfs: ") + std::strerror(errno);
        } else {
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
        }
        std::error_code error;
        // Read-only is proved by trying. The error_code form returns false instead of throwing
        // when the directory cannot be made, which is the wanted result; a probe that succeeds
        // fills why_.
        if (why_.empty() && fs::create_directory(path_ / "probe", error))
            why_ = "a directory made read-only can still be written";
    }
    // The mount comes off first, so that the permissions are given back to the directory beneath
    // it. Without them the owner could not clear the directory away. The error_code keeps a
    // failure from throwing out of the destructor.
    ~ReadOnlyDirectory() {
        if (mounted_ && umount2(path_.c_str(), 0) != 0) std::perror("umount2");
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, error);
    }
    // A copy would unmount the same path a second time.
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    const std::string& why() const { return why_; }

  private:
    fs::path path_;
    bool mounted_ = false;
    std::string why_;
};

// Data files of any size, most of them holes: the file's size and the bytes the game can read.
struct HugeDataFiles : FileStore {
    uint64_t size = 0;
    uint8_t fill = 0;
    mutable size_t longestRead = 0;
    FileStatus status(const std::string&) const override { return {FileKind::Regular, size, "huge"}; }
    std::vector<uint8_t> read(const std::string&, uint64_t offset, size_t length) const override {
        longestRead = std::max(longestRead, length);
        const uint64_t n = offset >= size ? 0 : std::min<uint64_t>(length, size - offset);
        std::vector<uint8_t> bytes(static_cast<size_t>(n), 0);
        if (!bytes.empty()) bytes.back() = fill;  // the last byte read
        return bytes;
    }
    void writeAt(const std::string&, uint64_t, std::span<const uint8_t>) override {}
    void replace(const std::string&, std::span<const uint8_t>, bool) override {}
};

// The edition's fingerprint reads of each data file what the game reads of a picture (its header
// and a screen) and a bounded part of the others, however large the file says it is; what lies
// beyond does not change it, the file's size does.
TEST(VoyageLog, TheEditionReadsOfEachDataFileOnlyWhatTheGameCan) {
    HugeDataFiles files;
    files.size = uint64_t{4} << 30;
    const std::string huge = gameEdition(1, {"engel.pic"}, files);
    EXPECT_EQ(files.longestRead, kPictureReadLimit);
    files.longestRead = 0;
    (void)gameEdition(1, {"h.dat"}, files);
    EXPECT_LE(files.longestRead, size_t{1} << 20);
    files.fill = 7;  // the last byte read differs: another game
    EXPECT_NE(gameEdition(1, {"engel.pic"}, files), huge);
    files.fill = 0;
    files.size -= 1;  // one byte shorter, far beyond what is read: another file all the same
    EXPECT_NE(gameEdition(1, {"engel.pic"}, files), huge);
}

TEST(VoyageLog, ALogThatCannotBeWrittenIsReportedOnceAndTheGamePlaysOn) {
    const fs::path dir = makeGameDirectory(false);
    writeBytes(dir / "not-a-directory", {1});
    auto readOnly = std::make_unique<ReadOnlyDirectory>(dir / "read-only");
    const bool asRoot = geteuid() == 0;
    const struct {
        const char* what;
        fs::path path;
        bool inDirectory;
        const char* reason;  // what the message gives as the reason
        bool needsReadOnly;
    } cases[] = {
        {"a full disk", "/dev/full", false, "No space left on device", false},
        {"a directory that cannot be made", dir / "not-a-directory" / "voyages", true, "Not a directory",
         false},
        {"a read-only data directory", dir / "read-only" / "brinemark" / "voyages", true,
         asRoot ? "Read-only file system" : "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsReadOnly && !readOnly->why().empty()) {
            if (std::getenv("CI") != nullptr) ADD_FAILURE() << "CI is set and " << readOnly->why();
            std::printf("skipped (%s): %s\n", c.what, readOnly->why().c_str());
            continue;
        }
        testing::internal::CaptureStderr();
        VoyageWriter writer =
            c.inDirectory ? VoyageWriter::inDirectory(c.path, {}, Voyage{}) : VoyageWriter::atPath(c.path);
        // A log that stops midway is told to the window as well (one that never began, the window
        // learns from writing()).
        std::vector<std::string> told;
        writer.onFailure([&told](const std::string& why) { told.push_back(why); });
        ScriptedGame g(toFirstChart("Tom") + "{F1}1{Enter}{Enter}{Enter}x");
        VoyageRecorder recorder(g.m.keyboard(), writer);
        g.host.attachKeys(&recorder);
        writer.write(voyageHeader(Voyage{}));
        g.run();
        writer.write(voyageEndLine(VoyageEnd::Closed, g.m.keyboard().steps()));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(said, "no voyage log is kept"), 1u) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_FALSE(writer.writing());
        if (c.inDirectory) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(c.reason), std::string::npos) << told[0];
        }
        EXPECT_EQ(g.game.s.playerName, "Tom");
        EXPECT_EQ(g.game.s.keyInput, "x");  // the help library was left with x
    }
    readOnly.reset();
    fs::remove_all(dir);
}

TEST(VoyageLog, LogsAreNamedByTheirStartAndOnlyTheGamesOwnBeyondTheFiftyNewestAreRemoved) {
    const fs::path dir = makeGameDirectory(false);
    const std::string oldHead = "brinemark voyage 1\nedition 1-00\nmodel FF\nrecord none\n";
    for (int i = 0; i < 55; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "20260101-0000%02d.voyage", i);
        writeBytes(dir / name, {oldHead.begin(), oldHead.end()});
    }
    // Files the game never named, or that are no log of it, however their names look.
    const std::vector<std::string> others = {"0-kept-by-hand.voyage",  "1999-best-game.voyage",
                                             ".hidden.voyage",         "notes.txt",
                                             "20250101-000000.voyage", "20250101-000001-x.voyage"};
    for (const std::string& name : others) writeBytes(dir / name, {oldHead.begin(), oldHead.end()});
    writeBytes(dir / "20250101-000000.voyage", {'h', 'i', '\n'});
    std::tm started{};
    started.tm_year = 2026 - 1900;
    started.tm_mon = 11;
    started.tm_mday = 24;
    started.tm_hour = 18;
    Voyage head;
    head.edition = "1-00";
    const VoyageWriter first = VoyageWriter::inDirectory(dir, started, head);
    const VoyageWriter second = VoyageWriter::inDirectory(dir, started, head);
    EXPECT_EQ(first.path().filename(), "20261224-180000.voyage");
    EXPECT_EQ(second.path().filename(), "20261224-180000-2.voyage");
    // The head is there at once, numbered after every log in the directory.
    const Voyage firstHead = std::get<Voyage>(parseVoyage(readText(first.path())));
    EXPECT_EQ(firstHead.began, "2026-12-24 18:00:00");
    EXPECT_EQ(std::get<Voyage>(parseVoyage(readText(second.path()))).number, firstHead.number + 1);
    size_t own = 0;
    for (const fs::path& path : voyageFiles(dir)) own += gameNamedLog(path.filename().string()) ? 1 : 0;
    EXPECT_EQ(own, kVoyagesKept + 1);  // and the one that is no log
    EXPECT_FALSE(fs::exists(dir / "20260101-000006.voyage"));
    EXPECT_TRUE(fs::exists(dir / "20260101-000007.voyage"));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
    fs::remove_all(dir);
}

// The voyage to continue is found by what the logs say: the newest by their numbers, unfinished
// and not continued in another log; logs that hold no play or do not read are passed over, each
// with a line.
TEST(VoyageLog, TheVoyageToContinueIsTheNewestUnfinishedOneTheLogsName) {
    auto log = [](const std::string& name, uint64_t number, VoyageEnd end, const std::string& continues = "",
                  const std::string& clock = "10:00:00") {
        VoyageLogEntry entry;
        entry.name = name;
        entry.voyage.emplace();
        entry.voyage->number = number;
        entry.voyage->end = end;
        entry.voyage->continues = continues;
        entry.voyage->clock = clock;
        return entry;
    };
    auto unreadable = [](const std::string& name) {
        VoyageLogEntry entry;
        entry.name = name;
        entry.problem = "not a voyage log (it is empty or cut off in its first line)";
        return entry;
    };
    const auto closed = VoyageEnd::Closed;
    const struct {
        const char* what;
        std::vector<VoyageLogEntry> logs;
        std::optional<std::string> expected;
        size_t passedOver;
    } cases[] = {
        {"played later but named earlier (the clock went back)",
         {log("20261224-100000.voyage", 5, closed), log("20261224-090000.voyage", 6, closed)},
         "20261224-090000.voyage",
         0},
        {"continued in a newer log that is finished",
         {log("a.voyage", 4, closed), log("b.voyage", 5, closed),
          log("c.voyage", 6, VoyageEnd::Over, "b.voyage")},
         "a.voyage",
         0},
        {"closed at the title after a real voyage",
         {log("a.voyage", 4, closed), log("b.voyage", 5, closed, "", "")},
         "a.voyage",
         1},
        {"the newest empty, then one that does not read",
         {log("a.voyage", 4, VoyageEnd::Open), unreadable("c.voyage"), unreadable("b.voyage")},
         "a.voyage",
         2},
        {"logs of version 1 by when they were written",
         {log("20261224-100000.voyage", 0, closed), log("20261224-090000.voyage", 0, closed)},
         "20261224-090000.voyage",
         0},
        {"nothing to continue", {log("a.voyage", 4, VoyageEnd::Over)}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<VoyageLogEntry> logs = c.logs;
        for (size_t i = 0; i < logs.size(); ++i) logs[i].modified = static_cast<int64_t>(1000 + i);
        std::vector<std::string> said;
        const auto found = voyageToContinue(logs, &said);
        EXPECT_EQ(found ? std::optional<std::string>(logs[*found].name) : std::nullopt, c.expected);
        EXPECT_EQ(said.size(), c.passedOver);
    }
}

// ---- continuing and watching ----

// The player's host for a voyage played back: keys only once the player has the helm.
class HelmHost : public HeadlessHost {
  public:
    HelmHost(const fs::path& dir, const std::string& keysAtHelm)
        : HeadlessHost(Options{dir, "00:00:00", 0xFF}) {
        setScript(keysAtHelm);
    }
    // The script is loaded from the beginning but is not polled until atHelm is set, so none of
    // the player's keys can slip into the part being played back.
    void onPoll() override {
        if (atHelm) HeadlessHost::onPoll();
    }
    bool atHelm = false;
};

struct Continued {
    // Stays empty when the player never gets the helm.
    std::vector<uint8_t> screenAtHelm;
    bool helm = false;
    bool ended = false;
    std::string newLog;
};

Continued playBack(const std::string& log, const fs::path& playerDir, VoyagePace pace, bool watching,
                   const std::string& keysAtHelm) {
    const Voyage voyage = std::get<Voyage>(parseVoyage(log));
    HelmHost inner(playerDir, keysAtHelm);
    VoyageHost host(inner, voyage.clock, voyage.model);
    host.play(voyage, pace, watching);
    const fs::path newLog = playerDir / "continued.voyage";
    // Given as a function, so the log's file is made only when the host asks for it; newLog below
    // stays empty if that never happens.
    host.setNewLog([&] { return VoyageWriter::atPath(newLog); });
    Machine m(host);
    host.connect(m.keyboard());
    Continued c;
    // Set before the game runs. It copies the screen at the moment of the handover, before the
    // player's first key can change it, and only then lets the inner host deliver its script.
    host.setAtHelm([&] {
        c.helm = true;
        c.screenAtHelm.assign(m.display().memory().begin(), m.display().memory().end());
        inner.atHelm = true;
    });
    Game game(m);
    try {
        runGame(game);
        c.ended = true;
        host.endLog(VoyageEnd::Over);
    } catch (const HostStop&) {
        host.endLog(VoyageEnd::Closed);
    }
    if (fs::exists(newLog)) c.newLog = readText(newLog);
    return c;
}

TEST(VoyageLog, AContinuedVoyageComesBackToTheScreenItLeftAndNeverWritesTheRecordTwice) {
    // The record set, the window closed at "Press any key to finish.".
    const Played played =
        playAndLog(toFirstChart("Tom") + "{Esc}xAnn{Enter}", 0, "09:30:00", recordFileBytes(-5, "Nobody"));
    // Makes sure that the logged game did set the record; otherwise the check that playing it back
    // leaves the player's file alone would prove nothing.
    ASSERT_EQ(played.outcome.record, recordFileBytes(0, "Ann"));
    const fs::path playerDir = makeGameDirectory();
    const std::vector<uint8_t> later = recordFileBytes(77, "Later");  // set since by another game
    writeBytes(playerDir / "rec.dat", later);

    // The player's only key answers the last prompt and ends the game. That the screen at the helm
    // matches, although this directory holds another record, shows that playback uses the record
    // kept in the voyage.
    const Continued c = playBack(played.log, playerDir, VoyagePace::Hidden, false, "x");
    EXPECT_TRUE(c.helm);
    EXPECT_TRUE(c.screenAtHelm == played.outcome.screen) << "the screen at the helm is not the one left";
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(readBytes(playerDir / "rec.dat"), later);
    // The new log holds the old voyage and the key after it, and plays to the same end.
    const Voyage continued = std::get<Voyage>(parseVoyage(c.newLog));
    EXPECT_EQ(continued.keys.size(), std::get<Voyage>(parseVoyage(played.log)).keys.size() + 1);
    EXPECT_EQ(continued.end, VoyageEnd::Over);
    // The new log must stand alone: it is replayed in a fresh directory, without the old log.
    EXPECT_TRUE(replay(c.newLog).ended);
    fs::remove_all(playerDir);
}

TEST(VoyageLog, WatchingAFinishedVoyageWritesNoFileOfThePlayer) {
    const Played played = playAndLog(toFirstChart("Tom") + "{F1}1{Enter}{Enter}{Enter}x{Esc}xAnn{Enter}x", 0,
                                     "09:30:00", recordFileBytes(-5, "Nobody"));
    // The last x of the script answers the closing prompt, so this voyage is over rather than
    // closed, and there is nothing left to continue.
    ASSERT_TRUE(played.outcome.ended);
    const fs::path playerDir = makeGameDirectory();
    const Continued c = playBack(played.log, playerDir, VoyagePace::Fastest, true, "");
    EXPECT_TRUE(c.ended);
    EXPECT_FALSE(c.helm);
    // The logged game set a record and opened the help library; neither may leave its file in the
    // player's directory while the voyage is only watched.
    EXPECT_FALSE(fs::exists(playerDir / "rec.dat"));
    EXPECT_FALSE(fs::exists(playerDir / "temp.pic"));
    fs::remove_all(playerDir);
}

}  // namespace
}  // namespace bm::test
