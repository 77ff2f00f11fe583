// The one way a service of the emulated PC fails: an error with the old machine's message.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace bm {

// Derives from nothing, so that no general catch in the game can swallow it. The program's main
// catches it, shows the message at the cursor and stops.
struct PlatformError {
    std::string message;
    // For the player beside the screen: which file, where, and the system's reason (may be empty).
    std::string detail;
};

namespace err {
inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kInputPastEnd = "Input past end";
inline constexpr std::string_view kDivisionByZero = "Division by zero";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kDeviceIoError = "Device I/O Error";
inline constexpr std::string_view kBadRecordNumber = "Bad record number";
inline constexpr std::string_view kBadFileMode = "Bad file mode";
}  // namespace err

[[noreturn]] inline void fail(std::string_view message, std::string detail = {}) {
    throw PlatformError{std::string(message), std::move(detail)};
}

}  // namespace bm
