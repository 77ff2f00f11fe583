/*
 * Readies what ask needs: the pressed key in a form to compare, and the prompt printed row by row.
 */
#include "game/question.h"

namespace bm {

char answerKeyOf(std::string_view key) {
    if (key.size() != 1) return '\0';
    const char c = key[0];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void beginQuestion(Game& game, bool discardTypedAhead, std::string_view prompt) {
    if (discardTypedAhead) flushKeys(game);
    // "\nFire?" prints an empty row, then leaves "Fire?" for printText.
    for (size_t end = prompt.find('\n'); end != std::string_view::npos; end = prompt.find('\n')) {
        game.m.printLine(prompt.substr(0, end));
        prompt.remove_prefix(end + 1);
    }
    if (!prompt.empty()) game.m.printText(prompt);
}

}  // namespace bm
