# Blockroll: the two commands a developer needs are `make play` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
WEB_BUILD  ?= build-web
FUZZ_BUILD ?= build-fuzz
# Executions per fuzz target in `make test`: a short, fixed run of every reader of outside data.
FUZZ_RUNS  ?= 2000
# Where `make serve-web` listens; HOST=0.0.0.0 lets a phone on the same network play.
HOST       ?= 127.0.0.1
PORT       ?= 8080
export NODE_PATH ?= /usr/share/nodejs
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: deps build play test test-build run-tests fuzz fuzz-build run-fuzz bench clean web serve-web web-test-deps \
        bench-web

deps:
	@bash scripts/install-deps

# Debug information: line tables and function names (-g1), which is what stack traces, sanitizer
# reports and profilers read; full variable information would make every compile a quarter to a
# third slower. A build for a debugger: cmake -S . -B build-gdb -DCMAKE_BUILD_TYPE=Debug.
RELEASE_FLAGS := -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo "$(RELEASE_FLAGS)" -DBR_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/blockroll $(ARGS)

# The sanitised test build; the long bot runs over every level use the optimised game of $(BUILD),
# and the screenshots the tests take are kept in $(BUILD)/screenshots. It is compiled at -O1, as the
# sanitizers advise: the game runs about five times faster than at -O0 and the suite plays it for
# minutes. The tools are built (and checked) by $(BUILD) alone: no test runs them.
$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
	  -DBR_SANITIZE=ON -DBR_SHARED=ON -DBR_BENCH=OFF -DBR_TOOLS=OFF \
	  -DBR_FAST_GAME=$(abspath $(BUILD))/blockroll -DBR_SCREENSHOT_DIR=$(abspath $(BUILD))/screenshots

# `make test` is what CI runs. The four builds go side by side, each with a share of the cores (one
# build alone leaves cores idle on its long files and links), and each group of tests starts as soon
# as what it runs exists: the page in Chromium once the browser build is there (it plays in real
# time, so it goes first), the long bot group once the sanitised build has its binary (it plays the
# optimised game, while the rest of the test binaries compile), then everything else; the fuzz
# targets build and run at a lower priority beside them.
SHARE_JOBS ?= $(shell echo $$(( ($(JOBS) + 1) / 2 )))
# A failing test is run once more before the suite fails: LeakSanitizer's exit-time scan has been
# seen to crash on its own ("Tracer caught signal 11") under a fully loaded machine after a test that
# passed. A test that fails twice fails the suite; ctest's log shows every first failure.
CTEST_JOBS ?= $(JOBS)
CTEST = cd $(TEST_BUILD) && ctest --output-on-failure -j $(CTEST_JOBS) --timeout 600 --repeat until-pass:2
WEB_PAGE_TEST := ^WebPage\.

# On a small machine (CI's two cores) the tests would starve the builds and each other, and the page
# in Chromium plays in real time: there the builds finish first, then the suite and the fuzz targets
# run side by side.
ifeq ($(shell test $(JOBS) -ge 8 && echo wide),wide)
test: deps
	+$(MAKE) --no-print-directory -j 8 JOBS=$(SHARE_JOBS) CTEST_JOBS=$(JOBS) test-page test-long test-rest test-fuzz
else
test: deps
	+$(MAKE) --no-print-directory -j 5 JOBS=$(SHARE_JOBS) build web web-test-deps test-build fuzz-build
	+$(MAKE) --no-print-directory -j 2 run-tests run-fuzz
endif

test-configure: $(TEST_BUILD)/build.ninja
	cmake -S . -B $(TEST_BUILD) -DBR_WEB_BUILD=$(abspath $(WEB_BUILD)) >/dev/null

test-build: test-configure
	cmake --build $(TEST_BUILD) -j $(JOBS)

run-tests:
	$(CTEST)

# The steps of `make test` (the test build's two steps, one after the other, in one folder).
.PHONY: test-configure test-long-build test-rest-build test-page test-long test-rest test-fuzz
test-long-build: test-configure
	cmake --build $(TEST_BUILD) -j $(JOBS) --target test_long
test-rest-build: test-long-build
	cmake --build $(TEST_BUILD) -j $(JOBS)
test-page: build web web-test-deps test-configure
	$(CTEST) -R '$(WEB_PAGE_TEST)'
test-long: build test-long-build
	$(CTEST) -L long
test-rest: build web web-test-deps test-rest-build
	$(CTEST) -LE long -E '$(WEB_PAGE_TEST)'
test-fuzz: deps $(FUZZ_BUILD)/build.ninja
	nice -n 10 cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	nice -n 10 bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_RUNS)

# The fuzz targets (fuzz/README.md) need clang; they run under ASan and UBSan.
$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" -DBR_FUZZ=ON -DBR_TESTS=OFF -DBR_BENCH=OFF -DBR_TOOLS=OFF

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

run-fuzz:
	bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_RUNS)

fuzz: fuzz-build
	$(MAKE) --no-print-directory run-fuzz

# The browser build: WebAssembly + WebGL2 in $(WEB_BUILD) (index.html, blockroll.js/.wasm/.data),
# and blockroll-node to run it under node. Its libraries are built once (scripts/build-web-deps).
$(WEB_BUILD)/build.ninja:
	bash scripts/build-web-deps $(WEB_BUILD)/deps
	emcmake cmake -S . -B $(WEB_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBR_TESTS=OFF -DBR_BENCH=OFF \
	  -DBR_WEB_DEPS=$(abspath $(WEB_BUILD))/deps

web: deps $(WEB_BUILD)/build.ninja
	bash scripts/build-web-deps $(WEB_BUILD)/deps
	cmake --build $(WEB_BUILD) -j $(JOBS)

# Frames per second in headless Chromium beside the desktop game (LEVELS=1,25; ANGLE=gl-egl,
# swiftshader or both; RUNS=3 per level and build, medians printed).
bench-web: build web web-test-deps
	node bench/web/browser-fps.cjs $(WEB_BUILD) $(BUILD)/blockroll $(or $(LEVELS),1,25) $(or $(ANGLE),gl-egl) $(or $(RUNS),3)

serve-web: web
	python3 scripts/serve-web $(WEB_BUILD) $(HOST) $(PORT)

# What the browser tests drive Chromium with, from npm into the browser build's folder.
web-test-deps:
	@test -d $(WEB_BUILD)/npm/node_modules/puppeteer-core || \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --prefix $(WEB_BUILD)/npm puppeteer-core@26.3.0

bench: build
	@for b in $(BUILD)/bench/*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(WEB_BUILD) $(FUZZ_BUILD)
