// A help file of any bytes: the help library opened with F1's handler, every subject chosen and
// its pages turned, until a letter leaves. The library must read whatever the file holds without
// a fault or an error, and give back the screen it found.
#include <string>

#include "fuzz_game.h"
#include "ports/help_library.h"

namespace {

// Each subject in turn, the next subject's key turning the pages of the one before; a letter at
// the end returns to the game.
std::string subjectKeys() {
    std::string keys;
    for (const char subject : std::string("1234567890")) keys += std::string(3, subject);
    return keys + "x";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    static const std::string keys = subjectKeys();
    fuzz::FuzzGame g(keys);
    g.put("h.dat", data, size);
    g.m.locate(5, 7, false);
    g.m.printText("Sailing");
    const Display::Memory before = g.m.display().memory();
    bool left = false;
    try {
        helpLibrary(g.game);
        left = true;
    } catch (const HostStop&) {
        // The keys ran out on a subject's page: the library was still open.
    } catch (const PlatformError& error) {
        fuzz::require(false, error.message.c_str());
    }
    if (left) {
        fuzz::require(g.m.display().memory() == before, "the help library did not give back the screen");
        fuzz::require(g.m.display().cursorRow() == 5 && g.m.display().cursorColumn() == 14,
                      "the help library did not give back the cursor");
    }
    return 0;
}
