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

# Terminal figures beside an ncurses reference, then the computation's
# Google Benchmarks; a release build of its own, apart from the tests.
BENCH_BUILD ?= build-bench
$(BENCH_BUILD)/Makefile:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DQUAD3_BENCH=ON -DBUILD_TESTING=OFF

bench: setup $(BENCH_BUILD)/Makefile
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target quad3 ncurses_reference write_and_wait quad_bench
	python3 bench/terminal_bench.py --quad3 $(BENCH_BUILD)/quad3 \
	  --reference $(BENCH_BUILD)/ncurses_reference --floor $(BENCH_BUILD)/write_and_wait
	$(BENCH_BUILD)/quad_bench

clean:
	rm -rf $(BUILD) build-*
