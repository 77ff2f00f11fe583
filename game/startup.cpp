// Start-up, in the order the game runs it once: the title screen with the record lines, the random
// seed, the sound menu and the first goal; the loading of the title picture, its music and the
// sprites; the introduction with the captain's name; the first chart. Then the sailing loop.
#include "game/startup.h"

#include <cctype>

#include "game/assets.h"
#include "game/chart_screen.h"
#include "game/waiting.h"

namespace bm {

namespace {

constexpr const char* kRecordFileName = "rec.dat";
constexpr int kRecordNumber = 2;

// The value of the leading digits of a text, as the old machine's VAL reads "05" (0 when none).
int16_t valueOfDigits(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
    }
    return checked16(value);
}

// The record lines of the title screen, printed around the read of record 2.
void showRecordLines(Game& game) {
    Machine& m = game.m;
    RandomFile file = openRecordFile(game);
    m.locate(10, 10);
    m.printLine("RECORD:");
    m.locate(14, 6, false);
    m.printText("Rec.");
    m.locate({}, 12);
    m.printText("Holder");
    readRecordFields(game, file);
    m.locate(17, 6, false);
    m.printNumber(int32_t{game.s.recordScore});
    m.locate({}, 12);
    m.printText(game.s.recordHolder);
    file.close();
}

void showTitleLines(Machine& m) {
    m.locate(1, 7, false);
    m.printText("Brinemark");
    m.locate(2, 10, false);
    m.printText("by Vantrel");
    m.locate(4, 10, false);
    m.printText("Version 1 Release 4");
}

// The seconds of the time of day seed the random numbers (the text stays in keyInput).
void seedFromClock(Game& game) {
    game.s.keyInput = game.m.timeOfDay();
    const std::string& time = game.s.keyInput;
    game.m.randomize(valueOfDigits(time.size() >= 2 ? time.substr(time.size() - 2) : time));
}

// Num Lock on, so that the keypad gives the steering digits; the flags found are kept for the end.
void switchNumLockOn(Game& game) {
    game.s.savedKeyboardFlags = game.m.readKeyboardFlags();
    game.m.writeKeyboardFlags(static_cast<uint8_t>(game.s.savedKeyboardFlags | 0x20));
}

void soundMenu(Game& game) {
    Machine& m = game.m;
    m.printLine("You can flip sound on and off ");
    m.locate({}, 12, false);
    m.printLine("using F2!");
    m.printLine();
    switchNumLockOn(game);
    m.printLine();
    m.printLine("What is you choice now?:");
    m.printLine();
    m.printLine();
    m.printLine("0: Silence");
    m.printLine();
    m.printLine("1: Sound effects");
    m.printLine();
    m.printText("Current setting: ");
    m.printNumber(-int32_t{game.s.soundOn}, true);
    m.printLine();
    m.printText("New setting:");
    waitKey(game);
    m.printLine(game.s.keyInput);
    if (game.s.keyInput == "1") game.s.soundOn = -1;
    if (game.s.keyInput == "0") game.s.soundOn = 0;
}

void titleAndSoundMenu(Game& game) {
    Machine& m = game.m;
    m.setColor(1, 1);
    m.clearScreen();
    armKeyTraps(game);
    showRecordLines(game);
    showTitleLines(m);
    m.setSoftKeyText(9, kF9SoftKeyText);
    game.s.rankLevel = 0;
    m.locate(25, 1, false);
    pressAnyKey(game);
    seedFromClock(game);
    setPalette(game, 1);
    m.clearScreen();
    soundMenu(game);
    nextGoal(game);
}

void playIfSound(Game& game, std::string_view music) {
    if (game.s.soundOn != 0) game.m.playMusic(music);
}

// The title picture with its music, the sprites, the chart tables, the ships drawn on the title.
void loadingSequence(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.loadPicture("engel.pic");
    playIfSound(game, "T230L8MBMSCO3BO4C4O3CP8C4GFEGO4CP8CEDCD4O3D4D4O4D");
    playIfSound(game, "CO3BDGDG4ABO4C32D32C16O3BAGA32B32A16GFEF32G32F16EDCDCO2BAGO3CO2BO3DCEDFE16F16EC4C4");
    loadFigures(game);
    playIfSound(game, "O3fga32b32a16gfef32g32f16edcd32e32d16co2bo3CDCO2BAGO3CO2BO3DCEDFE16F16EC4C4");
    loadLandCells(game);
    m.putImage(5, 35, s.figure8, PutMode::Pset);
    m.putImage(15, 35, s.figure8, PutMode::Pset);
    m.putImage(25, 35, s.figure8, PutMode::Pset);
    m.putImage(99, 35, s.figure3, PutMode::Pset);
    loadPortCells(game);
}

// The ship icon, the captain's name and the keys of the game.
void introduction(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.locate(25, 1, false);
    pressAnyKey(game);
    m.clearScreen();
    m.putImage(210, 30, s.figure8, PutMode::Xor);
    m.locate(5, 1);
    m.printLine("Your ship looks like this:");
    m.locate(7, 1);
    s.playerName = m.inputLine("What is your name ?");
    m.locate(12, 1);
    m.printText("OK,");
    m.printText(s.playerName);
    m.printLine(".");
    m.printLine("I have to fetch some");
    m.printLine("pictures, so be patient ");
    m.printText("while the screen changes for a while!");
    m.printLine("You may quit the game");
    m.printLine("by pressing 'escape'!");
    m.printLine();
    m.printLine("     F1=Help, F2=Flip sound, Esc=Quit");
    m.locate(25, 1, false);
    pressAnyKey(game);
}

// The chart for the first time: the pictures captured, the panel over the chart, F1 live.
void firstChart(Game& game) {
    game.m.setColor(1, game.s.palette);
    loadScreens(game);
    redrawPanel(game);
    game.m.enableKeyTrap(TrapKey::F1);
    detectSpeedFactor(game);
    game.s.shipX = 100;
    game.s.shipY = 100;
}

}  // namespace

void toggleSound(Game& game) {
    if (game.s.soundOn == 0) {
        game.s.soundOn = -1;
        game.s.keyInput.clear();
        flushKeys(game);
        game.m.soundSwitched(true);
        return;
    }
    game.s.soundOn = 0;
    game.m.soundSwitched(false);
}

void nextGoal(Game& game) {
    GameState& s = game.s;
    s.rankLevel = add16(s.rankLevel, 2);
    s.moveLimit =
        toInteger(static_cast<float>(s.moveCount) - static_cast<float>(s.rankLevel) * 12.5f + 325.0f);
    s.goalPoints = toInteger(static_cast<float>(mul16(s.rankLevel, 250)) + s.points + 500.0f);
}

RandomFile openRecordFile(Game& game) {
    RandomFile file = game.m.openRandomFile(kRecordFileName);
    file.defineFields({2, 25});
    return file;
}

void readRecordFields(Game& game, RandomFile& file) {
    file.getRecord(kRecordNumber);
    game.s.recordScore = unpackInteger(file.field(0));
    game.s.recordHolder = file.field(1);
}

void readRecord(Game& game) {
    RandomFile file = openRecordFile(game);
    readRecordFields(game, file);
    file.close();
}

void armKeyTraps(Game& game) {
    game.m.armKeyTrap(TrapKey::F2, [&game] { toggleSound(game); });
    game.m.enableKeyTrap(TrapKey::F2);
    game.m.armKeyTrap(TrapKey::F1, [&game] {
        if (game.helpKey != nullptr) game.helpKey(game);
    });
}

Phase runStartup(Game& game) {
    titleAndSoundMenu(game);
    loadingSequence(game);
    introduction(game);
    firstChart(game);
    return Phase::ResumeSailing;
}

}  // namespace bm
