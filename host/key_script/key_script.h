// The runner's key script: the keys of a game written as text. A plain character is that key;
// named keys stand in braces, in any case: {Esc}, {Enter}, {Backspace}, {F1}, {F2}, {F9}, {Left},
// {Right}, {Up}, {Down}, and {none}, which delivers nothing for one poll. The headless runner plays
// it, and the page takes one given with its address.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/host_values.h"

namespace bm {

// The keys of a script, in order (nothing for {none}); a bad token is a std::invalid_argument.
std::vector<std::optional<KeyEvent>> parseKeyScript(std::string_view script);

}  // namespace bm
