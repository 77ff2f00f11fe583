// A voyage log of any bytes: read, or refused with a message, never a fault; one that reads is
// written back line for line to a log that reads the same, and plays on the headless host (with
// the game's data files, when the build has made them) in a number of steps within the bound its
// keys allow: the log's step bound alone keeps any log's replay short.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "fuzz_game.h"
#include "game/data_files.h"
#include "play/play_loop.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;

// The data files as the build made them, read once.
const std::vector<std::pair<std::string, std::vector<uint8_t>>>& dataFiles() {
    static const auto files = [] {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
#ifdef BRINEMARK_BUILD_DIR
        for (const char* name : kDataFiles) {
            std::ifstream in(std::filesystem::path(BRINEMARK_BUILD_DIR) / name, std::ios::binary);
            if (in) found.emplace_back(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        }
#endif
        return found;
    }();
    return files;
}

std::string written(const Voyage& v) {
    std::string text = voyageHeader(v);
    for (const VoyageKey& key : v.keys) text += voyageKeyLine(key);
    if (v.end != VoyageEnd::Open) text += voyageEndLine(v.end, v.endStep, v.endMillis);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parseVoyage(text);
    if (const auto* error = std::get_if<VoyageError>(&parsed)) {
        fuzz::require(!error->message.empty() && error->message.size() < 400,
                      "a refusal's message is not short");
        for (const char c : error->message)
            fuzz::require(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
                          "a refusal's message holds a byte that is no printable character");
        return 0;
    }
    const Voyage voyage = std::get<Voyage>(parsed);
    auto again = parseVoyage(written(voyage));
    fuzz::require(std::holds_alternative<Voyage>(again), "a log that read does not read when written back");
    fuzz::require(written(std::get<Voyage>(again)) == written(voyage), "a log written back reads otherwise");

    MemoryFileStore files;
    for (const auto& [name, bytes] : dataFiles()) files.put(name, bytes);
    if (voyage.record) files.put("rec.dat", *voyage.record);
    HeadlessHost::Options options;
    options.clock = voyage.clock.empty() ? "00:00:00" : voyage.clock;
    options.model = voyage.model;
    options.keysFromScript = false;
    options.keepSoundEvents = false;
    HeadlessHost host(options, files);
    Machine machine(host);
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    machine.keyboard().setFeed(&player);
    host.setIdle([&player] { player.gameWaits(); });
    Game game(machine);
    try {
        runGame(game);
    } catch (const HostStop&) {
    } catch (const PlatformError&) {
    }
    machine.keyboard().setFeed(nullptr);
    // Up to each key, then at most as many again for the game to come to its next wait.
    fuzz::require(machine.keyboard().steps() <= (voyage.keys.size() + 2) * kVoyageStepsBetweenKeys,
                  "the replay made more steps than the log's keys allow");
    return 0;
}
