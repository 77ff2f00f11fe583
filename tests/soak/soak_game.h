// One soak game: from its seed, the clock, the machine model, guided or blind keys, how many keys
// it gets and the record file it starts with; played on the headless host in a directory of its
// own, its state checked against the captain's bounds at every key, and at the end the record
// file against the final score and the data files against what they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bm::soak {

struct GamePlan {
    uint64_t seed = 0;
    bool guided = true;
    std::string clock;
    uint8_t model = 0xFF;
    int keyBudget = 0;                   // the keys the game gets before they steer it to its end
    std::optional<int16_t> recordScore;  // the record file's score; none: no record file
    std::string recordHolder;
};

GamePlan planOf(uint64_t seed);
// The plan as words: "guided 13:05:42 FC 1200 keys, record 512".
std::string describe(const GamePlan& plan);

struct Outcome {
    bool ended = false;   // the game reached its end
    std::string failure;  // what went wrong, empty when nothing did
    float points = 0;
    int moves = 0;
    int recordScore = 0;  // the record as the game holds it at the end
    std::string screen;   // the text rows where the game ended or stopped
};

// The data files by name, as the build made them.
using DataFiles = std::map<std::string, std::vector<uint8_t>>;
DataFiles readDataFiles(const std::filesystem::path& dir);

Outcome playSoakGame(const GamePlan& plan, const DataFiles& data, const std::filesystem::path& dir);

}  // namespace bm::soak
