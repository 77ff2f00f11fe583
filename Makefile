# Brinemark: `make play` builds and starts the game, `make test` builds and runs every test.
# Both first install the Debian packages the build needs (apt-get, as root or through sudo).

BUILD ?= build
# Looked up when a build is configured, after deps has installed ninja.
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
PACKAGES := build-essential cmake ninja-build ccache clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev \
            libsdl2-dev console-setup-linux libpng-dev libxtst-dev xvfb xdotool x11-apps desktop-file-utils appstream faketime \
            clang libclang-rt-14-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# The build has no warnings: these builds keep it so by treating them as errors (make WERROR=OFF
# to look past one).
WERROR ?= ON

# The fuzz targets' own build: clang, libFuzzer and the sanitizers, only the targets and the data.
FUZZ_BUILD ?= build-fuzz
# How long `make fuzz` runs each fuzz target, and `make soak` plays random games.
SECONDS ?= 600
JOBS := $(shell n=$$(nproc); [ $$n -gt 6 ] && n=6; echo $$n)

.PHONY: all deps configure build test play sanitize clean bench bench-window fuzz-build fuzz soak sanitize-configure

all: build

deps:
	@# A package counts only when fully installed: one left half-installed by an interrupted run is
	@# installed again.
	@missing=""; for p in $(PACKAGES); do dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DBRINEMARK_WERROR=$(WERROR)
	@grep -q '^BRINEMARK_WERROR:BOOL=$(WERROR)$$' $(BUILD)/CMakeCache.txt || cmake -B $(BUILD) -DBRINEMARK_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD)

test: build fuzz-build
	ctest --test-dir $(BUILD) --output-on-failure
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

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: sanitize-configure
	cmake --build build-asan
	@# Pointers into different objects are never subtracted (the game's call-depth measure once did).
	ASAN_OPTIONS=detect_invalid_pointer_pairs=2 ctest --test-dir build-asan --output-on-failure -E '^(RealWindow|VoyageWindow)\.'
	@# The real window loads the desktop's graphics and sound drivers, which keep some memory to the
	@# end and are unloaded before the leak check can name them: those runs check memory errors only.
	ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -R '^(RealWindow|VoyageWindow)\.'

# Random games for SECONDS seconds on the sanitizer build, each game's seed printed (SOAK_SEED
# picks the run's games; the clock does when it is not given).
soak: sanitize-configure
	cmake --build build-asan --target brinemark_soak
	build-asan/soak/brinemark_soak --data build-asan --seconds $(SECONDS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

play: build
	./$(BUILD)/brinemark

bench: build
	./$(BUILD)/bench/brinemark_bench

# The window on a private Xvfb display: CPU while waiting for a key, key-to-frame time, sound drift.
bench-window: build
	bench/window_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)
