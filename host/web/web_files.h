// The game's files on the web page. The data files are fetched beside the page before the game
// starts and kept in memory; the player's files ("rec.dat", "temp.pic") live in memory too and in
// the browser's IndexedDB, where each is stored whole in one transaction after every write, so
// that a reload in the middle of a write finds the old file or the new one, never a mixture.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/host.h"

namespace bm {

// Reads look in the player's files first, then in the data files; writes go to the player's.
class WebFiles : public FileStore {
  public:
    FileStatus status(const std::string& name) const override;
    std::vector<uint8_t> read(const std::string& name, uint64_t offset, size_t length) const override;
    void writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) override;
    void replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) override;
};

}  // namespace bm
