/*
 * Checks how the player's directory and the game's data directory are chosen, and how file reads
 * and writes are split between them. The path tests pass in a made-up environment instead of the
 * process's own, so HOME and the XDG variables of the machine don't matter to them. The tests that
 * need real files share a fixture that builds a small tree under the temporary directory and
 * removes it afterwards. Within those tests order matters, since each write changes what the later
 * lookups find.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "host/disk/disk_files.h"
#include "host/window/folders.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// The returned reader owns the map, so it can outlive the argument. An absent name gives nullopt
// but a name set to "" gives an empty string, which lets the tests tell unset from empty.
EnvironmentReader environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Files, PlayersDirectoryFollowsXdgDataHomeOnlyWhenItIsAnAbsolutePath) {
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        fs::path expected;
    } cases[] = {
        {"unset", {{"HOME", "/home/ida"}}, "/home/ida/.local/share/brinemark"},
        {"empty", {{"HOME", "/home/ida"}, {"XDG_DATA_HOME", ""}}, "/home/ida/.local/share/brinemark"},
        {"relative", {{"HOME", "/home/ida"}, {"XDG_DATA_HOME", "data"}}, "/home/ida/.local/share/brinemark"},
        {"absolute", {{"HOME", "/home/ida"}, {"XDG_DATA_HOME", "/srv/ida"}}, "/srv/ida/brinemark"},
    };
    for (const auto& c : cases) EXPECT_EQ(playerDirectory(environment(c.env)), c.expected) << c.what;
}

TEST(Files, PathsBelowTheHomeDirectoryAreShownFromTilde) {
    // HOME ends in a slash here, yet the shortened path must still come out with a single slash
    // after the tilde.
    const auto env = environment({{"HOME", "/home/ida/"}});
    const struct {
        fs::path path;
        std::string expected;
    } cases[] = {
        {"/home/ida/.local/share/brinemark/shot.png", "~/.local/share/brinemark/shot.png"},
        {"/home/idabel/shot.png", "/home/idabel/shot.png"},  // another home beginning alike
        {"/srv/shots/shot.png", "/srv/shots/shot.png"},
        {"/home/ida", "/home/ida"},
    };
    for (const auto& c : cases) EXPECT_EQ(homeAbbreviated(c.path, env), c.expected) << c.path;
    // With HOME at the root every absolute path lies below it, so nothing is shortened.
    EXPECT_EQ(homeAbbreviated("/x/shot.png", environment({{"HOME", "/"}})), "/x/shot.png");
}

TEST(Files, DataIsLookedForInOrder) {
    // The second place expected comes from the program's own directory: /opt/bm/bin leads to its
    // sibling /opt/bm/share/brinemark.
    const DataSearch search{std::nullopt, "/opt/bm/bin", "/usr/local/share/brinemark"};
    const std::vector<fs::path> expected = {"/opt/bm/bin", "/opt/bm/share/brinemark",
                                            "/usr/local/share/brinemark", "/a/brinemark", "/b/brinemark"};
    // A relative entry of XDG_DATA_DIRS is ignored.
    EXPECT_EQ(dataDirectoryCandidates(search, environment({{"XDG_DATA_DIRS", "/a:rel:/b/"}})), expected);

    const auto defaults = dataDirectoryCandidates(search, environment({}));
    EXPECT_EQ(defaults.at(3), fs::path("/usr/local/share/brinemark"));
    EXPECT_EQ(defaults.at(4), fs::path("/usr/share/brinemark"));

    // The command line comes before the environment, which comes before everything else.
    const auto named = dataDirectoryCandidates(search, environment({{"BRINEMARK_DATA_DIR", "/env"}}));
    EXPECT_EQ(named.front(), fs::path("/env"));
    const DataSearch withOption{fs::path("/cli"), "/opt/bm/bin", ""};
    const auto chosen = dataDirectoryCandidates(withOption, environment({{"BRINEMARK_DATA_DIR", "/env"}}));
    EXPECT_EQ(chosen.front(), fs::path("/cli"));
    // The option replaces the environment's directory: /env does not follow as second choice.
    EXPECT_EQ(chosen.at(1), fs::path("/opt/bm/bin"));
}

class FilesOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("bm-files-" + std::to_string(::getpid()));
        // A process id can be used again, so a tree left by an earlier run is cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share" / "brinemark");
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line runs. The parent directory must already exist.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    fs::path root;
};

TEST_F(FilesOnDisk, TheFirstPlaceHoldingTheDataIsTakenAndTheNamedOneAsItIs) {
    const DataSearch search{std::nullopt, root / "bin", root / "nowhere"};
    // Both bin and share/brinemark exist but lack figures.dat, so a directory alone is not enough.
    // Setting XDG_DATA_DIRS keeps the default system directories, where a copy might be installed,
    // out of the search.
    EXPECT_EQ(findDataDirectory(search, environment({{"XDG_DATA_DIRS", root.string()}})), std::nullopt);

    write(root / "share" / "brinemark" / "figures.dat", "1");
    EXPECT_EQ(findDataDirectory(search, environment({})), root / "share" / "brinemark");
    write(root / "bin" / "figures.dat", "1");
    EXPECT_EQ(findDataDirectory(search, environment({})), root / "bin");

    // Named by the player: taken even without the data, so that its lack is reported for it.
    EXPECT_EQ(findDataDirectory(DataSearch{root / "elsewhere", root / "bin", ""}, environment({})),
              root / "elsewhere");
    EXPECT_EQ(findDataDirectory(search, environment({{"BRINEMARK_DATA_DIR", (root / "env").string()}})),
              root / "env");
}

TEST_F(FilesOnDisk, ReadsLookInThePlayersDirectoryFirstAndWritesGoOnlyThere) {
    const fs::path player = root / "home" / "brinemark";
    const fs::path data = root / "share" / "brinemark";
    write(data / "rec.dat", "shipped");
    write(data / "h.dat", "help");
    DiskFiles files(player, {data});

    EXPECT_EQ(files.status("rec.dat").place, (data / "rec.dat").string());
    EXPECT_EQ(files.status("temp.pic").kind, FileKind::Missing);
    // For a missing file the place lists the directories searched, the player's first.
    EXPECT_EQ(files.status("temp.pic").place, player.string() + ", " + data.string());
    EXPECT_FALSE(fs::exists(player));

    const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    // Offset 7 is the length of "shipped", so the four bytes land right after the copied text and
    // make 11 in all.
    files.writeAt("rec.dat", 7, mine);  // made at the first write, from the shipped file
    EXPECT_TRUE(fs::is_directory(player));
    EXPECT_EQ(files.status("rec.dat").place, (player / "rec.dat").string());
    // Asking for 100 bytes returns just the 11 there are.
    const std::vector<uint8_t> read = files.read("rec.dat", 0, 100);
    EXPECT_EQ(std::string(read.begin(), read.end()), "shippedmine");
    EXPECT_EQ(files.read("h.dat", 0, 100).size(), 4u);
    std::ifstream shipped(data / "rec.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}), "shipped");

    // Without a data directory only the player's own remains: rec.dat is found there because of
    // the write above, while h.dat was never copied.
    const DiskFiles noData(player);
    EXPECT_EQ(noData.status("h.dat").kind, FileKind::Missing);
    EXPECT_EQ(noData.status("rec.dat").kind, FileKind::Regular);
}

}  // namespace
}  // namespace bm
