#include "ports/port_services.h"

#include <array>
#include <cmath>
#include <string_view>

#include "game/chart_screen.h"
#include "game/question.h"
#include "game/waiting.h"

namespace bm {

namespace {

constexpr int16_t kCopenhagen = 2;
constexpr int64_t kPurchaseRefusalPause = 30000;
constexpr int64_t kSaleRefusalPause = 15300;

// The goods of the four purchases, by menu choice 1..4. A purchase may not take the stock above
// its limit, which keeps it just below the overload limits of the panel.
struct Purchase {
    std::string_view label;
    std::string_view unit;
    bool limited;
    int16_t limit;
    float (*stock)(const GameState&);
    void (*add)(GameState&, int16_t);
};
constexpr std::array<Purchase, 5> kPurchases = {{
    {},
    {"1:Hire more men (", "taels each)", true, 499,
     [](const GameState& s) { return static_cast<float>(s.men); },
     [](GameState& s, int16_t q) { s.men = add16(s.men, q); }},
    {"2:Repair the ship (", "taels per point)", false, 0,
     [](const GameState& s) { return static_cast<float>(s.repairPoints); },
     [](GameState& s, int16_t q) { s.repairPoints = add16(s.repairPoints, q); }},
    {"3:Buy Cannon (", "taels each)", true, 149,
     [](const GameState& s) { return static_cast<float>(s.cannon); },
     [](GameState& s, int16_t q) { s.cannon = add16(s.cannon, q); }},
    {"4:Buy grain (", "taels each)", true, 699, [](const GameState& s) { return s.grain; },
     [](GameState& s, int16_t q) { s.grain = s.grain + static_cast<float>(q); }},
}};

// "Så mange har du ikke!": the å is character 134 of the PC character set.
constexpr std::string_view kNotThatMany =
    "S\x86"
    " mange har du ikke!";

// The three sales: jewels, cannon, grain.
struct Sale {
    std::string_view prompt;
    size_t priceIndex;
    std::string_view refusal;
    bool refusalWaitsForKey;  // the cannon refusal waits for a key, the others pause
    float (*stock)(const GameState&);
    void (*take)(GameState&, int16_t);
};
constexpr std::array<Sale, 3> kSales = {{
    {"How many jewels will you sell?", 5, kNotThatMany, false,
     [](const GameState& s) { return static_cast<float>(s.jewels); },
     [](GameState& s, int16_t q) { s.jewels = sub16(s.jewels, q); }},
    {"How many cannon will you sell?", 3, "You haven`t that many!", true,
     [](const GameState& s) { return static_cast<float>(s.cannon); },
     [](GameState& s, int16_t q) { s.cannon = sub16(s.cannon, q); }},
    {"How many sacks of grain will you sell?", 4, kNotThatMany, false,
     [](const GameState& s) { return s.grain; },
     [](GameState& s, int16_t q) { s.grain = s.grain - static_cast<float>(q); }},
}};

// deviation: negative-quantity-refused
// A quantity typed at a prompt on the current row. A number that rounds below 0 is refused like a
// non-number, so no purchase is made for negative money and nothing is sold that is not aboard.
// The typed number is judged as it is held, in single precision: "-0.49999999" is -0.5 there and
// would round to -1.
int16_t askQuantity(Game& game, std::string_view prompt) {
    return game.m.inputInteger(prompt, true, [](double typed) { return static_cast<float>(typed) > -0.5f; });
}

float tradeValue(const Game& game, size_t priceIndex, int16_t quantity) {
    return static_cast<float>(game.s.portPrice[priceIndex]) * static_cast<float>(quantity);
}

void payPrizes(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.clearScreen();
    m.printLine("Great!");
    m.printText("Here in Copenhagen your ");
    m.printNumber(static_cast<int32_t>(s.prizeCrew), true);
    m.printLine("stout men await you.");
    m.printText("They have ");
    m.printNumber(static_cast<int32_t>(s.prizeMoney));
    m.printLine(" taels");
    m.printLine("in prizemoney for you!");
    s.points = s.points + floorOf(static_cast<float>(s.prizeMoney) / 10.0f);
    s.men = add16(s.men, s.prizeCrew);
    // deviation: wide-money
    s.taels = s.taels + s.prizeMoney;  // may pass 32767: kept, the next panel redraw ends the game
    s.prizeCrew = 0;
    s.prizeMoney = 0;
    m.printLine();
    pressAnyKey(game);
}

void showTradeMenu(Game& game) {
    Machine& m = game.m;
    m.clearScreen();
    m.locate(3, 1, false);
    m.printText("Welcome to ");
    m.printLine(portName[static_cast<size_t>(game.s.cellCode)]);
    m.printLine();
    m.printLine("What do you want?");
    m.printLine();
    for (size_t choice = 1; choice <= 4; ++choice) {
        m.printText(kPurchases[choice].label);
        m.printNumber(static_cast<int32_t>(game.s.portPrice[choice]));
        m.printLine(kPurchases[choice].unit);
    }
    m.printLine("5:Sell something");
    m.printLine("6:Leave the port.");
    redrawPanel(game);
}

// The menu's choices 1..6; any other key (the menu is not shown again) beeps.
constexpr std::array<AnswerKey<size_t>, 6> kMenuKeys = {
    {{'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}}};
constexpr Question<size_t> kTradeChoice{.answers = kMenuKeys};

void echoChoice(Game& game) {
    game.m.locate(5, 19);
    game.m.printText(game.s.keyInput);
}

void buy(Game& game, size_t choice) {
    Machine& m = game.m;
    const Purchase& goods = kPurchases[choice];
    echoChoice(game);
    m.locate(14, 1);
    const int16_t quantity = askQuantity(game, "How many");
    const float value = tradeValue(game, choice, quantity);
    std::string_view refusal;
    if (static_cast<float>(game.s.taels) < value) {
        refusal = "You can't afford that!";
    } else if (goods.limited &&
               static_cast<float>(quantity) + goods.stock(game.s) > static_cast<float>(goods.limit)) {
        refusal = "That is too much!";
    }
    if (!refusal.empty()) {
        m.locate(16, 1);
        m.printLine(refusal);
        m.beep();
        m.pause(kPurchaseRefusalPause);
        return;
    }
    game.s.taels = toInteger(static_cast<float>(game.s.taels) - value);
    goods.add(game.s, quantity);
}

void sellGoods(Game& game, const Sale& sale) {
    Machine& m = game.m;
    const int16_t quantity = askQuantity(game, sale.prompt);
    const float value = tradeValue(game, sale.priceIndex, quantity);
    if (static_cast<float>(quantity) > sale.stock(game.s)) {
        m.locate(11, 1);
        m.printLine(sale.refusal);
        m.beep();
        if (sale.refusalWaitsForKey) {
            waitKey(game);
        } else {
            m.pause(kSaleRefusalPause);
        }
        return;
    }
    // deviation: wide-money
    // The sum may pass 32767; it is kept so that the money overload ends the game at the next menu.
    game.s.taels =
        static_cast<int32_t>(std::round(static_cast<double>(game.s.taels) + static_cast<double>(value)));
    sale.take(game.s, quantity);
}

// The sale question, shown before every wait: the key last pressed (the menu's "5" at first, then
// each refused key) after "What do you want?", and the question again.
void showSaleQuestion(Game& game) {
    echoChoice(game);
    game.m.locate(14, 1);
    game.m.printLine("Grain(g), Cannon(c) or  Jewels (j) ?");
}

constexpr std::array<AnswerKey<const Sale*>, 3> kSaleKeys = {
    {{'j', &kSales[0]}, {'c', &kSales[1]}, {'g', &kSales[2]}}};
constexpr Question<const Sale*> kWhatToSell{.beforeEachWait = showSaleQuestion, .answers = kSaleKeys};

void sell(Game& game) {
    sellGoods(game, *ask(game, kWhatToSell));
}

}  // namespace

void rollPrices(Game& game) {
    for (size_t i = 1; i <= 5; ++i) {
        game.s.portPrice[i] = toInteger(static_cast<float>(priceTable[i]) * (game.m.rnd() + 0.8f));
    }
}

Phase returnToChart(Game& game) {
    setPalette(game, 0);
    redrawChart(game);
    return Phase::ResumeSailing;
}

Phase runPortServices(Game& game) {
    rollPrices(game);
    if (game.s.cellCode == kCopenhagen && (game.s.prizeCrew != 0 || game.s.prizeMoney != 0)) payPrizes(game);
    return Phase::PortMenu;
}

Phase runPortMenu(Game& game) {
    showTradeMenu(game);
    const size_t choice = ask(game, kTradeChoice);
    if (choice == 6) return returnToChart(game);
    if (choice == 5) {
        sell(game);
    } else {
        buy(game, choice);
    }
    return Phase::PortMenu;
}

}  // namespace bm
