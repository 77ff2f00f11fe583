/*
 * Drives a run from a virtual clock and a parsed key list. Waits move the clock, and a poll that
 * finds the sink's buffer empty takes one script entry. Reports and the frame count gather here
 * for the caller to read.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "host/disk/disk_files.h"
#include "host/key_script/key_script.h"

namespace bm {

// Members are initialised in declaration order, so the store exists before files_ takes its
// address.
HeadlessHost::HeadlessHost(Options options)
    : options_(std::move(options)),
      ownFiles_(std::make_unique<DiskFiles>(options_.dir)),
      files_(ownFiles_.get()) {}

HeadlessHost::HeadlessHost(Options options, FileStore& files)
    : options_(std::move(options)), files_(&files) {}

void HeadlessHost::report(const std::string& line) {
    reports_.push_back(line);
    if (options_.reportToStandardError) std::cerr << "brinemark-headless: " << line << "\n";
}

void HeadlessHost::setScript(std::string_view script) {
    script_ = parseKeyScript(script);
    // Reached once parsing succeeds; a bad token throws first and leaves the old script and place.
    next_ = 0;
}

void HeadlessHost::appendScript(std::string_view script) {
    std::vector<std::optional<KeyEvent>> more = parseKeyScript(script);
    script_.insert(script_.end(), more.begin(), more.end());
}

void HeadlessHost::waitUntil(Nanos deadline) {
    // A deadline already past leaves the clock where it stands.
    now_ = std::max(now_, deadline);
}

void HeadlessHost::onPoll() {
    if (!options_.keysFromScript || sink_ == nullptr || !sink_->bufferEmpty()) return;
    if (scriptExhausted()) throw HostStop{0};
    const std::optional<KeyEvent> key = script_[next_++];
    // A {none} entry is used up by now, though no key is pressed.
    if (key) sink_->press(*key);
}

void HeadlessHost::present(const FrameView&) {
    ++framesPresented_;
}

std::string HeadlessHost::formatSoundEvent(const SoundEvent& event) {
    static constexpr std::array<std::string_view, 4> kKinds = {"note", "rest", "stop", "click"};
    std::string line(kKinds[static_cast<size_t>(event.kind)]);
    line += ' ' + std::to_string(event.frequency) + ' ' + std::to_string(event.units);
    line += event.background ? " bg" : " fg";
    // units = nanoseconds x 1,193,182 / (2048 x 10^9); a double holds a run's length exactly enough.
    const double units = static_cast<double>(event.start) * static_cast<double>(kTimerHz) /
                         (static_cast<double>(kTimerDivisorPerUnit) * 1e9);
    // A start of one second is 1,193,182 / 2048 units and prints as 582.61.
    char start[32];
    std::snprintf(start, sizeof start, " %.2f", units);
    return line + start;
}

}  // namespace bm
