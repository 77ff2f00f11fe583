// The question routine every question of the game goes through: which keys answer, which beep,
// what is printed once and what before every wait, and the keys typed ahead.
#include "game/question.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "at_sea.h"

namespace bm::test {
namespace {

enum class Reply : uint8_t { Yes, No, Three };

constexpr std::array<AnswerKey<Reply>, 3> kReplies = {
    {{'y', Reply::Yes}, {'n', Reply::No}, {'3', Reply::Three}}};

// Each wait leaves a dot on the row under the question.
void markWait(Game& game) {
    game.m.printText(".");
}

struct QuestionCase {
    const char* name;
    std::string typedAhead;  // in the buffer before the question is asked
    std::string keys;        // the script, one key a poll
    bool discardTypedAhead;
    bool echoAnswer;
    std::optional<Reply> answer;  // none: the keys ran out unanswered
    int beeps;
    std::string row2;  // the row under the question: a dot a wait, then the echo
};

class QuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionTest, AnswersRefusalsAndWhatIsShown) {
    const QuestionCase& c = GetParam();
    ScriptedGame g(c.keys);
    prepareAtSea(g);
    g.m.clearScreen();
    g.m.locate(1, 1, false);
    for (const char key : c.typedAhead) g.m.keyboard().press(KeyEvent{static_cast<uint8_t>(key), 0});
    const Question<Reply> question{.discardTypedAhead = c.discardTypedAhead,
                                   .prompt = "Go?\nYes or no",
                                   .beforeEachWait = markWait,
                                   .answers = kReplies,
                                   .echoAnswer = c.echoAnswer};

    std::optional<Reply> answer;
    try {
        answer = ask(g.game, question);
    } catch (const HostStop&) {
    }

    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(beepCount(g), c.beeps);
    EXPECT_EQ(trimmed(g.row(1)), "Go?");
    EXPECT_EQ(trimmed(g.row(2)), "Yes or no" + c.row2);
    EXPECT_EQ(trimmed(g.row(3)), "");  // the question is never printed again
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuestionTest,
    ::testing::Values(QuestionCase{"LowerCase", "", "y", false, false, Reply::Yes, 0, "."},
                      QuestionCase{"CapitalFolds", "", "N", false, false, Reply::No, 0, "."},
                      QuestionCase{"Digit", "", "3", false, false, Reply::Three, 0, "."},
                      // F9's soft-key text (Esc, "width 80", Enter) arrives whole: ten refusals of its own.
                      QuestionCase{"OthersBeepAndWaitAgain", "", "x0#{Esc}{Enter}{Left}{F9}y", false, false,
                                   Reply::Yes, 16, "................."},
                      QuestionCase{"NoAnswerKeepsWaiting", "", "zq", false, false, std::nullopt, 2, "..."},
                      QuestionCase{"EchoAsTyped", "", "qY", false, true, Reply::Yes, 1, "..Y"},
                      QuestionCase{"TypedAheadDiscarded", "y", "n", true, false, Reply::No, 0, "."},
                      QuestionCase{"TypedAheadAnswersWhenKept", "y", "n", false, false, Reply::Yes, 0, "."},
                      QuestionCase{"KeysAfterTheOneReadAreDiscarded", "xy", "n", false, false, Reply::No, 1,
                                   ".."}),
    CaseName());

}  // namespace
}  // namespace bm::test
