// Golden scenarios: each file of tests/scenarios is a game on the headless host with its clock,
// machine and keys, and the screen rows and state fields it must end with. A failing scenario
// prints the rows and fields that differ, expected against found, and the whole screen.
//
// The file, one item a line ('#' starts a comment line; blank lines are ignored):
//
//   clock: 10:20:14          the time of day (00:00:00 when left out)
//   model: FC                the machine's model byte (FF when left out)
//   start: chart             start on the chart as the introduction leaves it; "start: port" starts
//                            the port's services there instead (the title when left out)
//   set cellCode: 3          a state field given a value before a start on the chart or in port
//   keys: {Enter}0           the key script; several keys: lines follow one another
//   row 22:  Move: 0 ...     a screen row 1..25 as read back, after "row N: " (trailing spaces
//                            are not compared)
//   field men: 200           a state field, as the comparison of two states shows it
//                            (texts in double quotes)
//   ended: true              whether the game reached its end (not compared when left out)
//   error: File not found    the platform error that stopped the game (none when left out)
//   known: why               a gap still open: the scenario is run, and while it fails it is
//                            reported as skipped with this reason; once it passes it fails, so
//                            that the line is taken out
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/state_fields.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;

struct Scenario {
    std::string name;
    std::string clock = "00:00:00";
    uint8_t model = 0xFF;
    std::optional<Phase> first;  // a start other than the title
    std::vector<std::pair<std::string, std::string>> sets;
    std::string keys;
    std::map<int, std::string> rows;
    std::vector<std::pair<std::string, std::string>> fields;
    std::optional<bool> ended;
    std::string error;
    std::string known;
    std::vector<std::string> problems;  // lines the reader did not understand
};

const StateField* fieldNamed(std::string_view name) {
    const auto found = std::find_if(stateFields.begin(), stateFields.end(),
                                    [name](const StateField& f) { return f.name == name; });
    return found == stateFields.end() ? nullptr : &*found;
}

std::string trimmedLine(std::string text) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return trimmed(text);
}

Scenario readScenario(const fs::path& file) {
    Scenario s;
    s.name = file.stem().string();
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmedLine(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(':');
        const std::string key = line.substr(0, colon);
        // The value starts after ": "; a row keeps every further space.
        const std::string value =
            colon == std::string::npos ? "" : line.substr(std::min(line.size(), colon + 2));
        int row = 0;
        if (colon == std::string::npos) {
            s.problems.push_back("line " + std::to_string(number) + ": no colon");
        } else if (key == "clock") {
            s.clock = value;
        } else if (key == "model") {
            s.model = static_cast<uint8_t>(std::stoul(value, nullptr, 16));
        } else if (key == "start" && value == "chart") {
            s.first = Phase::ResumeSailing;
        } else if (key == "start" && value == "port") {
            s.first = Phase::PortServices;
        } else if (key.rfind("set ", 0) == 0 && fieldNamed(key.substr(4)) != nullptr) {
            s.sets.emplace_back(key.substr(4), value);
        } else if (key == "keys") {
            s.keys += value;
        } else if (std::sscanf(key.c_str(), "row %d", &row) == 1 && row >= 1 && row <= Display::kRows) {
            s.rows[row] = value;
        } else if (key.rfind("field ", 0) == 0 && fieldNamed(key.substr(6)) != nullptr) {
            s.fields.emplace_back(key.substr(6), value);
        } else if (key == "ended" && (value == "true" || value == "false")) {
            s.ended = value == "true";
        } else if (key == "error") {
            s.error = value;
        } else if (key == "known") {
            s.known = value;
        } else {
            s.problems.push_back("line " + std::to_string(number) + ": " + line);
        }
    }
    if (!s.sets.empty() && !s.first)
        s.problems.emplace_back("set: only with a start on the chart or in port");
    return s;
}

// Gives a whole-number or text field the value written after "set NAME: ".
void setField(GameState& state, const StateField& field, const std::string& value) {
    std::visit(
        [&](auto member) {
            auto& target = state.*member;
            using Value = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                target =
                    value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
            } else if constexpr (std::is_same_v<Value, float>) {
                target = std::stof(value);
            } else if constexpr (std::is_integral_v<Value>) {
                target = static_cast<Value>(std::stol(value));
            } else {
                ADD_FAILURE() << "set " << field.name << ": a table cannot be set";
            }
        },
        field.member);
}

// The differences between what the scenario expects and what the game ended with.
std::vector<std::string> differences(const Scenario& s, const ScriptedGame& g) {
    std::vector<std::string> found;
    for (const auto& [r, want] : s.rows) {
        const std::string got = trimmed(g.row(r));
        if (got != trimmed(want))
            found.push_back("row " + std::to_string(r) + "\n    expected: |" + trimmed(want) +
                            "|\n    found:    |" + got + "|");
    }
    for (const auto& [name, want] : s.fields) {
        const std::string got = fieldText(fieldValue(g.game.s, *fieldNamed(name)));
        if (got != want) {
            std::ostringstream line;
            line << "field " << name << ": expected " << want << ", found " << got;
            found.push_back(line.str());
        }
    }
    if (s.ended && *s.ended != g.ended)
        found.push_back(std::string("ended: expected ") + (*s.ended ? "true" : "false") + ", found " +
                        (g.ended ? "true" : "false"));
    if (g.error != s.error) found.push_back("error: expected \"" + s.error + "\", found \"" + g.error + "\"");
    return found;
}

std::vector<fs::path> scenarioFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(BRINEMARK_SOURCE_DIR) / "tests" / "scenarios"))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class GoldenScenario : public testing::TestWithParam<fs::path> {};

TEST_P(GoldenScenario, EndsWithItsRowsAndFields) {
    const Scenario s = readScenario(GetParam());
    for (const std::string& problem : s.problems) ADD_FAILURE() << GetParam().string() << ": " << problem;
    ASSERT_TRUE(s.problems.empty());
    ASSERT_FALSE(s.rows.empty() && s.fields.empty()) << "a scenario that expects nothing";

    ScriptedGame g(s.keys, s.clock, s.model);
    if (s.first) {
        g.prepareWithoutStartup();
        for (const auto& [name, value] : s.sets) setField(g.game.s, *fieldNamed(name), value);
        g.run(*s.first);
    } else {
        g.run();
    }
    const std::vector<std::string> found = differences(s, g);
    std::ostringstream report;
    for (const std::string& d : found) report << d << "\n";
    if (!found.empty()) {
        report << "the screen:\n";
        for (int r = 1; r <= Display::kRows; ++r)
            report << (r < 10 ? " " : "") << r << " |" << trimmed(g.row(r)) << "|\n";
    }
    if (!s.known.empty()) {
        if (found.empty())
            FAIL() << "the known gap \"" << s.known << "\" is closed: take out its known: line";
        GTEST_SKIP() << "known gap: " << s.known << "\n" << report.str();
    }
    EXPECT_TRUE(found.empty()) << GetParam().filename().string() << "\n" << report.str();
}

std::string scenarioName(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenScenario, testing::ValuesIn(scenarioFiles()), scenarioName);

}  // namespace
}  // namespace bm::test
