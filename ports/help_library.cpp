#include "ports/help_library.h"

#include <string>
#include <vector>

#include "game/waiting.h"

namespace bm {

namespace {

constexpr const char* kHelpFile = "h.dat";
constexpr const char* kScreenFile = "temp.pic";
constexpr size_t kHelpTextField = 1;  // the fields: helpSpare (2 bytes), helpText (40 bytes)

constexpr std::array<const char*, 10> kSubjectLines = {
    " 1: General description",
    " 2: Navigation",
    " 3: Ports",
    " 4: Fighting with cannon",
    " 5: Fight by boarding",
    " 6: Crew wellfare",
    " 7: Prizes, prizemoney og prizecrew",
    " 8: Trade",
    " 9: Fog, plague, and treasures",
    " 0: Programinformation",
};

struct BattleText {
    int row;
    int column;
    const char* text;
};

// The example values, where the battle screen shows the enemy's cannon, men and repair points,
// the range, the command line, the player's cannon, men and repair points, and the wind strength.
constexpr std::array<BattleText, 9> kDemoTexts = {{
    {20, 28, "12"},
    {22, 28, "36"},
    {24, 28, "72"},
    {18, 7, "520"},
    {16, 17, "F=fire 0=withdarw"},
    {20, 16, "17"},
    {22, 16, "97"},
    {24, 16, "142"},
    {21, 3, "4"},
}};

// The screen's state that the library puts back besides the screen memory.
struct TextCursor {
    int row;
    int column;
    bool visible;
};

// The subject menu; returns the subject's first record, or 0 when a key that is no digit leaves.
int chooseSubject(Game& game) {
    Machine& m = game.m;
    m.clearScreen();
    m.printLine("Which subject do you want to study?:");
    for (const char* line : kSubjectLines) m.printLine(line);
    m.printLine();
    m.printLine("  Choose 0-9");
    m.printLine(" or press a letter,");
    m.printLine(" if you want to return to the game!");
    waitKey(game);
    const std::string key = game.s.keyInput;  // F2 may clear keyInput during the next steps
    const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
    const int subject = digit ? key[0] - '0' : 0;
    m.locate(15, 1, false);
    m.printLine(key);
    if (subject == 0 && key != "0") {
        m.clearScreen();
        return 0;
    }
    m.clearScreen();
    return subjectStart[subject == 0 ? 10 : subject];
}

// Shows a subject's records from `record` on, up to its "@" record. A subject that runs off the
// end of the file before its "@" (a short file, or one created empty because it was missing) goes
// back to the menu at the first record wholly beyond the end, asking no key.
void showSubject(Game& game, RandomFile& file, int record) {
    Machine& m = game.m;
    // The subject's records are read in one go (a read holds more than any subject), the next
    // ones only should a subject run on past them.
    constexpr int kRecordsARead = 128;
    std::vector<uint8_t> records;
    for (size_t at = 0;; ++record, at += RandomFile::kRecordSize) {
        if (at >= records.size()) {
            const bool lastRead =
                !records.empty() && records.size() < kRecordsARead * RandomFile::kRecordSize;
            if (lastRead) return;  // the file ended there
            records = file.readRecords(record, kRecordsARead);
            at = 0;
            if (records.empty()) return;
        }
        file.setBuffer(records.data() + at);
        const std::string text = file.field(kHelpTextField);
        switch (text.empty() ? '\0' : text[0]) {
            case '@':
                newLinePressAnyKey(game);
                return;
            case '%':
                newLinePressAnyKey(game);
                m.clearScreen();
                break;
            case '#':
                newLinePressAnyKey(game);
                battleDemo(game);
                m.clearScreen();
                break;
            default:
                // 40 characters fill the row, so the cursor moves on to the next row by itself.
                m.printText(text);
                break;
        }
    }
}

}  // namespace

void battleDemoScreen(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.clearScreen();
    m.putImage(0, 0, s.aimScreen, PutMode::Xor);
    // The wind mark as the battle screen draws it for the wind components 10 and 10.
    m.drawCircle(35, 190, 1, 2);
    m.setPixel(35, 190, 2);
    for (const BattleText& t : kDemoTexts) {
        m.locate(t.row, t.column, false);
        m.printText(t.text);
    }
    s.cursorY = add16(s.aimY, 40);
    s.cursorX = add16(s.aimX, 220);
    m.putImage(s.cursorX, s.cursorY, s.figure2, PutMode::Xor);
    m.locate(1, 1, false);
}

void battleDemo(Game& game) {
    Machine& m = game.m;
    const GameState& s = game.s;
    battleDemoScreen(game);
    m.pause(5000);
    m.putImage(225, 75, s.figure5, PutMode::Xor);
    m.pause(5000);
    m.putImage(225, 75, s.figure5, PutMode::Xor);
    m.putImage(225, 75, s.figure4, PutMode::Xor);
    m.pause(5000);
    m.putImage(225, 75, s.figure4, PutMode::Xor);
    m.pause(5000);
    pressAnyKey(game);
}

void helpLibrary(Game& game) {
    Machine& m = game.m;
    const Display& display = m.display();
    const TextCursor cursor{display.cursorRow(), display.cursorColumn(), display.cursorVisible()};

    // The signal sounds whatever the sound setting.
    m.playMusic("mbo3t100c8f4c8f4");
    m.savePicture(kScreenFile);
    // A file object of its own: a record file being written meanwhile is not touched. The help is
    // only read: a help file found nowhere reads as empty and is not made.
    RandomFile file = m.openRandomFile(kHelpFile, FileAccess::ReadOnly);
    file.defineFields({2, 40});
    m.clearScreen();
    // White text on blue; the game's palette value stays as it is.
    m.setColor(1, 1);

    for (int record = chooseSubject(game); record != 0; record = chooseSubject(game)) {
        showSubject(game, file, record);
    }

    file.close();
    m.setColor(1, game.s.palette);
    m.loadPicture(kScreenFile);
    flushKeys(game);
    // deviation: help-keeps-cursor
    // The game's next text lands where it would have without the visit.
    m.locate(cursor.row, cursor.column, cursor.visible);
}

}  // namespace bm
