# Front door: `make` builds, `make test` installs what is missing, builds and
# runs every test, `make demo` plays the bundled demo saver.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-asan test-tsan bench demo install clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B build-asan -DVELMORA_SANITIZE=address -DVELMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -L unit

# The threaded tests under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B build-tsan -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -R Thread --no-tests=ignore

bench: build
	$(BUILD)/velmora-benchmarks

demo: build
	@echo "The saver window is not built yet: 'make demo' will play the bundled demo saver once it is."

# Installs into PREFIX (default ~/.local); DESTDIR stages it elsewhere.
PREFIX ?= $(HOME)/.local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) build-asan build-tsan
