# Thin wrappers over CMake and CTest. Every target installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
WEB_HOST ?= 127.0.0.1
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

# A build from nothing compiles sources in batches of 8 per unit ("unity" build): about a
# third of the compiler's time. The sanitizer and browser builds always build so; the desktop
# build in CI (UNITY=ON) too, while a developer's desktop build keeps a unit per file, so that
# a change recompiles one file. UNITY=ON|OFF chooses for the desktop build.
UNITY ?= $(if $(filter true,$(CI)),ON,OFF)
BATCHES := -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
DESKTOP_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=$(UNITY) $(BATCHES) $(LAUNCHER) \
	$(CMAKE_FLAGS)

.PHONY: all deps deps-web build run test test-fast test-asan web web-serve test-web bench web-bench \
	prove-levels install package clean

all: build

deps:
	@bash scripts/install-deps

deps-web:
	@bash scripts/install-deps --web

build: deps
	@cmake -S . -B $(BUILD) $(DESKTOP_CONFIG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-game $(BUILD)/pocket-eight $(ARGS)

# Every test in the normal build, then the same tests under ASan + UBSan, then the browser
# build's tests in a headless browser.
test: test-fast test-asan test-web

test-fast: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DP8_SANITIZE=ON -DP8_BENCH=OFF \
		-DCMAKE_UNITY_BUILD=ON $(BATCHES) $(LAUNCHER) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The browser build (docs/web.md): the site in $(WEB_BUILD)/site/. The art comes from the desktop
# build's assetgen; the libraries from scripts/web-libs (built once into a cache outside the
# clone). emcc starts Python for every compile: the system's interpreter starts fastest. Its
# JavaScript tools need Debian's node modules (node-acorn), which a node of another origin
# does not look for by itself.
web: deps-web
	@cmake -S . -B $(BUILD) $(DESKTOP_CONFIG) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target assets
	@export EMSDK_PYTHON=$${EMSDK_PYTHON:-$$(test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)}; \
	export NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1; \
	libs=$$(JOBS=$(JOBS) bash scripts/web-libs) && \
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON $(BATCHES) \
		-DP8_WEB_LIBS=$$libs >/dev/null && \
	cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the site on this machine (WEB_HOST=0.0.0.0 to let a phone on the same network in).
web-serve: web
	@bash scripts/web-serve $(WEB_BUILD)/site $(WEB_HOST) $(WEB_PORT)

test-web: web
	@cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS)

# The bot plays every level, three seeds strong and twelve average; fails when the strong bot
# loses a run. Writes the table into docs/levels.md and the curve to docs/levels-curve.svg.
prove-levels: build
	@$(BUILD)/levelcheck --play --seeds 3 --average-seeds 12 --jobs $(JOBS) --markdown docs/levels.md \
		--svg docs/levels-curve.svg

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

# The browser build's figures beside the desktop build's, from one run: the site's bytes, load
# times, a level's frame times and memory, the same level at four times slower CPU, the bot's
# tutorial in both builds. Written to build-web/bench/web-bench.json.
web-bench: build web
	@node bench/web/bench.mjs --site $(WEB_BUILD)/site --desktop $(BUILD)/pocket-eight --data data

# The game, its data, desktop entry, icons and metainfo under PREFIX (DESTDIR is honoured).
install: deps
	@cmake -S . -B $(BUILD) $(DESKTOP_CONFIG) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --install $(BUILD)

# A Debian package of the same tree for /usr, written to $(BUILD)/.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
