// F12: the screen as it is, written twice: the exact 320x200 picture of four indexed colours, and
// beside it a 1280x960 enlargement in the true 4:3 shape, every pixel of the screen a block of
// whole pixels (4 wide, 4 or 5 tall), that a player can post as it is.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/host_values.h"

namespace bm {

inline constexpr int kEnlargedWidth = 1280;
inline constexpr int kEnlargedHeight = 960;

// "brinemark-YYYYMMDD-HHMMSS.png", with "-2", "-3", ... for further pictures of the same second;
// the enlargement's name has "-1280x960" before ".png".
std::string screenshotName(const std::tm& when, int take, bool enlarged = false);

struct ScreenshotFiles {
    std::filesystem::path exact;
    std::filesystem::path enlarged;
};

// Writes the frame into the directory (made when missing) under the first names free for that
// time; an existing file is never replaced. Returns the files written, or nothing when they could
// not be written (and none is left behind).
std::optional<ScreenshotFiles> saveScreenshot(const std::filesystem::path& dir, const FrameView& frame,
                                              const std::tm& when);

}  // namespace bm
