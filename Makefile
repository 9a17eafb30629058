# Thin wrappers over CMake and CTest. Every target installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
# The build's own lines only: no "Entering directory" from the makes CMake runs underneath.
MAKEFLAGS += --no-print-directory

# A compiler cache, where one is installed, makes rebuilds across clones and build folders quick.
LAUNCHER :=
ifneq ($(shell command -v ccache 2>/dev/null),)
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
endif

.PHONY: all deps build run test test-fast test-asan bench prove-levels install package clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-game $(BUILD)/pocket-eight $(ARGS)

# Every test in the normal build, then the same tests under ASan + UBSan.
test: test-fast test-asan

test-fast: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DP8_SANITIZE=ON -DP8_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The bot plays every level, three seeds strong and twelve average; fails when the strong bot
# loses a run. Writes the table into docs/levels.md and the curve to docs/levels-curve.svg.
prove-levels: build
	@$(BUILD)/levelcheck --play --seeds 3 --average-seeds 12 --jobs $(JOBS) --markdown docs/levels.md \
		--svg docs/levels-curve.svg

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

# The game, its data, desktop entry, icons and metainfo under PREFIX (DESTDIR is honoured).
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --install $(BUILD)

# A Debian package of the same tree for /usr, written to $(BUILD)/.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
