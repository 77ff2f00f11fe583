/*
 * Runs the programs a window test needs as child processes, drives a private X server through
 * command-line tools and through Xlib, and turns image files into pixel arrays that can be
 * compared. A session starts when Xvfb reports its display number over a pipe; the DISPLAY setting
 * built from it goes to the tools, while the Xlib methods open and close their own connection on
 * each call. A captured window passes from the dump file through readXwd to gameArea, which brings
 * it to 320x200, and then to differences. Input methods report that an event was sent, not that
 * the window has acted on it, so callers have to wait for the effect.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "game/data_files.h"

namespace bm::testing_x {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs only in a forked child and replaces it. The settings are added to the inherited
// environment, taking the place of those with the same name, and the program is looked up along
// PATH.
[[noreturn]] void execute(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    // putenv keeps the pointer it is given, hence a copy that is never freed.
    for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; 127 is the shell's status for a command not found. _exit
    // leaves out the exit handlers and the stdio buffers that fork copied from the test.
    _exit(127);
}

// One number for both kinds of ending: exit code 3 gives 3, death by SIGKILL gives -9.
std::optional<int> exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return std::nullopt;
}

// The caller makes sure that four bytes follow `at`. Without the cast to an unsigned byte, a char
// of 0xFF could be sign-extended and overwrite the higher bytes.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// The 8-bit value of a colour channel given by its mask.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    // The loop below looks for the lowest set bit and would find none in an empty mask.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t value = (pixel & mask) >> shift;
    const uint32_t top = mask >> shift;
    // Mask 0xF800 gives shift 11 and top 31, so a value of 16 becomes 16 * 255 / 31 = 131, and 31
    // becomes 255.
    return top == 255 ? value : value * 255 / top;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const fs::path& output, int keepOpenFd) {
    // The parent returns at once, with pid_ at -1 if fork failed. The child never leaves this
    // constructor, because execute does not return; a program that cannot be run therefore counts
    // as started and later exits with 127.
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        // Both streams share one open file and so one write position: neither overwrites the
        // other.
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    // Clears close-on-exec, so that the descriptor stays open under the same number in the new
    // program.
    if (keepOpenFd >= 0) fcntl(keepOpenFd, F_SETFD, 0);
    setpgid(0, 0);  // its own group, so that a key typed at the test's terminal does not reach it
    execute(argv, environment);
}

// Polls every 20 ms. The process is asked before the clock, so even a timeout of zero checks once.
// After a timeout pid_ is kept and the call can be repeated.
std::optional<int> Child::waitForExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // The process is reaped and its id may be given to another, so stop() must no longer
            // signal it.
            pid_ = -1;
            return exitStatus(status);
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

void Child::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // This tests whether there is a status, not its value: an exit with 0 also counts as ended,
    // and waitForExit has then cleared pid_.
    if (waitForExit(3s)) return;
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait needs no time limit; it also keeps a zombie from
    // staying behind.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Collects output until the pipe closes, then reaps the program. A timeout drops what was read so
// far, while death by a signal is still a result, with a negative status.
std::optional<Finished> runProgram(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment,
                                   std::chrono::milliseconds timeout, bool withErrors) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        // Opened for both directions because it serves as standard input and, without
        // `withErrors`, as standard error.
        const int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0) dup2(quiet, STDIN_FILENO);
        dup2(withErrors ? pipeFds[1] : quiet, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execute(argv, environment);
    }
    // As long as the parent holds a write end, read never reports the end of the output and every
    // run would last until its timeout.
    close(pipeFds[1]);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond is rounded to zero and ends the loop; a negative value
        // would make poll wait without limit.
        if (left <= 0ms) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto code = exitStatus(status);
    if (timedOut || !code) return std::nullopt;
    return Finished{*code, output};
}

// Uses runProgram's defaults: 20 seconds, with error output discarded.
std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment) {
    const auto done = runProgram(argv, environment);
    if (!done || done->status != 0) return std::nullopt;
    return done->output;
}

std::optional<XSession> XSession::start(std::string& reason) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        reason = "no pipe";
        return std::nullopt;
    }
    // The process id keeps test programs running side by side from writing to the same log.
    const fs::path log = fs::temp_directory_path() / ("bm-xvfb-" + std::to_string(getpid()) + ".log");
    // Xvfb finds a free display number itself and writes it to the descriptor.
    Child server({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24",
                  "-noreset", "-nolisten", "tcp"},
                 {}, log, pipeFds[1]);
    // With this end closed, an Xvfb that dies early ends the read loop at once instead of after 15
    // seconds.
    close(pipeFds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // Only the newline shows that the number is complete: the "9" of "99" could arrive first.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c = 0;
        if (read(pipeFds[0], &c, 1) != 1) break;
        number += c;
    }
    close(pipeFds[0]);
    // On this path `server` goes out of scope, and its destructor stops an Xvfb that is still
    // running.
    if (number.find('\n') == std::string::npos) {
        std::ifstream in(log);
        reason = "Xvfb did not start: " + std::string(std::istreambuf_iterator<char>(in), {});
        return std::nullopt;
    }
    number.pop_back();
    return XSession(std::move(server), ":" + number);
}

// The title goes into a regular expression, so characters such as parentheses must be escaped by
// the caller. The anchors keep longer titles from matching.
std::optional<std::string> XSession::findWindow(const std::string& title,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto found =
            runTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, environment());
        // xdotool prints one id per line; the first is taken.
        if (found && !found->empty()) return found->substr(0, found->find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

bool XSession::focus(const std::string& window) const {
    return runTool({"xdotool", "mousemove", "--window", window, "20", "20"}, environment()).has_value() &&
           runTool({"xdotool", "windowfocus", window}, environment()).has_value();
}

bool XSession::key(const std::string& keyName) const {
    return runTool({"xdotool", "key", "--delay", "40", keyName}, environment()).has_value();
}

bool XSession::type(const std::string& text) const {
    return runTool({"xdotool", "type", "--delay", "60", text}, environment()).has_value();
}

// Each call overwrites window.xwd, so captures running at the same time need different scratch
// folders.
std::optional<Picture> XSession::capture(const std::string& window, const fs::path& scratch) const {
    const fs::path file = scratch / "window.xwd";
    if (!runTool({"xwd", "-silent", "-id", window, "-out", file.string()}, environment()))
        return std::nullopt;
    return readXwd(file);
}

std::optional<std::string> XSession::windowName(const std::string& window) const {
    auto name = runTool({"xdotool", "getwindowname", window}, environment());
    // Drops the newline that xdotool adds, so that the result can be compared with a plain title.
    if (name && !name->empty() && name->back() == '\n') name->pop_back();
    return name;
}

// Asks the selection's owner to convert it to UTF-8 and store it in a property of a small window
// made for this, which is never shown; a SelectionNotify event says when that is done.
std::optional<std::string> XSession::clipboardText(std::chrono::milliseconds timeout,
                                                   const char* selection) const {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return std::nullopt;
    const Window requestor = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(x, selection, False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const Atom property = XInternAtom(x, "BM_CLIPBOARD", False);
    XConvertSelection(x, clipboard, utf8, property, requestor, CurrentTime);
    XFlush(x);
    std::optional<std::string> text;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        // Events already read into Xlib's queue are not seen by poll on the socket, so the queue
        // comes first. Waiting in 50 ms slices keeps the deadline checked.
        if (XPending(x) == 0) {
            pollfd p{ConnectionNumber(x), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != SelectionNotify) continue;
        answered = true;
        // None means that there is no owner or that it cannot give this format: an answer, but no
        // text.
        if (event.xselection.property == None) break;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4 MiB are read; True deletes the property once
        // it has been read to its end.
        if (XGetWindowProperty(x, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            text = std::string(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(x, requestor);
    XCloseDisplay(x);
    return text;
}

bool XSession::coverAndUncover(const std::string& window) const {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return false;
    const Window target = std::stoul(window);
    XWindowAttributes shape{};
    int left = 0;
    int top = 0;
    Window child = 0;
    // The attributes give a position relative to the parent window, so the corner is translated to
    // root coordinates for the cover.
    if (XGetWindowAttributes(x, target, &shape) == 0 ||
        !XTranslateCoordinates(x, target, DefaultRootWindow(x), 0, 0, &left, &top, &child)) {
        XCloseDisplay(x);
        return false;
    }
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the cover.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    const Window cover = XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(shape.width),
                                       static_cast<unsigned>(shape.height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    // Waits until the server has handled the mapping, so that the 300 ms count from a cover that
    // is in place.
    XSync(x, False);
    std::this_thread::sleep_for(300ms);
    XDestroyWindow(x, cover);
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

bool XSession::requestClose(const std::string& window) const {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The first data word names the protocol meant. With no event mask, the event goes to the
    // client that created the window.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}

// The prefix comes from the build's CMake cache; a missing cache leaves it empty and the call
// fails.
std::optional<fs::path> stageInstall(const fs::path& build, const fs::path& stage) {
    fs::remove_all(stage);
    std::ifstream cache(build / "CMakeCache.txt");
    std::string line;
    fs::path prefix;
    const std::string key = "CMAKE_INSTALL_PREFIX:PATH=";
    while (std::getline(cache, line))
        if (line.rfind(key, 0) == 0) prefix = line.substr(key.size());
    if (prefix.empty() || !prefix.is_absolute()) return std::nullopt;
    const auto done = runProgram({"cmake", "--install", build.string()}, {"DESTDIR=" + stage.string()}, 60s);
    if (!done || done->status != 0) return std::nullopt;
    // Joining an absolute path would replace `stage`, so the root is removed first: stage /tmp/s
    // and prefix /usr/local give /tmp/s/usr/local.
    return stage / prefix.relative_path();
}

std::optional<fs::path> installUnder(const fs::path& build, const fs::path& prefix) {
    // Everything already under `prefix` is deleted, so that the result holds only this install;
    // never pass a folder with other contents.
    fs::remove_all(prefix);
    const auto done =
        runProgram({"cmake", "--install", build.string(), "--prefix", prefix.string()}, {}, 60s);
    if (!done || done->status != 0) return std::nullopt;
    return prefix;
}

std::optional<Picture> readXwd(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The fixed header is 25 big-endian words of 4 bytes.
    if (bytes.size() < 100) return std::nullopt;
    auto field = [&](size_t index) { return bigEndian32(bytes, index * 4); };
    const uint32_t headerSize = field(0);
    const uint32_t format = field(2);
    const auto width = static_cast<int>(field(4));
    const auto height = static_cast<int>(field(5));
    const uint32_t byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11);
    const uint32_t bytesPerLine = field(12);
    const uint32_t masks[3] = {field(14), field(15), field(16)};
    const uint32_t colours = field(19);
    if (format != 2 || bitsPerPixel != 32) return std::nullopt;  // true colour pixmaps only
    // The pixels follow the header, whose size includes the window's name, and a colour table of
    // 12 bytes per entry: 107 + 256 * 12 = 3179.
    const size_t data = headerSize + static_cast<size_t>(colours) * 12;
    if (bytes.size() < data + static_cast<size_t>(bytesPerLine) * height) return std::nullopt;
    Picture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are found by bytesPerLine, since they may be padded beyond width * 4.
            const size_t at = data + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * 4;
            uint32_t pixel = 0;
            for (size_t i = 0; i < 4; ++i) {
                const auto b = static_cast<uint8_t>(bytes[at + i]);
                // Order 0 puts the lowest byte first: 33 22 11 00 in the file becomes 0x00112233.
                pixel |= byteOrder == 0 ? uint32_t{b} << (8 * i) : uint32_t{b} << (8 * (3 - i));
            }
            picture.pixels[static_cast<size_t>(y) * width + x] =
                channel(pixel, masks[0]) << 16 | channel(pixel, masks[1]) << 8 | channel(pixel, masks[2]);
        }
    }
    return picture;
}

std::optional<Picture> readPng(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // Set between the two read calls: PNG_IMAGE_SIZE and the conversion in the second one both
    // depend on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return picture;
}

// The picture must hold width * height pixels, because libpng takes the amount to read from these
// sizes. 0x112233 is written as the bytes 11 22 33.
bool writePng(const fs::path& file, const Picture& picture) {
    std::vector<uint8_t> rgb;
    for (const uint32_t p : picture.pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::filesystem::path dataFilesOnly(const std::filesystem::path& build) {
    namespace fs = std::filesystem;
    // The links store `build` as given; a relative path would be resolved from the links' own
    // folder.
    fs::path dir = build / "tests" / "window-data";
    std::error_code error;
    fs::create_directories(dir, error);
    // Tests running side by side may make the same links at once: one that is there is fine.
    for (const char* name : bm::kDataFiles)
        if (!fs::is_symlink(dir / name, error)) fs::create_symlink(build / name, dir / name, error);
    return dir;
}

std::optional<Picture> gameArea(const Picture& window) {
    // The box starts inside out: in an all-black picture w becomes -width, which the size check
    // below turns away.
    int left = window.width, top = window.height, right = -1, bottom = -1;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            if (window.at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (w < 320 || h < 200) return std::nullopt;
    // With a box 1280 wide, column 0 is read at 1280 / 640 = 2 and column 1 at 3 * 1280 / 640 = 6,
    // the middles of their 4-pixel blocks.
    Picture area{320, 200, {}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            area.pixels.push_back(window.at(left + (2 * x + 1) * w / 640, top + (2 * y + 1) * h / 400));
    return area;
}

int differences(const Picture& a, const Picture& b) {
    // Pictures of different pixel counts give the larger count, so they can never pass as equal.
    if (a.pixels.size() != b.pixels.size())
        return static_cast<int>(std::max(a.pixels.size(), b.pixels.size()));
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                          static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            // A difference of 8 passes and 9 counts; the break counts a pixel once even if several
            // channels differ.
            if (d > 8 || d < -8) {
                ++count;
                break;
            }
        }
    return count;
}

}  // namespace bm::testing_x
