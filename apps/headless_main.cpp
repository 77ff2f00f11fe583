// brinemark-headless: the whole game on the headless host, with a virtual clock (it never sleeps),
// the keys from a script, no window and no audio device. At the stop (the script used up, or the
// game ended) it writes what was asked for: the screen as text, the game state as JSON, the screen
// as a PNG, the sound events, and for a voyage log the chart of the route it sailed.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "album/voyage_pictures.h"
#include "apps/headless_options.h"
#include "game/game.h"
#include "game/state_fields.h"
#include "host/disk/disk_files.h"
#include "host/headless/headless_host.h"
#include "platform/adapter_colours.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;

using Options = RunnerOptions;

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "brinemark-headless: " << problem << "\n" << kRunnerUsage;
    std::exit(2);
}

std::optional<std::string> readWholeFile(const std::string& name, std::string& problem) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) {
        problem = "--keys-file " + name + " is not a file";
        return std::nullopt;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        problem = "cannot read " + name;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Options parseOptions(int argc, char** argv) {
    ParsedOptions parsed = parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), readWholeFile);
    if (parsed.problem) usage(*parsed.problem);
    if (parsed.help) {
        std::cout << kRunnerUsage;
        std::exit(0);
    }
    // The game's files are read and written there; it is never made for them.
    std::error_code error;
    if (!std::filesystem::is_directory(parsed.options.dir, error))
        usage("--dir " + parsed.options.dir.string() + " is not a directory");
    return parsed.options;
}

// ---- --state -------------------------------------------------------------------------------

// A game string as JSON: the bytes are code page 437, shown as the characters the screen shows.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else if (c < 0x80) {
            out += ch;
        } else {
            appendUtf8(out, cp437ToUnicode(c));
        }
    }
    return out + "\"";
}

class JsonObject {
  public:
    void add(const char* key, const std::string& rawValue) {
        text_ += first_ ? "{" : ",";
        first_ = false;
        text_ += "\n  \"" + std::string(key) + "\": " + rawValue;
    }
    void add(const char* key, int64_t value) { add(key, std::to_string(value)); }
    void add(const char* key, bool value) { add(key, std::string(value ? "true" : "false")); }
    void addString(const char* key, const std::string& value) { add(key, jsonString(value)); }
    std::string finish() const { return (first_ ? "{" : text_ + "\n") + "}\n"; }

  private:
    std::string text_;
    bool first_ = true;
};

// Every field of the state's table, in its order, then whether the game ended and the random
// generator's state.
std::string stateJson(const Game& game, bool ended) {
    JsonObject j;
    for (const StateField& field : stateFields) {
        const FieldValue value = fieldValue(game.s, field);
        const std::string key(field.name);
        if (const auto* text = std::get_if<std::string>(&value)) {
            j.addString(key.c_str(), *text);
        } else {
            j.add(key.c_str(), fieldText(value));  // numbers and tables read the same in JSON
        }
    }
    j.add("ended", ended);
    j.add("rngState", int64_t{game.m.random().state()});
    return j.finish();
}

// ---- --png ---------------------------------------------------------------------------------

// A picture of `width` x `height` pixels whose colours (0xRRGGBB) `colourAt` gives.
bool writePng(const std::string& name, int width, int height,
              const std::function<uint32_t(int, int)>& colourAt) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool writePng(const std::string& name, const Display& display) {
    const auto colours = screenColours(display.background(), display.palette());
    return writePng(name, Display::kWidth, Display::kHeight, [&](int x, int y) {
        return colours[static_cast<size_t>(std::max(display.pixelAt(x, y), 0))];
    });
}

// --route: the chart of the route the voyage sailed, from a replay of its own.
bool writeRoute(const std::string& name, const Voyage& voyage, FileStore& dataFiles) {
    const VoyagePictures pictures = pictureVoyage(voyage, dataFiles);
    if (!pictures.problem.empty()) std::cerr << "brinemark-headless: --route: " << pictures.problem << "\n";
    const RgbImage& chart = pictures.chart;
    return writePng(name, chart.width, chart.height, [&](int x, int y) { return chart.colourAt(x, y); });
}

// ---- the run -------------------------------------------------------------------------------

bool writeText(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

int writeOutputs(const Options& o, const Game& game, const HeadlessHost& host, bool ended) {
    int status = 0;
    if (o.screen)
        for (int r = 1; r <= Display::kRows; ++r) std::cout << screenRowText(game.m.display(), r) << "\n";
    if (o.state) std::cout << stateJson(game, ended);
    if (o.png && !writePng(*o.png, game.m.display())) {
        std::cerr << "brinemark-headless: cannot write " << *o.png << "\n";
        status = 1;
    }
    if (o.soundLog) {
        std::string log;
        for (const SoundEvent& e : host.soundEvents()) log += HeadlessHost::formatSoundEvent(e) + "\n";
        if (!writeText(*o.soundLog, log)) {
            std::cerr << "brinemark-headless: cannot write " << *o.soundLog << "\n";
            status = 1;
        }
    }
    std::cout.flush();
    return status;
}

// The voyage of a log: its time of day and model byte for the game. False (with the reason on
// standard error) when the log cannot be played.
bool prepareVoyage(const Options& o, Voyage& voyage, HeadlessHost::Options& hostOptions) {
    auto read = readVoyageFile(*o.voyage);
    if (const auto* error = std::get_if<VoyageError>(&read)) {
        std::cerr << "brinemark-headless: " << error->message << "\n";
        return false;
    }
    voyage = std::move(std::get<Voyage>(read));
    if (!voyage.clock.empty()) hostOptions.clock = voyage.clock;
    hostOptions.model = voyage.model;
    hostOptions.keysFromScript = false;
    HeadlessHost probe(hostOptions);
    const std::string edition =
        gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, probe.files());
    if (edition != voyage.edition) {
        std::cerr << "brinemark-headless: " << quotedText(*o.voyage, 4096)
                  << " was played on another edition of the game (" << quotedText(voyage.edition)
                  << "; the data in " << o.dir.string() << " make " << edition << ")\n";
        return false;
    }
    return true;
}

// --record-out: the record file as the game left it, nothing when there is none.
bool writeRecord(const std::string& name, const FileStore& files) {
    const std::optional<std::vector<uint8_t>> record = storedFile(files, "rec.dat");
    if (!record) return true;
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(record->data()), static_cast<std::streamsize>(record->size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    HeadlessHost::Options hostOptions{o.dir, o.clock, o.model, true};
    hostOptions.keepSoundEvents = o.soundLog.has_value();
    Voyage voyage;
    if (o.voyage && !prepareVoyage(o, voyage, hostOptions)) return 1;
    // A replay reads the data files in --dir and writes nothing there: its record starts as the
    // one the log began with, and every file the game writes stays in memory.
    DiskFiles disk(o.dir);
    KeptApartFiles replayFiles(disk);
    replayFiles.apart = o.voyage.has_value();
    if (o.voyage) replayFiles.kept["rec.dat"] = voyage.record;
    HeadlessHost host(hostOptions, replayFiles);
    try {
        host.setScript(o.voyage ? std::string() : o.keys);
    } catch (const std::invalid_argument& bad) {
        usage(std::string("bad key script: ") + bad.what());
    }
    Machine machine(host);
    // A voyage's keys come at their steps; the run stops where the log ends.
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    if (o.voyage) {
        machine.keyboard().setFeed(&player);
        host.setIdle([&player] { player.gameWaits(); });
    }
    // The run's own log, as the window writes one.
    VoyageWriter log;
    std::optional<VoyageRecorder> recorder;
    if (o.writeVoyage) {
        Voyage head;
        head.edition = gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, host.files());
        head.clock = hostOptions.clock;
        head.model = hostOptions.model;
        head.record = storedFile(host.files(), "rec.dat");
        log = VoyageWriter::atPath(*o.writeVoyage);
        log.write(voyageHeader(head));
        recorder.emplace(machine.keyboard(), log);
        host.attachKeys(&*recorder);
    }
    Game game(machine);
    bool ended = false;
    int status = 0;
    try {
        runGame(game);
        ended = true;
    } catch (const HostStop& stop) {
        status = stop.exitStatus;
    } catch (const PlatformError& error) {
        // The old machine printed the message at the cursor and stopped.
        machine.display().printText(error.message, true);
        std::cerr << error.message << "\n";
        if (!error.detail.empty()) std::cerr << "brinemark-headless: " << error.detail << "\n";
        status = 1;
    }
    machine.keyboard().setFeed(nullptr);
    log.write(voyageEndLine(ended || status != 0 ? VoyageEnd::Over : VoyageEnd::Closed,
                            machine.keyboard().steps()));
    int written = writeOutputs(o, game, host, ended);
    if (o.recordOut && !writeRecord(*o.recordOut, host.files())) {
        std::cerr << "brinemark-headless: cannot write " << *o.recordOut << "\n";
        written = 1;
    }
    if (o.route && !writeRoute(*o.route, voyage, disk)) {
        std::cerr << "brinemark-headless: cannot write " << *o.route << "\n";
        written = 1;
    }
    return status != 0 ? status : written;
}
