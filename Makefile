# The two commands of the quick start: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench clean format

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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)
