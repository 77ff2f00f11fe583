#include "soak_game.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "game/game.h"
#include "game/state_fields.h"
#include "host/headless/headless_host.h"
#include "platform/files.h"
#include "play/play_loop.h"
#include "ports/end_of_game.h"
#include "soak_keys.h"

namespace bm::soak {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordFile = "rec.dat";
constexpr size_t kRecordSize = RandomFile::kRecordSize;
constexpr size_t kHolderWidth = 25;
// Far more than any screen of the game needs; a call depth that grows with play goes past it.
constexpr size_t kStackBound = 1024 * 1024;

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Record 1 holds nothing the game reads; record 2 the score and the holder.
std::vector<uint8_t> recordFileBytes(int16_t score, const std::string& holder) {
    std::vector<uint8_t> bytes(2 * kRecordSize, 0);
    bytes[kRecordSize] = static_cast<uint8_t>(score & 0xFF);
    bytes[kRecordSize + 1] = static_cast<uint8_t>((score >> 8) & 0xFF);
    for (size_t i = 0; i < kHolderWidth; ++i)
        bytes[kRecordSize + 2 + i] = static_cast<uint8_t>(i < holder.size() ? holder[i] : ' ');
    return bytes;
}

// Where the captain's values may never go, at any key of the game: the bounds of the state's
// table, the machine's speed factor once it is measured, and a call depth that does not grow.
std::string outOfBounds(const Game& game, uint8_t model) {
    const GameState& s = game.s;
    std::string fault;
    for (const std::string& outside : fieldsOutOfBounds(s)) fault += (fault.empty() ? "" : ", ") + outside;
    if (!fault.empty()) return fault;
    // The machine is measured once, before the first move (0 until then).
    const int16_t speed = model == 0xFC ? 2 : 1;
    if ((s.speedFactor != 0 || s.moveCount > 0) && s.speedFactor != speed)
        return "speedFactor: " + std::to_string(s.speedFactor);
    if (game.deepestStack > kStackBound) return "call depth in bytes: " + std::to_string(game.deepestStack);
    return {};
}

// The headless host with the keys chosen as the game asks for them: whenever the game polls an
// empty keyboard with the script used up, the state is checked and the next keys are chosen.
class SoakHost : public HeadlessHost {
  public:
    SoakHost(Options options, std::function<void()> beforeKeys)
        : HeadlessHost(std::move(options)), beforeKeys_(std::move(beforeKeys)) {}
    void attachKeys(KeySink* sink) override {
        sink_ = sink;
        HeadlessHost::attachKeys(sink);
    }
    void onPoll() override {
        if (sink_ != nullptr && sink_->bufferEmpty() && scriptExhausted()) beforeKeys_();
        HeadlessHost::onPoll();
    }

  private:
    std::function<void()> beforeKeys_;
    KeySink* sink_ = nullptr;
};

// Record 2 of a record file as text, for a message.
std::string shown(const std::vector<uint8_t>& file) {
    if (file.size() < 2 * kRecordSize) return std::to_string(file.size()) + " bytes";
    const int score = static_cast<int16_t>(file[kRecordSize] | (file[kRecordSize + 1] << 8));
    std::string holder;
    for (size_t i = 0; i < kHolderWidth; ++i) {
        const auto c = static_cast<char>(file[kRecordSize + 2 + i]);
        holder += c >= ' ' && c < 0x7F ? c : '.';
    }
    return std::to_string(file.size()) + " bytes, record " + std::to_string(score) + " \"" + holder + "\"";
}

// The record file after the game: untouched, or record 2 written afresh with the final score.
std::string checkRecordFile(const GamePlan& plan, const Outcome& outcome, const std::vector<uint8_t>& before,
                            const std::vector<uint8_t>& after, const std::string& typedName) {
    const int16_t oldScore = plan.recordScore.value_or(0);
    const bool newRecord = static_cast<float>(oldScore) < outcome.points;
    std::vector<uint8_t> saved = before;
    saved.resize(std::max(saved.size(), 2 * kRecordSize), 0);
    const int16_t score = recordScoreOf(outcome.points);
    std::fill(saved.begin() + kRecordSize, saved.begin() + 2 * kRecordSize, 0);
    saved[kRecordSize] = static_cast<uint8_t>(score & 0xFF);
    saved[kRecordSize + 1] = static_cast<uint8_t>((score >> 8) & 0xFF);
    const bool holderKnown = plan.guided;
    if (holderKnown)
        for (size_t i = 0; i < kHolderWidth; ++i)
            saved[kRecordSize + 2 + i] = static_cast<uint8_t>(i < typedName.size() ? typedName[i] : ' ');
    else if (after.size() == saved.size())
        std::copy(after.begin() + kRecordSize + 2, after.begin() + kRecordSize + 2 + kHolderWidth,
                  saved.begin() + kRecordSize + 2);
    if (outcome.ended) {
        if (newRecord && after != saved)
            return "the new record is not in rec.dat as it should be: " + shown(after);
        if (outcome.recordScore != (newRecord ? score : oldScore))
            return "the game ended holding the record " + std::to_string(outcome.recordScore);
        if (!newRecord && after != before) return "rec.dat changed without a new record";
    } else if (after != before && !(newRecord && after == saved)) {
        return "rec.dat is neither as it was nor the new record";
    }
    return {};
}

}  // namespace

GamePlan planOf(uint64_t seed) {
    std::mt19937_64 random(seed);
    GamePlan plan;
    plan.seed = seed;
    plan.guided = random() % 4 != 0;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(random() % 24),
                  static_cast<int>(random() % 60), static_cast<int>(random() % 60));
    plan.clock = clock;
    plan.model = random() % 2 == 0 ? 0xFF : 0xFC;
    plan.keyBudget = 200 + static_cast<int>(random() % 2800);
    if (random() % 4 != 0) {
        plan.recordScore = static_cast<int16_t>(random() % 3000);
        plan.recordHolder = std::string("Old salt ") + static_cast<char>('A' + random() % 26);
    }
    return plan;
}

std::string describe(const GamePlan& plan) {
    char text[120];
    std::snprintf(
        text, sizeof text, "%s %s %02X %d keys, %s", plan.guided ? "guided" : "blind", plan.clock.c_str(),
        plan.model, plan.keyBudget,
        plan.recordScore ? ("record " + std::to_string(*plan.recordScore)).c_str() : "no record file");
    return text;
}

DataFiles readDataFiles(const fs::path& dir) {
    DataFiles files;
    for (const char* name : kDataFiles) files[name] = readFile(dir / name);
    return files;
}

Outcome playSoakGame(const GamePlan& plan, const DataFiles& data, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : data) writeFile(dir / name, bytes);
    std::vector<uint8_t> recordBefore;
    if (plan.recordScore) {
        recordBefore = recordFileBytes(*plan.recordScore, plan.recordHolder);
        writeFile(dir / kRecordFile, recordBefore);
    }

    Outcome outcome;
    SoakKeys keys(plan.seed ^ 0x5EED, plan.guided);
    Game* game = nullptr;
    int requests = 0;
    SoakHost* hostOfGame = nullptr;
    auto beforeKeys = [&]() {
        if (const std::string fault = outOfBounds(*game, plan.model); !fault.empty()) {
            outcome.failure = fault;
            throw HostStop{1};
        }
        ++requests;
        // Past twice its budget the game is stopped where it is, ended or not.
        if (requests > 2 * plan.keyBudget + 200) return;
        hostOfGame->appendScript(keys.next(game->m.display(), requests > plan.keyBudget));
    };
    SoakHost host(HeadlessHost::Options{dir, plan.clock, plan.model}, beforeKeys);
    hostOfGame = &host;
    Machine machine(host);
    Game g(machine);
    game = &g;
    try {
        runGame(g);
        outcome.ended = true;
    } catch (const HostStop&) {
    } catch (const PlatformError& error) {
        outcome.failure = "stopped with \"" + error.message + "\"";
    }
    outcome.points = g.s.points;
    for (int r = 1; r <= Display::kRows; ++r) outcome.screen += screenRowText(machine.display(), r) + "\n";
    outcome.moves = g.s.moveCount;
    outcome.recordScore = g.s.recordScore;
    if (!outcome.failure.empty()) return outcome;
    if (const std::string fault = outOfBounds(g, plan.model); !fault.empty()) {
        outcome.failure = fault;
        return outcome;
    }
    // A missing record file is made empty at the start.
    const std::vector<uint8_t> after = readFile(dir / kRecordFile);
    outcome.failure = checkRecordFile(plan, outcome, recordBefore, after, keys.recordName());
    if (!outcome.failure.empty()) return outcome;
    for (const auto& [name, bytes] : data)
        if (readFile(dir / name) != bytes) outcome.failure = name + " changed";
    return outcome;
}

}  // namespace bm::soak
