// The voyages of the player's voyages directory as a player sees them: newest first, with when
// each began and was last played, its captain, the rank reached, how it stands and how long it
// was played, found by playing each log again headless. The window's list and `brinemark
// --voyages` show the same.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "voyage/voyage_log.h"

namespace bm {

// What the game made of a voyage, played again to its end.
struct VoyageFacts {
    bool played = false;  // the log was played (it reads, and on this edition)
    std::string captain;
    std::string rank;
    int points = 0;
    std::string ending;           // for a finished voyage: how it ended
    std::vector<uint8_t> screen;  // the last screen's memory
    int background = 0;
    int palette = 1;
};

// What playing each log gave, by its path, kept while the log stays as it was.
using VoyageFactsCache = std::map<std::string, std::pair<std::string, VoyageFacts>>;

struct VoyageRow {
    size_t number = 0;  // 1 for the newest
    std::filesystem::path path;
    VoyageStanding standing = VoyageStanding::Unreadable;
    std::string began;
    std::string lastPlayed;
    std::string length;        // "1:02:03", or "-" where the log keeps no times
    std::string standingText;  // "unfinished", "continued in 3", "finished: victory, 812 points"
    VoyageFacts facts;
    std::optional<Voyage> voyage;
    // Says whether the log is as it was: when it was written and how far it goes.
    std::string unchanged;
};

// The logs of a directory, each read within the limits, with when it was last written.
std::vector<VoyageLogEntry> voyageLogEntries(const std::filesystem::path& dir);

// The voyage played again headless on the game's data files (nothing is written).
VoyageFacts voyageFacts(const Voyage& voyage, FileStore& data);

// The rows of the directory, newest first; `edition` is this game's, `data` its files. With a
// cache, a log that has not changed since is not played again.
std::vector<VoyageRow> voyageCatalogue(const std::filesystem::path& dir, FileStore& data,
                                       const std::string& edition, VoyageFactsCache* cache = nullptr);

// The table `brinemark --voyages` prints.
std::string voyageTable(const std::vector<VoyageRow>& rows);

}  // namespace bm
