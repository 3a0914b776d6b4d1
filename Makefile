# The two commands of the quick start: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build programs test soak run bench corpus sanitize fuzz package clean format

all: build

# Tests run on every core; the long runs (soaks, the package's install, the
# embedding project) carry the CTest label "long" and run from `make soak`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

deps:
	scripts/install-deps

# `make configure` configures anew, with CMAKE_FLAGS; the other targets
# configure only a build folder that has never been, since the build itself
# configures again whenever a CMake file changes.
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)
configure: deps
	$(CONFIGURE)

build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || $(CONFIGURE)
	cmake --build $(BUILD_DIR)

# The window and barcode-scan (with its module of Qt's picture readers) alone.
programs: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || $(CONFIGURE)
	cmake --build $(BUILD_DIR) --target barcode-reader barcode-scan

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 600 -j $(JOBS) -LE long

soak: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 900 -L long

# Without a display, shows the product working through barcode-scan instead.
run: programs
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(BUILD_DIR)/ui/barcode-reader; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): reading the samples with barcode-scan."; \
	  $(BUILD_DIR)/cli/barcode-scan --symbology jan jan_sample/ean13-*.bmp || true; \
	  $(BUILD_DIR)/cli/barcode-scan --symbology code39 jan_sample/code39-*.bmp || true; \
	  $(BUILD_DIR)/cli/barcode-scan --tolerant --symbology jan jan_sample/photo-*.bmp || true; \
	fi

# Tolerant reading of real pictures: read correctly, wrong and not read, per
# folder, beside what the peers read.
CORPUS ?= ../shared/real-pictures ../shared/real-pictures-jan-family
corpus: build
	scripts/corpus --scan $(BUILD_DIR)/cli/barcode-scan $(CORPUS)

# Benchmarks against the machine's floor and against ZXing-cpp and zbar.
bench: build
	scripts/install-deps bench
	$(BUILD_DIR)/bench/row_bench
	$(BUILD_DIR)/bench/repaint_bench
	bench/compare-cli.sh $(BUILD_DIR)
	bench/compare-tolerant.sh $(BUILD_DIR) $(CORPUS)
	bench/compare-grid.sh $(BUILD_DIR)
	bench/compare-jobs.sh $(BUILD_DIR)
	$(MAKE) --no-print-directory corpus

# A Debian package in $(BUILD_DIR)/package.
package: build
	cd $(BUILD_DIR) && cpack

# The whole test suite under AddressSanitizer (with leak checking) and
# UndefinedBehaviorSanitizer, in its own build folder. Leaks are suppressed only
# inside third-party libraries (tests/sanitize/lsan.supp).
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_REPORTS = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:fast_unwind_on_malloc=0 \
	$(SANITIZER_REPORTS) SOAK_MOVES=3000
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBARCODE_READER_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure --timeout 900 -j $(JOBS) -LE long

# libFuzzer on the decoders, the sampler, picture loading and tolerant reading, FUZZ_SECONDS each,
# from seed corpora made from zint symbols; the corpora grow in $(FUZZ_DIR).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = decoders sampler picture tolerant
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# Picture loading runs inside Qt, whose leak reports need full stacks to be
# told from ours; the other targets keep the fast unwinder.
FUZZ_ENV = ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=$$([ $$target = picture ] && echo 0 || echo 1) \
	$(SANITIZER_REPORTS) QT_QPA_PLATFORM=offscreen
fuzz: deps
	scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBARCODE_READER_FUZZ=ON -DBARCODE_READER_BUILD_TESTS=OFF -DBARCODE_READER_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	cmake --build $(FUZZ_DIR) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	tests/fuzz/make-seeds $(FUZZ_DIR)/seeds
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$target $(FUZZ_DIR)/crashes/$$target; \
	  echo "== fuzz_$$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_ENV) $(FUZZ_DIR)/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/crashes/$$target/ \
	    $(FUZZ_DIR)/corpus/$$target $(FUZZ_DIR)/seeds/$$target \
	    tests/fuzz/regressions/$$target 2>&1 | grep -E "^stat::number_of_executed_units|^stat::peak_rss|ERROR|SUMMARY|Done" || exit 1; \
	  [ -z "$$(ls -A $(FUZZ_DIR)/crashes/$$target)" ] || { echo "fuzz_$$target found a crash"; exit 1; }; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)
