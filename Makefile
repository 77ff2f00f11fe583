# Brinemark: `make play` builds and starts the game, `make test` builds and runs every test.
# Both first install the Debian packages they need (apt-get, as root or through sudo): `make play`
# only what the game needs to build and run, `make test` everything the tests and tools need too.

BUILD ?= build
# Looked up when a build is configured, after deps has installed ninja.
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# The game: the compiler, CMake, pkg-config, SDL2 for the window and sound, libpng for the screenshots,
# libinih for the settings file and the
# console font the text glyphs are converted from.
PLAY_PACKAGES := build-essential cmake ninja-build pkgconf libsdl2-dev libpng-dev libinih-dev console-setup-linux
# Everything else: the tests, the source checks, the benchmarks, the X tools and the window manager
# the window tests drive the game with, the package checks, and Emscripten, Node.js and the
# browsers for the web page and its browser test: Chromium, Firefox (with a PulseAudio server for
# its sound) and WebKitGTK's WebDriver with its MiniBrowser.
PACKAGES := $(PLAY_PACKAGES) ccache clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev \
            libxtst-dev xvfb xdotool fluxbox x11-apps x11-utils x11-xkb-utils desktop-file-utils appstream lintian faketime \
            clang libclang-rt-14-dev emscripten chromium firefox-esr pulseaudio webkit2gtk-driver nodejs
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The build has no warnings: these builds keep it so by treating them as errors (make WERROR=OFF
# to look past one).
WERROR ?= ON

# The fuzz targets' own build: clang, libFuzzer and the sanitizers, only the targets and the data.
FUZZ_BUILD ?= build-fuzz
# How long `make fuzz` runs each fuzz target, and `make soak` plays random games.
SECONDS ?= 600
JOBS := $(shell n=$$(nproc); [ $$n -gt 6 ] && n=6; echo $$n)

.PHONY: all deps play-deps configure build test play sanitize clean bench bench-window bench-peer package fuzz-build fuzz soak sanitize-configure \
        web serve-web bench-web game-build install hooks

all: build

# In a git checkout, the commit-msg hook that holds commit subjects to 72 characters (docs/HACKING.md,
# "Commits"); outside one (a tarball) nothing. Quick, and done again only when the hook changed.
hooks:
	@tools/commit_subjects.sh install-hook || echo "Note: the commit-msg hook was not installed" >&2

# Installs the packages of $(1) that are missing, with the apt-get options $(2). A package counts
# only when fully installed: one left half-installed by an interrupted run is installed again.
define install_packages
	@missing=""; for p in $(1); do dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $(2) $$missing; \
	fi
endef

deps:
	$(call install_packages,$(PACKAGES))
	@# npm comes with some builds of Node.js; Debian's comes as a package of its own.
	@command -v npm >/dev/null 2>&1 || { $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y npm; }
	@# The browser test's drivers, at the versions of its lock file (they drive Debian's browsers:
	@# none is downloaded).
	@[ tests/web/package-lock.json -ot tests/web/node_modules/.package-lock.json ] || (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)

# Only what they depend on: the packages they merely recommend (manual pages, fakeroot, ...) are
# not needed to build or play.
play-deps:
	$(call install_packages,$(PLAY_PACKAGES),--no-install-recommends)

# The full build: tests and benchmarks included (a build first made by `make play` is widened).
configure: deps hooks
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' $(BUILD)/CMakeCache.txt || cmake -B $(BUILD) -DBRINEMARK_WERROR=$(WERROR)
	@! grep -q '^BRINEMARK_TESTS:BOOL=OFF' $(BUILD)/CMakeCache.txt || cmake -B $(BUILD) -DBRINEMARK_TESTS=ON

build: configure
	cmake --build $(BUILD)

# The tests run side by side, JOBS at a time; those that start a real window or a browser take
# turns among themselves (their RESOURCE_LOCK in tests/CMakeLists.txt).
test: build fuzz-build web
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	@# Each fuzz target for a fixed number of inputs from its corpus (a few seconds each).
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j$(JOBS) --timeout 300

fuzz-build: deps
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DBRINEMARK_FUZZ=ON -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' $(FUZZ_BUILD)/CMakeCache.txt || cmake -B $(FUZZ_BUILD) -DBRINEMARK_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) --target brinemark_fuzz_targets

# Every fuzz target for SECONDS seconds, all at once; what they find is kept for the next run in
# $(FUZZ_BUILD)/fuzz/<target>/kept, and an input that fails is named at the end of its output.
fuzz: fuzz-build
	BRINEMARK_FUZZ_SECONDS=$(SECONDS) ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j6 --timeout $$(($(SECONDS) + 300))

sanitize-configure: deps
	@[ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DBRINEMARK_SANITIZE=ON -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' build-asan/CMakeCache.txt || cmake -B build-asan -DBRINEMARK_WERROR=$(WERROR)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, side by side as make test
# runs them. The real window's tests check memory errors only (their ASAN_OPTIONS in
# tests/CMakeLists.txt: the desktop's drivers keep some memory to the end).
sanitize: sanitize-configure
	cmake --build build-asan
	@# Pointers into different objects are never subtracted (the game's call-depth measure once did).
	ASAN_OPTIONS=detect_invalid_pointer_pairs=2 ctest --test-dir build-asan --output-on-failure -j$(JOBS)

# Random games for SECONDS seconds on the sanitizer build, each game's seed printed (SOAK_SEED
# picks the run's games; the clock does when it is not given).
soak: sanitize-configure
	cmake --build build-asan --target brinemark_soak
	build-asan/soak/brinemark_soak --data build-asan --seconds $(SECONDS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# Only the game and its data files; a build made by `make test` before is used as it is.
play: game-build hooks
	cmake --build $(BUILD) --target brinemark brinemark_data
	$(abspath $(BUILD))/brinemark

# The game's own build, without the tests: what play, package and install need. A build first
# made by `make test` is used as it is.
game-build: play-deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DBRINEMARK_TESTS=OFF -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' $(BUILD)/CMakeCache.txt || cmake -B $(BUILD) -DBRINEMARK_WERROR=$(WERROR)

# A Debian package of the game (CPack), in $(BUILD)/package: only the game's build packages and
# the packaging tools (dpkg-shlibdeps finds the libraries the package depends on), and no tests.
PACKAGE_PACKAGES := dpkg-dev file
package: game-build
	$(call install_packages,$(PACKAGE_PACKAGES),--no-install-recommends)
	cmake --build $(BUILD)
	cd $(BUILD) && cpack -G DEB -B package

# The game installed for this user (PREFIX=/usr/local as root for every user): the programs in
# $(PREFIX)/bin, the data, desktop entry, icons and manual pages below $(PREFIX)/share.
PREFIX ?= $(HOME)/.local
install: game-build
	cmake --build $(BUILD)
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	./$(BUILD)/bench/brinemark_bench

# The window on a private Xvfb display: CPU while waiting for a key, key-to-frame time, sound drift.
bench-window: build
	bench/window_bench.sh $(BUILD)

# The web page in build-web/: the program built with Emscripten, beside the data files and icons
# that the native build's generators make. Emscripten's optimizer finds its modules in NODE_PATH.
WEB_BUILD ?= build-web
export NODE_PATH := /usr/share/nodejs
web: configure
	cmake --build $(BUILD) --target brinemark_data brinemark_icons brinemark_platform
	@[ -f $(WEB_BUILD)/CMakeCache.txt ] || emcmake cmake -S . -B $(WEB_BUILD) -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Release -DBRINEMARK_NATIVE_BUILD=$(abspath $(BUILD)) -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' $(WEB_BUILD)/CMakeCache.txt || cmake -B $(WEB_BUILD) -DBRINEMARK_WERROR=$(WERROR)
	cmake --build $(WEB_BUILD)

# The page's file sizes, navigation-to-title time and CPU while waiting, beside the window's CPU.
bench-web: build web
	bench/web_bench.sh $(BUILD) $(WEB_BUILD)

serve-web: web
	@echo "Brinemark on http://127.0.0.1:8080/ (Ctrl+C stops the server)"
	python3 -m http.server 8080 --bind 127.0.0.1 --directory $(WEB_BUILD)

# The display operations side by side with PC-BASIC (Debian's python3-pcbasic, installed here as
# deps installs its packages); not part of the tests.
PEER_PACKAGES := python3-pcbasic
bench-peer: build
	$(call install_packages,$(PEER_PACKAGES))
	cmake --build $(BUILD) --target brinemark_peer_ops
	/usr/bin/python3 bench/peer_bench.py ./$(BUILD)/bench/peer/brinemark_peer_ops

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD) $(WEB_BUILD)
