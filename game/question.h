// The game's questions: the captain answers with one key out of a few. A letter counts in upper and
// lower case alike; any other key beeps and is waited for again, and the question is not printed
// again (only what a question draws before every wait is drawn again).
//
//   constexpr std::array<AnswerKey<bool>, 2> kYesNo = {{{'y', true}, {'n', false}}};
//   constexpr Question<bool> kInvestigate{.discardTypedAhead = true,
//                                         .prompt = "\nWill you investigate (y/n)?\n",
//                                         .answers = kYesNo};
//   if (ask(game, kInvestigate)) ...
#pragma once

#include <span>
#include <string_view>

#include "game/game.h"
#include "game/waiting.h"

namespace bm {

template <typename Answer>
struct AnswerKey {
    char key;  // a digit, or a letter in lower case (its capital answers alike)
    Answer answer;
};

template <typename Answer>
struct Question {
    // flushKeys before the question is printed, so that no key typed ahead can answer it.
    bool discardTypedAhead = false;
    // Printed once, from the cursor; every '\n' ends a row, text after the last one stays on its row.
    std::string_view prompt = {};
    // Drawn before every wait, after each refusal too.
    void (*beforeEachWait)(Game&) = nullptr;
    std::span<const AnswerKey<Answer>> answers;
    // The key that answered is printed, with a line end.
    bool echoAnswer = false;
};

// The key as a question reads it: its one character, a capital letter in lower case; '\0', which
// answers nothing, for a key without a character (or no key).
char answerKeyOf(std::string_view key);
// discardTypedAhead and the prompt.
void beginQuestion(Game& game, bool discardTypedAhead, std::string_view prompt);

// Asks the question and waits until one of its answer keys is pressed; keyInput then holds that
// key as it was typed. Keys typed during a wait are discarded with the one that is read (waitKey).
template <typename Answer>
Answer ask(Game& game, const Question<Answer>& question) {
    beginQuestion(game, question.discardTypedAhead, question.prompt);
    for (;;) {
        if (question.beforeEachWait != nullptr) question.beforeEachWait(game);
        waitKey(game);
        const char key = answerKeyOf(game.s.keyInput);
        for (const AnswerKey<Answer>& entry : question.answers) {
            if (key != entry.key) continue;
            if (question.echoAnswer) game.m.printLine(game.s.keyInput);
            return entry.answer;
        }
        game.m.beep();
    }
}

}  // namespace bm
