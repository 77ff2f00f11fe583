// The chart screen and its status panel. The panel redraw also guards the ship's four load
// limits: a value beyond its limit sinks the ship at the next redraw, not when it is exceeded.
#include "game/chart_screen.h"

#include <array>

#include "game/endings.h"

namespace bm {

namespace {

struct Label {
    int row;
    int column;
    const char* text;
};

// The labels, in the order they are printed, before and after the row-1 line with its numbers.
constexpr std::array<Label, 2> kLabelsBefore = {{{24, 2, "Men:"}, {24, 28, "Rep:"}}};
constexpr std::array<Label, 7> kLabelsAfter = {{{22, 2, "Move:"},
                                                {22, 14, "Taels:"},
                                                {22, 28, "Grain:"},
                                                {24, 14, "Cannon:"},
                                                {20, 3, "F1:Help"},
                                                {20, 17, "F2:Sound"},
                                                {20, 30, "Esc:Quit"}}};

template <size_t N>
void printLabels(Machine& m, const std::array<Label, N>& labels) {
    for (const Label& l : labels) {
        m.locate(l.row, l.column, false);
        m.printText(l.text);
    }
}

// The four load limits, tested in this order (strictly greater sinks the ship).
void checkLoadLimits(Game& game) {
    const GameState& s = game.s;
    if (s.taels > 30000) overloadEnding(game, OverloadKind::Money);
    if (s.men > 500) overloadEnding(game, OverloadKind::Men);
    if (s.cannon > 150) overloadEnding(game, OverloadKind::Cannon);
    if (s.grain > 700.0f) overloadEnding(game, OverloadKind::Grain);
}

void printGoalLine(Game& game) {
    Machine& m = game.m;
    m.locate(1, 3, false);
    m.printText("Point:");
    m.printNumber(game.s.points);
    m.locate(1, 16, false);
    m.printText(" Goal:");
    m.printNumber(int32_t{game.s.goalPoints});
    m.printText("in");
    m.printNumber(int32_t{game.s.moveLimit});
    m.printText("moves");
}

void printValueAt(Machine& m, int row, int column, int32_t value) {
    m.locate(row, column, false);
    m.printNumber(value);
}

}  // namespace

void setPalette(Game& game, int16_t p) {
    game.s.palette = p;
    game.m.setColor(1, p);
}

void redrawChart(Game& game) {
    game.m.clearScreen();
    game.m.putImage(0, 0, game.s.mapScreen, PutMode::Pset);
    redrawPanel(game);
}

void redrawPanel(Game& game) {
    setPalette(game, 0);
    checkLoadLimits(game);
    printLabels(game.m, kLabelsBefore);
    printGoalLine(game);
    printLabels(game.m, kLabelsAfter);
    showPanelValues(game);
}

void showPanelValues(Game& game) {
    Machine& m = game.m;
    const GameState& s = game.s;
    setPalette(game, 0);
    printValueAt(m, 24, 7, s.men);
    printValueAt(m, 24, 32, s.repairPoints);
    printValueAt(m, 22, 8, s.moveCount);
    printValueAt(m, 22, 20, s.taels);
    m.locate(22, 34, false);
    m.printNumber(floorOf(s.grain));
    // The cannon's number starts on the colon of "Cannon:", which its leading space covers.
    printValueAt(m, 24, 20, s.cannon);
}

}  // namespace bm
