# The two commands of the quick start: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench sanitize clean format

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 600

# Without a display, shows the product working through barcode-scan instead.
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  $(BUILD_DIR)/ui/barcode-reader; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): reading the samples with barcode-scan."; \
	  $(BUILD_DIR)/cli/barcode-scan --symbology jan jan_sample/ean13-*.bmp || true; \
	  $(BUILD_DIR)/cli/barcode-scan --symbology code39 jan_sample/code39-*.bmp || true; \
	fi

# Benchmarks against the machine's floor and against ZXing-cpp and zbar.
bench: build
	$(BUILD_DIR)/bench/row_bench
	$(BUILD_DIR)/bench/repaint_bench
	bench/compare-cli.sh $(BUILD_DIR)

# The whole test suite under AddressSanitizer (with leak checking) and
# UndefinedBehaviorSanitizer, in its own build folder. Leaks are suppressed only
# inside third-party libraries (tests/sanitize/lsan.supp).
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	SOAK_MOVES=3000
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBARCODE_READER_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure --timeout 900

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)
