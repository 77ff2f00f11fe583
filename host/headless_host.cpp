/*
 * Plays scripted keys into the game while time moves only when something waits. A script is parsed
 * whole into tokens first; each poll that finds the buffer empty then takes one token and presses
 * it on the attached sink. The sink and script must therefore be set before the game polls, since
 * an empty script ends the run at once.
 */
#include "host/headless_host.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "host/disk_files.h"

namespace bm {

namespace {

// Names are kept in lower case without braces, because a token is folded before it is compared.
struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

// The named keys of a script: the character the old keyboard buffer holds and the scan code.
constexpr std::array<NamedKey, 10> kNamedKeys = {{
    {"esc", {27, 0x01}},
    {"enter", {13, 0x1C}},
    {"backspace", {8, 0x0E}},
    {"f1", {0, scan::kF1}},
    {"f2", {0, scan::kF2}},
    {"f9", {0, scan::kF9}},
    {"left", {29, 0x4B}},
    {"right", {28, 0x4D}},
    {"up", {30, 0x48}},
    {"down", {31, 0x50}},
}};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // A negative char would be undefined behaviour for tolower, hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::vector<std::optional<KeyEvent>> parseKeyScript(std::string_view script) {
    std::vector<std::optional<KeyEvent>> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            keys.emplace_back(KeyEvent{static_cast<uint8_t>(script[i]), 0});
            continue;
        }
        const size_t close = script.find('}', i);
        if (close == std::string_view::npos) throw std::invalid_argument("key script: unclosed brace");
        const std::string name = lowerCase(script.substr(i + 1, close - i - 1));
        // Resumes after the brace: in "a{F1}b" i goes from 1 to 4, and the loop steps on to b at
        // 5.
        i = close;
        if (name == "none") {
            keys.emplace_back(std::nullopt);
            continue;
        }
        const auto named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                        [&](const NamedKey& k) { return k.name == name; });
        if (named == kNamedKeys.end()) throw std::invalid_argument("key script: unknown key {" + name + "}");
        keys.emplace_back(named->key);
    }
    return keys;
}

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
    // Parsing may throw; the old script and position then stay untouched.
    script_ = parseKeyScript(script);
    next_ = 0;
}

void HeadlessHost::appendScript(std::string_view script) {
    std::vector<std::optional<KeyEvent>> more = parseKeyScript(script);
    // The position is kept, so a script already used up carries on with the new tokens.
    script_.insert(script_.end(), more.begin(), more.end());
}

void HeadlessHost::waitUntil(Nanos deadline) {
    // A deadline already past leaves the clock alone, so time never runs backwards.
    now_ = std::max(now_, deadline);
}

void HeadlessHost::onPoll() {
    if (!options_.keysFromScript || sink_ == nullptr || !sink_->bufferEmpty()) return;
    // Tested only once the buffer is empty, so the last key is taken before the run stops.
    if (scriptExhausted()) throw HostStop{0};
    // An empty token is used up too, which costs one poll without a key.
    const std::optional<KeyEvent> key = script_[next_++];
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
    // A start of one second, 1,000,000,000 ns, prints as 582.61.
    char start[32];
    std::snprintf(start, sizeof start, " %.2f", units);
    return line + start;
}

}  // namespace bm
