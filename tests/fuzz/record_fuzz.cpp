// A record file of any bytes: read at the title as the record score and holder, then a better
// score saved at the end of the game. The read takes record 2 as it stands (past the file's end as
// zero bytes); the save writes record 2 afresh (the score, the holder, zero bytes after them) and
// keeps every other byte of the file. Neither ever stops with an error.
#include <algorithm>
#include <string>

#include "fuzz_game.h"
#include "game/startup.h"
#include "platform/files.h"
#include "play/play_loop.h"

namespace {

constexpr size_t kRecordSize = bm::RandomFile::kRecordSize;
constexpr size_t kRecordStart = kRecordSize;  // record 2
constexpr size_t kHolderWidth = 25;
constexpr const char* kName = "Captain of the fuzzed seas";  // 26 characters: cut to the field

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    std::vector<uint8_t> expected(data, data + size);
    if (expected.size() < kRecordStart + kRecordSize) expected.resize(kRecordStart + kRecordSize, 0);

    // The keys of the closing sequence: past its first page, the name, past the final score.
    fuzz::FuzzGame g(std::string("x") + kName + "{Enter}x");
    g.put("rec.dat", data, size);
    try {
        readRecord(g.game);
        const GameState& s = g.game.s;
        const auto score = static_cast<int16_t>(expected[kRecordStart] | (expected[kRecordStart + 1] << 8));
        fuzz::require(s.recordScore == score, "the record score is not record 2's first two bytes");
        const std::string holder(expected.begin() + kRecordStart + 2,
                                 expected.begin() + kRecordStart + 2 + kHolderWidth);
        fuzz::require(s.recordHolder == holder, "the record holder is not record 2's next 25 bytes");

        g.game.s.points = static_cast<float>(s.recordScore) + 1.5f;
        runGame(g.game, Phase::ClosingSequence);
    } catch (const PlatformError& error) {
        fuzz::require(false, error.message.c_str());
    } catch (const HostStop&) {
        fuzz::require(false, "the closing sequence asked for more keys than its two pages and the name");
    }

    const int16_t saved = g.game.s.recordScore;
    expected[kRecordStart] = static_cast<uint8_t>(saved & 0xFF);
    expected[kRecordStart + 1] = static_cast<uint8_t>((saved >> 8) & 0xFF);
    const std::string name = std::string(kName).substr(0, kHolderWidth);
    std::copy(name.begin(), name.end(), expected.begin() + kRecordStart + 2);
    std::fill(expected.begin() + kRecordStart + 2 + kHolderWidth,
              expected.begin() + kRecordStart + kRecordSize, 0);
    fuzz::require(g.fileBytes("rec.dat") == expected,
                  "the saved record file is not the old one with record 2");
    return 0;
}
