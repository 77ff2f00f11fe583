/*
 * Stands between the emulated machine and the real host so that recorded keys can be replayed at a
 * chosen pace, then lets the player take over. The machine's time comes from a clock built here
 * from a base time, a real base time and a speed; whatever changes the pace or pauses must rebase
 * it first. Keys from the window go to the replay controls until the helm is taken, and after that
 * to the game, through a recorder when a log is open. File writes stay in memory during the replay
 * and reach the real files afterwards.
 */
#include "voyage/voyage_host.h"

#include <algorithm>

namespace bm {

namespace {

constexpr Nanos kMillisecond = 1000000;
// While the machine runs ahead of the clock, the window's events are looked at this often, and
// the fastest replay shows a frame this often.
constexpr Nanos kPumpInterval = 10 * kMillisecond;
constexpr Nanos kFrameInterval = 33 * kMillisecond;
// A replay that takes longer than this says how far it is, this often.
constexpr Nanos kProgressAfter = 500 * kMillisecond;
constexpr Nanos kProgressInterval = 200 * kMillisecond;
// In a log that gives its keys no times, the game waits this long for each key, at 1x.
constexpr Nanos kUntimedKeyWait = 250 * kMillisecond;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

// Goes up one step and stops at Fastest, which is also where Hidden leads.
VoyagePace faster(VoyagePace pace) {
    switch (pace) {
        case VoyagePace::Speed1:
            return VoyagePace::Speed2;
        case VoyagePace::Speed2:
            return VoyagePace::Speed4;
        case VoyagePace::Speed4:
            return VoyagePace::Speed8;
        default:
            return VoyagePace::Fastest;
    }
}

// Fastest and Hidden both drop to 8x, and 1x stays at 1x.
VoyagePace slower(VoyagePace pace) {
    switch (pace) {
        case VoyagePace::Fastest:
        case VoyagePace::Hidden:
            return VoyagePace::Speed8;
        case VoyagePace::Speed8:
            return VoyagePace::Speed4;
        case VoyagePace::Speed4:
            return VoyagePace::Speed2;
        default:
            return VoyagePace::Speed1;
    }
}

}  // namespace

std::string paceNote(VoyagePace pace) {
    switch (pace) {
        case VoyagePace::Speed1:
            return "replay 1x";
        case VoyagePace::Speed2:
            return "replay 2x";
        case VoyagePace::Speed4:
            return "replay 4x";
        case VoyagePace::Speed8:
            return "replay 8x";
        case VoyagePace::Fastest:
            return "replay fastest";
        case VoyagePace::Hidden:
            return "catching up";
    }
    return {};
}

// All four times start from one reading, so voyage time begins at zero and the scaled and the
// jumping clock agree.
VoyageHost::VoyageHost(Host& inner, std::string clock, uint8_t model)
    : inner_(inner), clock_(std::move(clock)), model_(model), files_(inner.files()) {
    realBase_ = inner_.now();
    base_ = realBase_;
    virtual_ = realBase_;
    origin_ = realBase_;
}

VoyageHost::~VoyageHost() {
    // The feed and the key controls belong to this object, so both are detached before they go.
    if (keyboard_ != nullptr) keyboard_->setFeed(nullptr);
    inner_.attachKeys(nullptr);
}

void VoyageHost::play(const Voyage& voyage, VoyagePace pace, bool watching) {
    files_.apart = true;
    // The record as the game found it when the voyage began, so that it plays the same.
    files_.kept["rec.dat"] = voyage.record;
    // Only the address is kept, so the caller's voyage must outlive the replay and the taking of
    // the helm.
    voyage_ = &voyage;
    watching_ = watching;
    live_ = false;
    // Runs when the player reports its end: a watched replay freezes there for a choice, while
    // catching up goes straight on to the live game.
    player_ = std::make_unique<VoyagePlayer>(voyage, [this] {
        ended_ = true;
        if (atEnd_) atEnd_();
        if (watching_) {
            setPaused(true);
        } else {
            takeHelm();
        }
    });
    if (keyboard_ != nullptr) keyboard_->setFeed(player_.get());
    realStart_ = inner_.now();
    setPace(pace);
}

void VoyageHost::connect(Keyboard& keyboard) {
    keyboard_ = &keyboard;
    // Covers a machine connected after play() was called, whose keyboard has no feed yet.
    if (player_ && !live_) keyboard.setFeed(player_.get());
}

void VoyageHost::record(VoyageWriter writer, const std::vector<VoyageKey>& before) {
    writer_ = std::move(writer);
    // The earlier keys go in first, so the log replays from the start of the voyage and not from
    // the moment recording began.
    for (const VoyageKey& key : before) writer_.write(voyageKeyLine(key));
    if (keyboard_ != nullptr)
        recorder_ = std::make_unique<VoyageRecorder>(*keyboard_, writer_, [this] { return voyageMillis(); });
}

int64_t VoyageHost::voyageMillis() {
    // Rounds down to whole milliseconds and never goes below zero: 1,999,999 ns after the origin
    // is 1.
    return std::max<Nanos>(now() - origin_, 0) / kMillisecond;
}

void VoyageHost::takeHelm() {
    if (live_) return;
    // Set first, so a second call does nothing and the setPace() below leaves the note alone.
    live_ = true;
    if (keyboard_ != nullptr) keyboard_->setFeed(nullptr);
    if (player_) player_->stop();
    files_.apart = false;
    paused_ = false;
    setPace(VoyagePace::Speed1);
    // At the hidden or fastest pace the latest frame may have been held back; without this the
    // player would start on an old picture.
    if (frame_ && !frameShown_) inner_.present(*frame_);
    frameShown_ = true;
    inner_.showNote({});
    if (player_) {
        // The voyage's clock goes on from the last key played, however fast it was played.
        const std::vector<VoyageKey> played = player_->played();
        int64_t last = 0;
        for (const VoyageKey& key : played) last = std::max(last, key.millis);
        // With the last key at 42,000 ms and now() at 90 s, the origin becomes 48 s, so
        // voyageMillis() reads 42,000. Keys without times are negative and leave the last at 0.
        origin_ = now() - last * kMillisecond;
    }
    if (newLog_ && voyage_ != nullptr) {
        // The new log takes the old voyage's head without its keys or ending; the keys really
        // played are written after it by record().
        Voyage head = *voyage_;
        head.keys.clear();
        head.end = VoyageEnd::Open;
        head.clock = clock_;
        record(newLog_(head), player_->played());
    }
    if (atHelm_) atHelm_();
}

// For a game that is over. No key clears the pause here, since gameOver_ makes Enter close just as
// Esc does, so the hold is left through HostStop.
void VoyageHost::awaitChoiceAtEnd() {
    if (live_) return;
    gameOver_ = true;
    ended_ = true;
    setPaused(true);
    holdWhilePaused();
}

bool VoyageHost::endLog(VoyageEnd end) {
    if (!writer_.writing() || keyboard_ == nullptr) return false;
    writer_.write(voyageEndLine(end, keyboard_->steps(), voyageMillis()));
    // The recorder was built on writer_, so it goes before the writer is moved away.
    recorder_.reset();
    // Asked after the end line is written, so the result also covers that last write.
    const bool written = writer_.writing();
    VoyageWriter closed = std::move(writer_);
    writer_ = VoyageWriter{};
    logPath_ = closed.path();
    return written;
}

// Asks the real host once at most, logs the answer and then repeats it; a clock given at
// construction is used as it is, so a replay sees the recorded time.
std::string VoyageHost::timeOfDay() {
    if (clock_.empty()) {
        clock_ = inner_.timeOfDay();
        writer_.write(voyageClockLine(clock_));
    }
    return clock_;
}

int64_t VoyageHost::speed() const {
    switch (pace_) {
        case VoyagePace::Speed2:
            return 2;
        case VoyagePace::Speed4:
            return 4;
        case VoyagePace::Speed8:
            return 8;
        // Fastest and Hidden land here too; now() and waitUntil() treat fast running separately.
        default:
            return 1;
    }
}

void VoyageHost::setPace(VoyagePace pace) {
    // Read under the old pace, so time runs on without a jump. After 100 ms at 2x the clock stands
    // at 200 ms; switched to 8x, it shows 280 ms 10 ms later.
    const Nanos time = now();
    pace_ = pace;
    base_ = time;
    virtual_ = time;
    realBase_ = inner_.now();
    updateNote();
}

void VoyageHost::setPaused(bool paused) {
    // While paused this returns base_, so resuming with a fresh real base leaves the paused time
    // out: paused at 500 ms, it goes on from 500 ms.
    const Nanos time = now();
    paused_ = paused;
    base_ = time;
    virtual_ = time;
    realBase_ = inner_.now();
    if (paused && frame_ && !frameShown_) {
        inner_.present(*frame_);
        frameShown_ = true;
    }
    updateNote();
}

void VoyageHost::updateNote() {
    if (live_) return;
    std::string note = paceNote(pace_);
    // Tested before the pause, because a watched replay is also paused at its end.
    if (ended_) {
        note = gameOver_ ? "replay ended: Esc closes" : "replay ended: Enter takes the helm, Esc closes";
    } else if (paused_) {
        note += ", paused";
    }
    inner_.showNote(note);
}

void VoyageHost::holdWhilePaused() {
    while (paused_) inner_.idle();
}

void VoyageHost::keepWindowAlive() {
    const Nanos real = inner_.now();
    if (real - lastPump_ < kPumpInterval) return;
    lastPump_ = real;
    showProgress();
    // Keys may arrive in this call and change the pace or pause, so callers check both again
    // afterwards.
    inner_.onPoll();
}

void VoyageHost::showProgress() {
    // The empty check also guards the division below, and the ended check keeps the closing note
    // from being overwritten.
    if (live_ || ended_ || player_ == nullptr || voyage_ == nullptr || voyage_->keys.empty()) return;
    const Nanos real = inner_.now();
    if (real - realStart_ < kProgressAfter || real - lastProgress_ < kProgressInterval) return;
    lastProgress_ = real;
    const size_t percent = player_->playedCount() * 100 / voyage_->keys.size();
    inner_.showNote(paceNote(pace_) + " " + std::to_string(percent) + "% (Esc stops)");
}

void VoyageHost::paceKeyWait() {
    const VoyageKey* next = player_->nextKey();
    if (next == nullptr) {
        inner_.onPoll();
        return;
    }
    Nanos due = 0;
    if (next->millis >= 0) {
        due = origin_ + next->millis * kMillisecond;
    } else {
        // The wait starts once for each key, known by the count played before it; otherwise every
        // call would push the due time further off. At 2x the 250 ms pass in 125 real ms.
        if (waitingFor_ != player_->playedCount()) {
            waitingFor_ = player_->playedCount();
            waitingSince_ = now();
        }
        due = waitingSince_ + kUntimedKeyWait;
    }
    if (now() < due) {
        inner_.waitUntil(toReal(due));
    } else {
        inner_.onPoll();
    }
}

Nanos VoyageHost::toReal(Nanos time) const {
    const int64_t s = speed();
    // Rounds up, so that the real wait does not end too early: 10 ns at 4x gives 3 real ns, worth
    // 12, where 2 would give only 8.
    return realBase_ + (time - base_ + s - 1) / s;
}

void VoyageHost::attachKeys(KeySink* sink) {
    sink_ = sink;
    if (sink == nullptr) {  // the machine goes, and its keyboard with it
        recorder_.reset();
        keyboard_ = nullptr;
    }
    // The real host is given the controls and not the sink, so replay keys can be caught before
    // the game sees them.
    inner_.attachKeys(sink != nullptr ? &controls_ : nullptr);
}

Nanos VoyageHost::now() {
    if (fast()) return virtual_;
    if (paused_) return base_;
    return base_ + (inner_.now() - realBase_) * speed();
}

void VoyageHost::waitUntil(Nanos deadline) {
    // Pace and pause can change during a wait, so each round works out the real deadline anew.
    for (;;) {
        holdWhilePaused();
        if (fast()) {
            // Running fast, the wait costs no real time: the clock jumps to the deadline, and
            // never backwards.
            virtual_ = std::max(virtual_, deadline);
            keepWindowAlive();
            if (!paused_ && fast()) return;
            continue;
        }
        if (now() >= deadline) return;
        inner_.waitUntil(toReal(deadline));
    }
}

void VoyageHost::onPoll() {
    if (fast()) {
        keepWindowAlive();
    } else {
        inner_.onPoll();
    }
    holdWhilePaused();
}

void VoyageHost::idle() {
    if (player_ && !live_) player_->gameWaits();
    if (fast()) {
        keepWindowAlive();
    } else if (playing() && !paused_) {
        // Paced by the voyage's own time, whether or not the window has events.
        paceKeyWait();
    } else {
        inner_.idle();
    }
    holdWhilePaused();
}

void VoyageHost::present(const FrameView& frame) {
    // Kept even when it is not shown, so that pausing or taking the helm can still present it.
    frame_ = frame;
    frameShown_ = false;
    if (pace_ == VoyagePace::Hidden) return;
    if (pace_ == VoyagePace::Fastest) {
        const Nanos real = inner_.now();
        if (real - lastFrame_ < kFrameInterval) return;
        lastFrame_ = real;
    }
    inner_.present(frame);
    frameShown_ = true;
}

void VoyageHost::sound(const SoundEvent& event) {
    if (fast()) return;
    SoundEvent shown = event;
    shown.start = toReal(event.start);
    // Shortened in step with the clock, so 8 units at 4x last 2.
    shown.units = static_cast<uint32_t>(event.units / static_cast<uint64_t>(speed()));
    inner_.sound(shown);
}

void VoyageHost::handOn(KeyEvent key) {
    if (recorder_) {
        recorder_->press(key);
    } else if (sink_ != nullptr) {
        sink_->press(key);
    }
}

void VoyageHost::Controls::press(KeyEvent key) {
    VoyageHost& h = host_;
    if (h.live_) {
        h.handOn(key);
        return;
    }
    // Esc stops a replay or the catching up; nothing has been written.
    if (key.character == kEsc) throw HostStop{0};
    if (!h.watching_) return;  // while catching up the player waits
    if (h.ended_) {
        // At the end only the player's choice: the helm (of a game still going) or closing.
        if (key.character == kEnter && h.gameOver_) throw HostStop{0};
        if (key.character == kEnter) h.takeHelm();
        return;
    }
    switch (key.character) {
        case '+':
        case '=':
            h.setPace(faster(h.pace_));
            break;
        case '-':
            h.setPace(slower(h.pace_));
            break;
        case ' ':
            h.setPaused(!h.paused_);
            break;
        case kEnter:
            h.takeHelm();
            break;
        default:
            break;
    }
}

bool VoyageHost::Controls::bufferEmpty() const {
    // With no sink attached there is nothing waiting, which counts as empty.
    return host_.sink_ == nullptr || host_.sink_->bufferEmpty();
}

FileStatus KeptApartFiles::status(const std::string& name) const {
    const auto found = kept.find(name);
    if (found == kept.end()) return real_.status(name);
    // An entry without bytes means the replayed game has no such file, even if the player's real
    // one exists.
    if (!found->second) return FileStatus{FileKind::Missing, 0, "the replayed game's files"};
    return FileStatus{FileKind::Regular, found->second->size(), "the replayed game's files"};
}

std::vector<uint8_t> KeptApartFiles::read(const std::string& name, uint64_t offset, size_t length) const {
    const auto found = kept.find(name);
    if (found == kept.end()) return real_.read(name, offset, length);
    if (!found->second) throw FileError{FileFault::NotFound, name + ": not among the replayed game's files"};
    const std::vector<uint8_t>& bytes = *found->second;
    if (offset >= bytes.size()) return {};
    const size_t begin = static_cast<size_t>(offset);
    // Clipped to the end of the file: 5 bytes asked at offset 8 of 10 give 2.
    const size_t end = begin + std::min(length, bytes.size() - begin);
    return {bytes.begin() + static_cast<std::ptrdiff_t>(begin),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

void KeptApartFiles::writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) {
    if (!apart) {
        // Written by the player now: the replayed game's copy is no longer the one to read.
        kept.erase(name);
        real_.writeAt(name, offset, bytes);
        return;
    }
    auto found = kept.find(name);
    if (found == kept.end()) {
        // The first write of a file the game has not written yet: it starts from the player's.
        std::optional<std::vector<uint8_t>> start;
        const FileStatus was = real_.status(name);
        if (was.kind == FileKind::Regular) start = real_.read(name, 0, static_cast<size_t>(was.size));
        found = kept.emplace(name, std::move(start)).first;
    }
    if (!found->second) found->second.emplace();
    std::vector<uint8_t>& file = *found->second;
    const size_t begin = static_cast<size_t>(offset);
    // Grows the file when needed and fills a gap with zeros: 2 bytes at offset 5 of a 3-byte file
    // make 7, with bytes 3 and 4 zero.
    if (file.size() < begin + bytes.size()) file.resize(begin + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(begin));
}

void KeptApartFiles::replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) {
    if (!apart) {
        kept.erase(name);
        real_.replace(name, bytes, durable);
        return;
    }
    kept[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void KeptApartFiles::createEmpty(const std::string& name) {
    if (!apart) {
        kept.erase(name);
        real_.createEmpty(name);
        return;
    }
    // A file that exists, kept or real, is left with its contents.
    if (status(name).kind == FileKind::Missing) kept[name] = std::vector<uint8_t>{};
}

}  // namespace bm
