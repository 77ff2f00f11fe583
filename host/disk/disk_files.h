// The game's files on a disk, for the headless runner and the window alike. Reads look in the
// player's directory first, then in the data directories; writes go only to the player's
// directory, which is made when the first file is written.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/memory_files.h"

namespace bm {

class DiskFiles : public FileStore {
  public:
    explicit DiskFiles(std::filesystem::path writeDir, std::vector<std::filesystem::path> dataDirs = {});

    const std::filesystem::path& writeDir() const { return writeDir_; }

    // Claims the player's directory for this game for as long as the store (or a copy of it)
    // lives, making the directory when it is missing. False when another running game has it:
    // then this game keeps the screens it saves (files replaced without waiting for the disk, such
    // as the help's "temp.pic") in its own memory, so that neither game ever shows the other's.
    bool claimDirectory();
    bool sharedWithAnotherGame() const { return shared_; }
    const std::vector<std::filesystem::path>& dataDirs() const { return dataDirs_; }

    FileStatus status(const std::string& name) const override;
    std::vector<uint8_t> read(const std::string& name, uint64_t offset, size_t length) const override;
    // Written through a symbolic link to its target: the new file is made beside the target and
    // renamed over it. A name that is no regular file, or a file without write permission (the
    // player's wish to keep it), is refused and left as it is.
    void writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) override;
    // A durable file is made beside the old one, flushed to the disk and renamed over it. A saved
    // screen (not durable) is written once that way, or into the old one where that is a plain
    // file of this player's that nothing else links to, and from then on rewritten in place
    // through the descriptor this store keeps open: reads of it come through that descriptor too,
    // so the game always sees the screen it saved, and no later save renames or waits on the disk.
    void replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) override;
    // Made exclusively: a file of the name that is there (another game's, made a moment ago) is
    // left as it is, and a link there is never followed.
    void createEmpty(const std::string& name) override;

  private:
    // A saved screen's file, kept open for as long as the store (or a copy of it) lives.
    struct Screen;
    void saveScreen(const std::string& name, std::span<const uint8_t> bytes);
    // A file read before, kept open: read again through its descriptor while its name still leads
    // to it unchanged, so that a picture drawn again and again costs a look at its name and a read.
    struct Opened;
    std::optional<std::vector<uint8_t>> readOpened(const std::string& name, const Opened& file,
                                                   uint64_t offset, size_t length) const;

    std::filesystem::path writeDir_;
    std::vector<std::filesystem::path> dataDirs_;
    // The files whose stale temporary files (left by a game killed while it wrote) are removed:
    // once for each file, at its first write.
    std::set<std::string> cleaned_;
    std::shared_ptr<void> claim_;  // the directory, locked while this game plays
    bool shared_ = false;
    // The saved screens of a game that shares its directory with another.
    MemoryFileStore ownScreens_;
    // The screens saved on the disk, by name.
    std::map<std::string, std::shared_ptr<Screen>> screens_;
    // The files read, by name (reads are no change to the store).
    mutable std::map<std::string, std::shared_ptr<Opened>> opened_;
};

}  // namespace bm
