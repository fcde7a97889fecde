# Front door: `make` only builds; `make test` installs what is missing, builds
# and runs every test; `make demo` installs what is missing, builds, makes the
# demo saver and plays it.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: all deps configure build test test-asan test-tsan fuzz bench demo install package clean windows

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The packages first, then the build (never both at once under make -j).
test: deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B build-asan -DVELMORA_SANITIZE=address -DVELMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS) --target velmora-unit-tests
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L unit

# The threaded tests under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B build-tsan -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-tsan -j $(JOBS) --target velmora-thread-tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -R Thread --no-tests=ignore

# Every fuzz target built with clang (libFuzzer + ASan + UBSan) and run for
# FUZZ_SECONDS each; FUZZ_TARGETS picks some. A crash, leak, timeout or
# out-of-memory fails and prints the reproducer's path.
fuzz: deps
	cmake -S . -B build-fuzz -DVELMORA_SANITIZE=fuzzer -DVELMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run-fuzzers.sh build-fuzz $(FUZZ_TARGETS)

bench: build
	$(BUILD)/velmora-benchmarks

# The demo saver is generated into $(BUILD)/demo when its inputs changed, then
# played in a window (or, without a display, rendered to $(BUILD)/demo/frames).
DEMO_INPUTS := demo/Lake.ini demo/make-demo.sh $(BUILD)/velmora-demo-scene $(BUILD)/velmora-tool \
               $(BUILD)/StandAloneScr.stripped

demo: deps
	@$(MAKE) --no-print-directory build
	@$(MAKE) --no-print-directory $(BUILD)/demo/Lake.scr
	@bash demo/play-demo.sh $(BUILD)

$(BUILD)/demo/Lake.scr: $(DEMO_INPUTS)
	@bash demo/make-demo.sh $(BUILD)

# Installs into PREFIX (default ~/.local); DESTDIR stages it elsewhere. Builds
# only the installed programs (not the tests, benchmarks or fuzz replay).
PREFIX ?= $(HOME)/.local
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target velmora-installed
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package $(BUILD)/velmora_<version>_amd64.deb of what `make install`
# installs under /usr (builds only that, like install).
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target velmora-installed
	cd $(BUILD) && cpack -G DEB

# The Windows programs, cross-compiled with MinGW-w64 into build-windows/
# (installs the cross compiler and Wine first when they are missing), and the
# demo's Windows savers build-windows/demo/Lake.scr and Lake.exe, made and
# packed by the Linux build's programs.
WINDOWS_BUILD ?= build-windows
windows: deps
	@bash scripts/install-deps.sh --windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target velmora-tool velmora-demo-scene
	@bash demo/make-demo.sh $(BUILD) $(WINDOWS_BUILD)/demo $(WINDOWS_BUILD)/StandAloneScr.exe

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz $(WINDOWS_BUILD)
