/*
 * Turns a directory of voyage logs into the rows that the window's list and the printed table
 * show. The logs are read from disk first, then put newest first and numbered, and a log that
 * reads and belongs to this edition is played through a headless game to learn its captain, rank,
 * points and last screen. That replay is the costly step, so a caller may pass a cache that holds
 * its result under the log's path. A log that cannot be read or is of another edition still gets
 * its row, with dashes for what only a replay could tell.
 */
#include "apps/voyage_catalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "game/game.h"
#include "game/game_state.h"
#include "host/headless/headless_host.h"
#include "platform/numbers.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"

namespace bm {

namespace {

std::string localTimeText(int64_t seconds) {
    if (seconds <= 0) return "-";
    const auto clock = static_cast<std::time_t>(seconds);
    std::tm when{};
    localtime_r(&clock, &when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &when);
    return text;
}

// Cuts to whole seconds and lets the hours grow without limit: 3723999 ms is 3723 s, so "1:02:03".
// A negative length means none is known and gives "-".
std::string lengthText(int64_t millis) {
    if (millis < 0) return "-";
    const int64_t seconds = millis / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// A log of version 1 says nothing of its start but its name: YYYYMMDD-HHMMSS.voyage.
std::string beganOf(const VoyageLogEntry& log) {
    if (log.voyage && !log.voyage->began.empty()) return log.voyage->began.substr(0, 16);
    const std::string& n = log.name;
    // The fixed offsets below hold only for a name of this shape; offset 9 steps over the hyphen
    // between day and hour. On a shorter name substr could throw.
    if (!gameNamedLog(n)) return "-";
    return n.substr(0, 4) + "-" + n.substr(4, 2) + "-" + n.substr(6, 2) + " " + n.substr(9, 2) + ":" +
           n.substr(11, 2);
}

// Any phase not listed counts as "retired", Startup included, so a new way for the game to end
// needs its own case here.
std::string endingOf(Phase last) {
    switch (last) {
        case Phase::ShipLost:
        case Phase::LostInHarbour:
            return "lost";
        case Phase::Overload:
            return "overloaded";
        case Phase::TimeUp:
            return "time ran out";
        case Phase::Victory:
            return "admiral";
        default:
            return "retired";
    }
}

}  // namespace

std::vector<VoyageLogEntry> voyageLogEntries(const std::filesystem::path& dir) {
    std::vector<VoyageLogEntry> entries;
    for (const std::filesystem::path& path : voyageFiles(dir)) {
        VoyageLogEntry entry;
        entry.name = path.filename().string();
        std::error_code error;
        // The error_code form does not throw, so a log whose time cannot be had still gets its
        // entry, with the modified time left at its default.
        const auto written = std::filesystem::last_write_time(path, error);
        if (!error)
            entry.modified = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::file_clock::to_sys(written).time_since_epoch())
                                 .count();
        auto read = readVoyageFile(path);
        if (auto* voyage = std::get_if<Voyage>(&read)) {
            entry.voyage = std::move(*voyage);
        } else {
            // The message without the path, which the entry's name stands for.
            const std::string& message = std::get<VoyageError>(read).message;
            // The limit of 4096 has to match the one used where the message was made, or the
            // prefix is not found and the message is kept whole, path included.
            const std::string prefix = quotedText(path.string(), 4096) + ": ";
            entry.problem = message.starts_with(prefix) ? message.substr(prefix.size()) : message;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

VoyageFacts voyageFacts(const Voyage& voyage, FileStore& data) {
    KeptApartFiles files(data);
    files.apart = true;
    // The replay gets the record stored in the log, not the present rec.dat, which later games may
    // have changed.
    files.kept["rec.dat"] = voyage.record;
    HeadlessHost::Options options;
    // A voyage left at the title has no time of day yet, so midnight stands in.
    options.clock = voyage.clock.empty() ? "00:00:00" : voyage.clock;
    options.model = voyage.model;
    options.keysFromScript = false;
    options.keepSoundEvents = false;
    HeadlessHost host(options, files);
    Machine machine(host);
    // The player's callback ends the replay by throwing HostStop out of runGame. The game and
    // machine are declared outside the try block, so their state can still be read afterwards.
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    machine.keyboard().setFeed(&player);
    host.setIdle([&player] { player.gameWaits(); });
    Game game(machine);
    // The phase the game came to its end by: the last before its closing tones and sequence.
    Phase last = Phase::Startup;
    try {
        // Were the two closing phases recorded too, a lost ship would end as ClosingSequence and
        // be reported as "retired".
        runGame(game, Phase::Startup, [&last](Phase phase, const Game&) {
            if (phase != Phase::SinkingTones && phase != Phase::ClosingSequence) last = phase;
        });
    } catch (const HostStop&) {
    } catch (const PlatformError&) {
    }
    // The player is destroyed before the machine, so the keyboard must let go of its pointer
    // first.
    machine.keyboard().setFeed(nullptr);
    VoyageFacts facts;
    facts.played = true;
    facts.captain = game.s.playerName;
    // The rank as the game names it: "Well seaman Tom".
    const int rank = toInteger(static_cast<float>(game.s.rankLevel) * 0.5f);
    // Two levels make one rank: level 6 gives index 3. The clamp comes before the cast, so a
    // negative level cannot become a huge index, and level 12 stays at index 5.
    facts.rank = rankName[static_cast<size_t>(std::clamp(rank, 0, 5))];
    facts.points = static_cast<int>(game.s.points);
    if (voyage.end == VoyageEnd::Over) facts.ending = endingOf(last);
    facts.screen.assign(machine.display().memory().begin(), machine.display().memory().end());
    facts.background = machine.display().background();
    facts.palette = machine.display().palette();
    return facts;
}

std::vector<VoyageRow> voyageCatalogue(const std::filesystem::path& dir, FileStore& data,
                                       const std::string& edition, VoyageFactsCache* cache) {
    const std::vector<VoyageLogEntry> logs = voyageLogEntries(dir);
    const std::vector<size_t> order = newestFirst(logs);
    // The inverse of order, from a log's index to its number: order {2, 0, 1} gives {2, 3, 1}. It
    // is filled before the rows because a row may name the number of a log that comes elsewhere in
    // the list.
    std::vector<size_t> numberOf(logs.size());
    for (size_t n = 0; n < order.size(); ++n) numberOf[order[n]] = n + 1;
    std::vector<VoyageRow> rows;
    for (const size_t i : order) {
        const VoyageLogEntry& log = logs[i];
        VoyageRow row;
        row.number = numberOf[i];
        row.path = dir / log.name;
        row.standing = standingOf(logs, i);
        row.began = beganOf(log);
        row.lastPlayed = localTimeText(log.modified);
        row.voyage = log.voyage;
        row.length = log.voyage ? lengthText(voyageLength(*log.voyage)) : "-";
        if (log.voyage) {
            const Voyage& v = *log.voyage;
            // Never empty for a log that reads, so it cannot match the empty mark of a new cache
            // entry.
            row.unchanged = std::to_string(log.modified) + " " + std::to_string(v.keys.size()) + " " +
                            std::to_string(static_cast<int>(v.end)) + " " + std::to_string(v.endStep);
        }
        if (log.voyage && log.voyage->edition == edition) {
            if (cache == nullptr) {
                row.facts = voyageFacts(*log.voyage, data);
            } else {
                auto& [made, facts] = (*cache)[row.path.string()];
                if (made != row.unchanged) {
                    facts = voyageFacts(*log.voyage, data);
                    // Set only after the replay has returned; if that throws, the old mark stays
                    // and the next call plays the log again.
                    made = row.unchanged;
                }
                row.facts = facts;
            }
        }
        switch (row.standing) {
            case VoyageStanding::Unreadable:
                row.standingText = "unreadable: " + log.problem;
                break;
            case VoyageStanding::AtTitle:
                row.standingText = "closed at the title";
                break;
            case VoyageStanding::Unfinished:
                row.standingText = "unfinished";
                break;
            case VoyageStanding::Continued:
                // Relies on standingOf answering Continued only where continuationOf finds a log.
                row.standingText = "continued in " + std::to_string(numberOf[*continuationOf(logs, i)]);
                break;
            case VoyageStanding::Finished:
                row.standingText = "finished";
                // With both parts this reads "finished: lost, 812 points"; without a replay it
                // stays "finished".
                if (!row.facts.ending.empty()) row.standingText += ": " + row.facts.ending;
                if (row.facts.played) row.standingText += ", " + std::to_string(row.facts.points) + " points";
                break;
        }
        if (log.voyage && log.voyage->edition != edition)
            row.standingText += " (another edition of the game)";
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string voyageTable(const std::vector<VoyageRow>& rows) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%3s  %-16s  %-16s  %-20s  %-18s  %8s  %s\n", "#", "began",
                  "last played", "captain", "rank", "played", "standing");
    text += line;
    for (const VoyageRow& row : rows) {
        const std::string captain = row.facts.captain.empty() ? "-" : quotedText(row.facts.captain, 20);
        const std::string rank = row.facts.rank.empty() ? "-" : row.facts.rank;
        // The widths must match those of the heading above. They are minimums, so a longer text
        // pushes the rest of its row to the right; the standing, the longest, comes last.
        std::snprintf(line, sizeof line, "%3zu  %-16s  %-16s  %-20s  %-18s  %8s  %s\n", row.number,
                      row.began.c_str(), row.lastPlayed.c_str(), captain.c_str(), rank.c_str(),
                      row.length.c_str(), row.standingText.c_str());
        text += line;
    }
    return text;
}

}  // namespace bm
