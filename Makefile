# Thin wrapper: CMake does the building, these targets give the two commands
# the README promises plus the measurement ones.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build run test bench fuzz fuzz-short fuzz-build sanitize clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/quad3

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory fuzz-short

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAD3_SANITIZE=ON

sanitize: setup $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang): a short run of each in `test`, a long one in `fuzz`.
$(FUZZ_BUILD)/Makefile:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUAD3_FUZZ=ON -DBUILD_TESTING=OFF

fuzz-build: setup $(FUZZ_BUILD)/Makefile
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-short: fuzz-build
	cd $(FUZZ_BUILD)/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz_short

fuzz: fuzz-build
	cd $(FUZZ_BUILD)/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz_long

clean:
	rm -rf $(BUILD) build-*
