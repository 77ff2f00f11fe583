// The runner program itself: its outputs at the stop and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/state_fields.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

// Runs the built headless program as a child process through the shell and checks what a caller
// can observe: exit status, standard output, error text and the files it leaves. Each test makes
// its own game directory, passes option text to the run helper, compares the captured result and
// removes the directory at the end. The statuses expected are 0 for a finished run or a used-up
// script, 1 for an error during play and 2 for refused options.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// The arguments go to the shell as they stand, so callers put single quotes around key scripts and
// paths. The directory must already exist, because the shell opens the error file in it before the
// program starts.
RunResult runRunner(const std::string& arguments, const std::filesystem::path& dir) {
    const std::filesystem::path errFile = dir / "stderr.txt";
    // popen gives back one stream only, so standard error goes to a file and the two texts stay
    // apart.
    const std::string command = std::string(BRINEMARK_BUILD_DIR) + "/brinemark-headless --dir '" +
                                dir.string() + "' " + arguments + " 2>'" + errFile.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads until the pipe closes, before pclose, so a long output cannot block the child on a
    // full pipe. Appending by count keeps zero bytes.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    std::ifstream in(errFile);
    // A status of -1 means the shell did not exit normally; 127 is what a shell returns when it
    // cannot find the program.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out,
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// A file that cannot be opened gives an empty vector, so callers comparing contents see a mismatch
// rather than an exception.
std::vector<uint8_t> bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Runner, AWholeGameEndsWithItsOutputs) {
    const auto dir = makeGameDirectory();
    // Seconds 14: the first two moves meet no one.
    const RunResult r =
        runRunner("--clock 10:20:14 --keys '" + toFirstChart("Tom", '1') +
                      "66{Esc}{Enter}{Enter}' --screen --state --png " + (dir / "end.png").string() +
                      " --sound-log " + (dir / "sound.txt").string(),
                  dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Press any key to finish."), std::string::npos);
    // Fields without a value, such as rngState, are checked for presence only. The comma after 29
    // keeps a longer number such as 290 from matching.
    for (const char* field :
         {"\"ended\": true", "\"moveCount\": 2", "\"playerName\": \"Tom\"", "\"soundOn\": -1",
          "\"grain\": 29,", "\"shipX\": 120", "\"rngState\": ", "\"recordHolder\": "})
        EXPECT_NE(r.out.find(field), std::string::npos) << field;
    // A PNG of 320 x 200.
    const std::vector<uint8_t> png = bytesOf(dir / "end.png");
    // Stops the test here if the file is missing or cut short, since the checks below index up to
    // byte 23.
    ASSERT_GT(png.size(), 24u);
    // Byte 0 of a PNG signature is not a letter; the name is in bytes 1 to 3.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // PNG sizes are big-endian, four bytes each, with the width at 16 and the height at 20. The
    // low two bytes are enough: 1 and 64 give 256 + 64 = 320.
    EXPECT_EQ((png[18] << 8) | png[19], 320);
    EXPECT_EQ((png[22] << 8) | png[23], 200);
    // The title music and the closing tunes, one event a line.
    std::ifstream log(dir / "sound.txt");
    std::string first;
    std::getline(log, first);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // missing log leaves the line empty and fails.
    EXPECT_EQ(first.rfind("note ", 0), 0u) << first;
    std::filesystem::remove_all(dir);
}

TEST(Runner, AReplayKeepsItsRecordInMemoryAndNeverWritesItsDirectory) {
    const auto dir = makeGameDirectory();
    const std::filesystem::path played = dir / "played";
    std::filesystem::create_directories(played);
    for (const char* name : kDataFiles) std::filesystem::copy_file(dir / name, played / name);
    // A whole game played in its own directory from a record held by Anne, its log kept.
    std::string anne(128, '\0');  // the record is the second of 128 bytes
    anne += std::string("\x01\x00", 2) + "Anne" + std::string(21, ' ');
    std::ofstream(played / "rec.dat", std::ios::binary) << anne;
    const std::string log = (dir / "game.voyage").string();
    const RunResult game = runRunner("--clock 10:20:14 --keys '" + toFirstChart("Tom", '1') +
                                         "66{Esc}{Enter}{Enter}' --state --write-voyage '" + log + "'",
                                     played);
    ASSERT_EQ(game.status, 0) << game.err;
    ASSERT_NE(game.out.find("Anne"), std::string::npos) << game.out;
    const std::vector<uint8_t> record = bytesOf(played / "rec.dat");
    // The replay plays from Anne's record, and the player's own in its --dir stays as it is.
    const std::vector<uint8_t> players = {'m', 'i', 'n', 'e'};
    std::ofstream(dir / "rec.dat", std::ios::binary).write("mine", 4);
    const std::string out = (dir / "replayed-rec.dat").string();
    // The chart of its route beside, from a replay of its own that changes nothing of this one.
    const std::string route = (dir / "route.png").string();
    const RunResult replay =
        runRunner("--voyage '" + log + "' --state --record-out '" + out + "' --route '" + route + "'", dir);
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.err, "");
    EXPECT_EQ(replay.out, game.out);
    EXPECT_EQ(bytesOf(out), record);
    const std::vector<uint8_t> png = bytesOf(route);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ((png[18] << 8) | png[19], 320);
    EXPECT_EQ((png[22] << 8) | png[23], 200);
    EXPECT_EQ(bytesOf(dir / "rec.dat"), players);
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.pic"));
    std::filesystem::remove_all(dir);
}

TEST(Runner, StopsWhenTheScriptIsUsedUp) {
    const auto dir = makeGameDirectory();
    // The same script on the command line and in a file whose last line ends as an editor leaves it.
    std::ofstream(dir / "keys.txt") << "{Enter}\n";
    for (const std::string& keys :
         {std::string("--keys '{Enter}'"), "--keys-file '" + (dir / "keys.txt").string() + "'"}) {
        const RunResult r = runRunner(keys + " --state", dir);
        EXPECT_EQ(r.status, 0) << keys;
        EXPECT_NE(r.out.find("\"ended\": false"), std::string::npos) << keys;
        EXPECT_NE(r.out.find("\"rngState\": 5"), std::string::npos) << keys;      // seconds 00
        EXPECT_NE(r.out.find("\"rankLevel\": 0,"), std::string::npos) << keys;    // still in the sound menu
        EXPECT_NE(r.out.find("\"speedFactor\": 0,"), std::string::npos) << keys;  // no machine check yet
    }
    std::filesystem::remove_all(dir);
}

// --state prints every field of the state's table, in its order, then the end and the generator.
TEST(Runner, TheStateHoldsEveryFieldOfTheTable) {
    const auto dir = makeGameDirectory();
    const RunResult r = runRunner("--keys '" + toFirstChart("Tom") + "' --state", dir);
    std::vector<std::string> keys;
    // Matches only names at the start of a line indented by two spaces. Skipping the four matched
    // characters lands on the name's first letter, and the name runs to the next quote.
    for (size_t at = 0; (at = r.out.find("\n  \"", at)) != std::string::npos;) {
        at += 4;
        keys.push_back(r.out.substr(at, r.out.find('"', at) - at));
    }
    std::vector<std::string> expected;
    expected.reserve(stateFields.size() + 2);
    for (const StateField& field : stateFields) expected.emplace_back(field.name);
    expected.insert(expected.end(), {"ended", "rngState"});
    // Comparing whole vectors catches a missing, extra or misplaced field alike.
    EXPECT_EQ(keys, expected);
    for (const char* field : {"\"splashShown\": 0,", "\"markerX\": 0,", "\"boardingSceneDrawn\": 0,",
                              "\"speedFactor\": 1,", "\"portPrice\": [0,0,0,0,0,0],"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field;
    std::filesystem::remove_all(dir);
}

TEST(Runner, APlatformErrorExitsWithOneAfterTheOutputs) {
    const auto dir = makeGameDirectory(false);
    const RunResult r = runRunner("--keys '{Enter}0' --screen", dir);
    EXPECT_EQ(r.status, 1);
    // The old machine's words, then which file and where it was looked for.
    EXPECT_EQ(r.err, "File not found\nbrinemark-headless: engel.pic: not found in " + dir.string() + "\n");
    // The screen is still printed to standard output although the run failed.
    EXPECT_NE(r.out.find("New setting:0"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(Runner, BadOptionsAreRefused) {
    const auto dir = makeGameDirectory(false);
    const std::string missing = (dir / "missing").string();
    for (const std::string& arguments :
         {std::string("--bogus"), std::string("--clock 25:00:00"), std::string("--model XYZ"),
          std::string("--keys '{Nonsense}'"), std::string("--dir"), "--dir '" + missing + "'",
          "--keys-file '" + dir.string() + "'", "--keys 6 --route '" + missing + "'", std::string("--route")})
        EXPECT_EQ(runRunner(arguments, dir).status, 2) << arguments;
    // A missing --dir is refused, not made; a --route without a voyage to chart writes nothing.
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(dir);
}

TEST(Runner, TheKeysComeFromOneScriptOnly) {
    const auto dir = makeGameDirectory(false);
    std::ofstream(dir / "keys.txt") << "{Enter}";
    const std::string keysFile = "--keys-file '" + (dir / "keys.txt").string() + "'";
    const std::string voyage = "--voyage '" + (dir / "keys.txt").string() + "'";
    // The message names the option that came later first, so swapping the two options swaps the
    // names.
    const struct {
        std::string arguments;
        const char* said;
    } cases[] = {
        {"--keys x --keys y", "--keys is given twice"},
        {"--keys x " + keysFile, "--keys-file and --keys are alternatives"},
        {keysFile + " --keys x", "--keys and --keys-file are alternatives"},
        {voyage + " --keys x", "--keys and --voyage are alternatives"},
        {"--keys x " + voyage, "--voyage and --keys are alternatives"},
    };
    for (const auto& c : cases) {
        const RunResult r = runRunner(c.arguments, dir);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.arguments << ": " << r.err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bm::test
