// A key script of any bytes: parsed into keys, or refused with std::invalid_argument, never a
// fault. A script without braces is one key per character, that character.
#include <stdexcept>
#include <string_view>

#include "fuzz_game.h"
#include "host/key_script/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::optional<KeyEvent>> keys = parseKeyScript(script);
        fuzz::require(keys.size() <= size, "more keys than characters");
        if (script.find('{') == std::string_view::npos) {
            fuzz::require(keys.size() == size, "a plain script is not one key per character");
            for (size_t i = 0; i < size; ++i)
                fuzz::require(keys[i] && keys[i]->character == data[i],
                              "a plain character is not its own key");
        }
    } catch (const std::invalid_argument&) {
        fuzz::require(script.find('{') != std::string_view::npos, "a script without braces was refused");
    }
    return 0;
}
