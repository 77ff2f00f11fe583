/*
 * Compares the names listed in the document with the markers found in the source tree and turns
 * each mismatch into a Finding. check() reads the items first, since a marker can be judged only
 * against the full list, then walks the code folders and the test folder separately, because an
 * item needs a marker in both. The comparison runs both ways: from item to markers, then from
 * marker to items. Nothing is kept between calls.
 */
#include "layering/deviations.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <string_view>

namespace bm::deviations {

namespace fs = std::filesystem;

namespace {

// The trailing space is part of the marker. This source lies under tests/ and is scanned too: here
// a quote follows the space, so the name is empty and the line counts as no marker.
constexpr std::string_view kMarker = "deviation: ";
constexpr std::string_view kFaithful = "docs/FAITHFUL.md";
constexpr std::string_view kSectionName = "Deliberate deviations";
constexpr std::string_view kNameRule = ": a name is lower-case words joined by single hyphens";
// The message in check() spells these folders out again, so a folder added here has to be added
// there.
constexpr std::array<std::string_view, 9> kCodeFolders = {"platform", "game",   "ports", "combat", "events",
                                                          "play",     "voyage", "host",  "apps"};
constexpr std::string_view kTestFolder = "tests";
constexpr std::array<std::string_view, 7> kExtensions = {".cpp", ".h", ".txt", ".js", ".mjs", ".html", ".sh"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool wordCharacter(char c) {
    return nameCharacter(c) || (c >= 'A' && c <= 'Z') || c == '_';
}

// Lower-case words of letters and digits joined by single hyphens.
bool wellFormed(std::string_view name) {
    // Needs a name that is not empty, as front() and back() require; markersOf() drops empty ones.
    return name.front() != '-' && name.back() != '-' && name.find("--") == std::string_view::npos;
}

// The names of a line's markers: "deviation: ", not the end of a longer word, then a name.
std::vector<std::string> markersOf(const std::string& line) {
    std::vector<std::string> markers;
    for (size_t at = line.find(kMarker); at != std::string::npos; at = line.find(kMarker, at + 1)) {
        // Skips a match inside a longer word, such as the one at index 2 of "nodeviation: ".
        if (at > 0 && wordCharacter(line[at - 1])) continue;
        size_t end = at + kMarker.size();
        while (end < line.size() && nameCharacter(line[end])) ++end;
        // The name ends at the first character outside a-z, 0-9 and '-': Made-up gives an empty
        // name and is dropped, while wide-Money gives "wide-", which wellFormed() later refuses.
        if (end > at + kMarker.size())
            markers.push_back(line.substr(at + kMarker.size(), end - at - kMarker.size()));
    }
    return markers;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Binary mode leaves the '\r' of a CRLF ending in place; with it the section's heading
        // would not compare equal to kSectionName.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct Place {
    std::string file;
    int line = 0;
    std::string name;
};

// Every marker in the text files under a folder of the root, in the order of their paths.
std::vector<Place> markersUnder(const fs::path& root, std::string_view folder) {
    std::vector<std::string> files;
    std::error_code error;
    const fs::path top = root / folder;
    // A folder that is not there has no markers and is no finding in itself.
    if (!fs::is_directory(top, error)) return {};
    for (auto it =
             fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string leaf = it->path().filename().string();
        if (it->is_directory(error)) {
            // The web test's installed packages and the hidden folders are not the project's.
            if (leaf == "node_modules" || startsWith(leaf, ".")) it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (it->is_regular_file(error) &&
            std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end())
            files.push_back(fs::relative(it->path(), root, error).generic_string());
    }
    // Directory iteration has no fixed order; sorting keeps the findings the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Place> places;
    for (const std::string& file : files) {
        const std::vector<std::string> lines = linesOf(root / file);
        for (size_t i = 0; i < lines.size(); ++i)
            for (const std::string& name : markersOf(lines[i]))
                places.push_back({file, static_cast<int>(i) + 1, name});
    }
    return places;
}

std::string markerText(const std::string& name) {
    return std::string(kMarker) + name;
}

// The items of FAITHFUL.md's section, by name, with the line each starts on; the findings of the
// file itself go to `findings`. Markers elsewhere in the file may name an item; they are
// returned in `mentions` to be checked once all items are known.
std::map<std::string, int> readItems(const fs::path& root, std::vector<Finding>& findings,
                                     std::vector<Place>& mentions) {
    std::map<std::string, int> items;
    const std::string file(kFaithful);
    std::error_code error;
    if (!fs::is_regular_file(root / file, error)) {
        findings.push_back({file, 0, "missing: it lists the deliberate deviations"});
        return items;
    }
    const std::vector<std::string> lines = linesOf(root / file);
    bool inSection = false;
    bool sectionFound = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (startsWith(line, "## ")) {
            // The count drops trailing spaces: in "## Deliberate deviations" the last other
            // character is at 23, and 23 - 2 = 21 is the title's length. Another "## " heading
            // ends the section, while a "### " one fails the test above and leaves it open.
            inSection = line.substr(3, line.find_last_not_of(' ') - 2) == kSectionName;
            sectionFound = sectionFound || inSection;
            continue;
        }
        std::vector<std::string> markers = markersOf(line);
        if (inSection && startsWith(line, "- ")) {
            // The item's first words: "- `", the marker, "`".
            const bool marked =
                !markers.empty() && startsWith(line, "- `" + markerText(markers.front()) + "`");
            // The markers of such an item stay in the list and go on to `mentions`, so check()
            // still looks them up.
            if (!marked) {
                findings.push_back({file, number,
                                    "an item of \"" + std::string(kSectionName) +
                                        "\" starts without its marker in backquotes"});
            } else {
                const std::string name = markers.front();
                // A malformed name is reported here and not added to the items. emplace() keeps
                // the first line when a name comes twice, and that is the line the message gives.
                if (!wellFormed(name))
                    findings.push_back({file, number, markerText(name) + std::string(kNameRule)});
                else if (!items.emplace(name, number).second)
                    findings.push_back({file, number,
                                        markerText(name) + " names a second item (the first on line " +
                                            std::to_string(items[name]) + ")"});
                // The item's own marker is dealt with; others on the line are mentions. Left in, a
                // malformed one would be reported again by check().
                markers.erase(markers.begin());
            }
        }
        for (const std::string& name : markers) mentions.push_back({file, number, name});
    }
    if (!sectionFound)
        findings.push_back({file, 0, "has no section \"## " + std::string(kSectionName) + "\""});
    return items;
}

}  // namespace

std::vector<Finding> check(const fs::path& root) {
    std::vector<Finding> findings;
    std::vector<Place> mentions;
    const std::map<std::string, int> items = readItems(root, findings, mentions);

    std::vector<Place> code;
    for (const std::string_view folder : kCodeFolders) {
        const std::vector<Place> found = markersUnder(root, folder);
        code.insert(code.end(), found.begin(), found.end());
    }
    const std::vector<Place> tests = markersUnder(root, kTestFolder);

    for (const auto& item : items) {
        const std::string& name = item.first;
        const int line = item.second;
        const auto named = [&name](const Place& p) { return p.name == name; };
        // One marked place is enough, and an empty list counts as none. The finding points at the
        // item's line in the document, as there is no place in the code to point to.
        if (std::none_of(code.begin(), code.end(), named))
            findings.push_back({std::string(kFaithful), line,
                                markerText(name) +
                                    " is marked nowhere in the code (platform/ game/ ports/ combat/ events/ "
                                    "play/ voyage/ host/ apps/)"});
        if (std::none_of(tests.begin(), tests.end(), named))
            findings.push_back(
                {std::string(kFaithful), line, markerText(name) + " is held by no test under tests/"});
    }
    std::vector<Place> marked = mentions;
    marked.insert(marked.end(), code.begin(), code.end());
    marked.insert(marked.end(), tests.begin(), tests.end());
    for (const Place& p : marked) {
        // A malformed name is never among the items, so its form is tested first and the else
        // keeps it to one finding.
        if (!wellFormed(p.name))
            findings.push_back({p.file, p.line, markerText(p.name) + std::string(kNameRule)});
        else if (items.count(p.name) == 0)
            findings.push_back({p.file, p.line,
                                markerText(p.name) + " names no item of \"" + std::string(kSectionName) +
                                    "\" in " + std::string(kFaithful)});
    }
    return findings;
}

std::string describe(const Finding& finding) {
    return finding.file + ":" + std::to_string(finding.line) + ": " + finding.message;
}

}  // namespace bm::deviations
