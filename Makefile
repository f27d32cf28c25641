# Thin wrapper: CMake does the building, these targets give the commands the
# README promises plus the measurement ones. Each first installs the Debian
# packages of its own group (scripts/setup.sh), and no more.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
VERSION := $(shell sed -n "s/^project.quad3 VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)
DIST ?= dist
# The builds' own makes say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory
# Under `make -jN` each CMake build shares make's job slots (its recipe lines
# start with +); otherwise it takes JOBS of its own.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))

.PHONY: all setup build run install package arm64 armhf debian debian-source windows macos \
  release reproducible test test-build test-debian test-arm64 test-armhf sanitize fuzz-short fuzz fuzz-build \
  bench wine-bench web web-bench clean

all: build

# Everything any target here needs.
setup:
	@scripts/setup.sh test bench

setup-%:
	@scripts/setup.sh $*

# A new build folder starts without the tests, so that building and running
# need none of the test tools; `make test` turns them on. The manual comes
# with the Linux build, which packages it.
DOCUMENTATION = $(if $(filter Linux,$(shell uname -s)),documentation)
build: setup-run
	@[ -f $(BUILD)/Makefile ] || $(CONFIGURE) -DBUILD_TESTING=OFF
	+cmake --build $(BUILD) $(BUILD_JOBS) --target quad3 $(DOCUMENTATION)

run: build
	@$(BUILD)/quad3

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# One quad3_<version>_<architecture>.deb in the project's folder.
# The package's own archive takes its members' modes from the umask.
PACK = rm -f $(1)/quad3_*.deb && (cd $(1) && umask 022 && cpack -G DEB) && mv -f $(1)/quad3_*.deb .
package: setup-package build
	$(call PACK,$(BUILD))

# The ARM Linux programs, cross-compiled with Debian's g++ for each Debian
# architecture here (cmake/<triplet>.cmake): build-arm64/quad3 and
# build-armhf/quad3, and quad3_<version>_<architecture>.deb of each in the
# project's folder. `make test` runs each one's suite under qemu-user-static.
ARM_ARCHITECTURES = arm64 armhf
TRIPLET_arm64 = aarch64-linux-gnu
TRIPLET_armhf = arm-linux-gnueabihf
CROSS_CONFIGURE = cmake -S . -B build-$(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/$(TRIPLET_$(1)).cmake

$(ARM_ARCHITECTURES): %: setup-% setup-package
	@[ -f build-$*/Makefile ] || $(call CROSS_CONFIGURE,$*) -DBUILD_TESTING=OFF
	+cmake --build build-$* $(BUILD_JOBS) --target quad3 documentation
	$(call PACK,build-$*)

$(ARM_ARCHITECTURES:%=test-%): test-%: setup-% setup-test
	@{ [ -f build-$*/Makefile ] && grep -qx 'BUILD_TESTING:BOOL=ON' build-$*/CMakeCache.txt; } || \
	  $(call CROSS_CONFIGURE,$*) -DBUILD_TESTING=ON
	+cmake --build build-$* $(BUILD_JOBS)
	cd build-$* && ctest --output-on-failure -j $(JOBS) $(CTEST_LOG)

# Debian's own packages as dpkg-buildpackage makes them from a clean copy of
# the tree, running the tests a Debian build can: the source package (.dsc,
# .orig.tar.gz, .debian.tar.xz) and the binary one, with the .changes, in
# $(DIST)/.
DEBIAN_BUILD ?= build-debian
debian: setup-debian
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" scripts/debian_package.sh $(DEBIAN_BUILD)
	mkdir -p $(DIST)
	find $(DEBIAN_BUILD) -maxdepth 1 -type f -exec mv -f {} $(DIST)/ \;

# The source package alone, for the release: nothing is built.
DEBIAN_SOURCE_BUILD ?= build-debian-source
debian-source: setup-source
	scripts/debian_package.sh $(DEBIAN_SOURCE_BUILD) -S -d

# The Windows console program, cross-compiled with mingw-w64:
# build-windows/quad3.exe and the release zip beside it.
WINDOWS_BUILD ?= build-windows
windows: setup-windows
	@[ -f $(WINDOWS_BUILD)/Makefile ] || cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=OFF
	+cmake --build $(WINDOWS_BUILD) $(BUILD_JOBS)

# The passes (the normal suite, Debian's own package, the sanitizer build's,
# the short fuzz runs, the ARM builds' suites under emulation), then the
# release built again elsewhere; each runs even when one before it failed,
# and the last line counts them all.
PASSES = test-build test-debian sanitize fuzz-short $(ARM_ARCHITECTURES:%=test-%) reproducible
test: setup-test
	@rm -f $(BUILD)/passes/*.log; mkdir -p $(BUILD)/passes; failed=0; \
	  for pass in $(PASSES); do \
	    $(MAKE) --no-print-directory $$pass PASS_LOG=$(abspath $(BUILD))/passes/$$pass.log || failed=1; \
	  done; \
	  scripts/count_passes.sh $(BUILD)/passes $(PASSES) && [ $$failed = 0 ]

# Where a pass's ctest writes its output too, for the count; none when the
# pass runs on its own. Never a device: ctest replaces its log file whole, so
# as root `-O /dev/null` would leave a plain file in /dev/null's place.
PASS_LOG ?=
CTEST_LOG = $(if $(PASS_LOG),-O $(PASS_LOG))

# Every test on, so that a missing tool stops the build instead of its tests
# dropping out.
TEST_OPTIONS = BUILD_TESTING QUAD3_WINDOWS_TESTS QUAD3_WEB_TESTS QUAD3_BROWSER_TESTS QUAD3_LINT_TESTS \
  QUAD3_PACKAGE_TESTS QUAD3_MACOS_TESTS
TEST_BUILD = @( [ -f $(BUILD)/Makefile ] && for option in $(TEST_OPTIONS); do \
	  grep -qx "$$option:BOOL=ON" $(BUILD)/CMakeCache.txt || exit 1; done ) || \
	  $(CONFIGURE) $(TEST_OPTIONS:%=-D%=ON)
test-build: setup-test
	$(TEST_BUILD)
	+cmake --build $(BUILD) $(BUILD_JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE debian $(CTEST_LOG)

# Debian's own package from the same build folder (the tests labelled debian):
# the source package built with its tests in a fresh Debian 12 root, lintian,
# autopkgtest and reprotest. A pass of its own, since the build in the root
# alone is a chain of nearly two minutes that would set the normal pass's time.
test-debian: setup-test
	$(TEST_BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L debian $(CTEST_LOG)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
$(ASAN_BUILD)/Makefile: | setup-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUAD3_SANITIZE=ON

sanitize: setup-test $(ASAN_BUILD)/Makefile
	+cmake --build $(ASAN_BUILD) $(BUILD_JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_LOG)

# libFuzzer targets (clang): a short run of each in `test`, a long one in `fuzz`.
$(FUZZ_BUILD)/Makefile: | setup-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUAD3_FUZZ=ON -DBUILD_TESTING=OFF

fuzz-build: setup-test $(FUZZ_BUILD)/Makefile
	+cmake --build $(FUZZ_BUILD) $(BUILD_JOBS)

fuzz-short: fuzz-build
	cd $(FUZZ_BUILD)/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz_short $(CTEST_LOG)

fuzz: fuzz-build
	cd $(FUZZ_BUILD)/fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz_long

# Terminal figures beside the floor (one write, then echo) and an ncurses
# reference, then the computation's Google Benchmarks; a release build of its
# own, apart from the tests.
BENCH_BUILD ?= build-bench
$(BENCH_BUILD)/Makefile: | setup-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DQUAD3_BENCH=ON -DBUILD_TESTING=OFF

# Each harness and the programs it starts run at real-time priority where the
# machine allows (SCHED_FIFO 20), so that other work's scheduling does not
# swamp the figures; each report says which it had.
REALTIME = $(shell chrt -f 20 true 2>/dev/null && echo chrt -f 20)
REALTIME_NOTE = @echo "$(if $(REALTIME),At real-time priority ($(REALTIME)).,At normal priority: the machine refused chrt -f 20.)"

bench: setup-bench $(BENCH_BUILD)/Makefile
	+cmake --build $(BENCH_BUILD) $(BUILD_JOBS) --target quad3 ncurses_reference write_and_wait \
	  quad_bench do_nothing peak_memory
	python3 bench/terminal_bench.py --quad3 $(BENCH_BUILD)/quad3 \
	  --reference $(BENCH_BUILD)/ncurses_reference --floor $(BENCH_BUILD)/write_and_wait
	python3 bench/cut_sheet_bench.py --quad3 $(BENCH_BUILD)/quad3 \
	  --nothing $(BENCH_BUILD)/do_nothing --peak-memory $(BENCH_BUILD)/peak_memory
	@bench/suite_time.sh $(BUILD)
	$(REALTIME) $(BENCH_BUILD)/quad_bench
	$(REALTIME_NOTE)
	@$(MAKE) --no-print-directory wine-bench
	@$(MAKE) --no-print-directory web-bench

# The Windows release under Wine beside a floor that shows the same
# introduction in one console write, cross-compiled as plainly as it gets.
wine-bench: setup-bench windows
	x86_64-w64-mingw32-gcc-posix -std=c11 -O2 -Wall -Wextra -Wpedantic -s \
	  -o $(WINDOWS_BUILD)/wine_floor.exe bench/wine_floor.c
	$(REALTIME) python3 bench/wine_bench.py --quad3 $(WINDOWS_BUILD)/quad3.exe \
	  --floor $(WINDOWS_BUILD)/wine_floor.exe
	$(REALTIME_NOTE)

# The browser build: a static site (index.html, quad3.js, quad3.wasm, the
# service worker, the manifest and its icons) in $(SITE), served as it is by
# any static host, and the same as one archive,
# $(WEB_BUILD)/quad3-<version>-web.tar.gz.
WEB_BUILD ?= build-wasm
SITE ?= build-web
$(WEB_BUILD)/Makefile: | setup-web
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DQUAD3_SITE_DIR=$(abspath $(SITE))

# Everything the folder builds (the site and its archive): naming the archive
# as a target would fail in a folder configured before it existed.
web: setup-web $(WEB_BUILD)/Makefile
	+cmake --build $(WEB_BUILD) $(BUILD_JOBS)

# The page's figures in headless Chromium: load, key to screen, site size.
web-bench: setup-bench web
	$(REALTIME) node bench/web_bench.mjs $(SITE)
	$(REALTIME_NOTE)

# The macOS program, cross-compiled with zig for Apple silicon and Intel and
# joined into one universal program: $(MACOS_BUILD)/quad3-<version>-macos/quad3,
# and the release archive beside that folder.
MACOS_BUILD ?= build-macos
macos: setup-macos
	@[ -f $(MACOS_BUILD)/Makefile ] || cmake -S packaging/macos -B $(MACOS_BUILD)
	+cmake --build $(MACOS_BUILD) $(BUILD_JOBS)

# Everything a user downloads, with the sums to check it by, in $(DIST)/:
# the packages made here, the Windows zip, the site's and the macOS
# program's archives and Debian's source package.
release: package $(ARM_ARCHITECTURES) windows web macos debian-source
	rm -rf $(DIST)
	mkdir -p $(DIST)
	cp quad3_$(VERSION)_*.deb $(WINDOWS_BUILD)/quad3-$(VERSION)-windows-x86_64.zip \
	  $(WEB_BUILD)/quad3-$(VERSION)-web.tar.gz $(MACOS_BUILD)/quad3-$(VERSION)-macos.tar.gz \
	  $(DEBIAN_SOURCE_BUILD)/quad3_*.dsc $(DEBIAN_SOURCE_BUILD)/quad3_*.orig.tar.gz \
	  $(DEBIAN_SOURCE_BUILD)/quad3_*.debian.tar.xz $(DIST)/
	cd $(DIST) && sha256sum quad3_* quad3-* >SHA256SUMS

# The release once here and once more from a copy of the sources elsewhere,
# with another folder, umask, time zone, locale, job count and clock: every
# artifact must come out byte for byte the same.
reproducible: setup-reproducible release
	scripts/reproducible.sh $(DIST) $(JOBS) $(PASS_LOG)

clean:
	rm -rf $(BUILD) build-* quad3_*.deb $(DIST)
