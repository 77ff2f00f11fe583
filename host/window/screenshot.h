// F12: the screen as it is, written as an exact 320x200 picture of four indexed colours.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/host_values.h"

namespace bm {

// "brinemark-YYYYMMDD-HHMMSS.png", with "-2", "-3", ... for further pictures of the same second.
std::string screenshotName(const std::tm& when, int take);

// Writes the frame into the directory under the first free name for that time; an existing file
// is never replaced. Returns the file written, or nothing when it could not be written.
std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& dir, const FrameView& frame,
                                                    const std::tm& when);

}  // namespace bm
