# Blockroll: the two commands a developer needs are `make play` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: deps build play test bench clean

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBR_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/blockroll $(ARGS)

# The sanitised test build; the long bot runs over every level use the optimised game of $(BUILD),
# and the screenshots the tests take are kept in $(BUILD)/screenshots.
$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBR_SANITIZE=ON -DBR_SHARED=ON -DBR_BENCH=OFF \
	  -DBR_FAST_GAME=$(abspath $(BUILD))/blockroll -DBR_SCREENSHOT_DIR=$(abspath $(BUILD))/screenshots

test: build $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
