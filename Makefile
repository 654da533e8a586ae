# Two commands set everything up on a fresh Debian 12 or 13 machine: `make run` and `make test`.
SHELL := /bin/bash
# `make build` and `make run` build the programs alone in $(BUILD_DIR), as a release is built, and
# install only what building and running need. The tests drive the windows with WebDriver, which
# only an automation build allows: they build in a folder of their own, $(TEST_BUILD_DIR), with
# the unit tests, so switching between the two rebuilds nothing.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
BUILD_TYPE ?= RelWithDebInfo
# Runs of each benchmark that `make bench` takes its medians and maxima over.
BENCH_RUNS ?= 3
# The unit tests and the fuzz targets' corpora under AddressSanitizer and UBSan.
SANITIZE_DIR ?= build-sanitize
SANITIZER_ENV := G_SLICE=always-malloc G_DEBUG=gc-friendly ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# `make install` puts Calmora under $(DESTDIR)$(PREFIX); `make deb` leaves the package in $(DEB_DIR).
PREFIX ?= /usr/local
DEB_DIR ?= build-deb
# `make fuzz FUZZ_TARGET=records FUZZ_SECONDS=600`: libFuzzer (clang) on one target of host/fuzz/.
FUZZ_DIR ?= build-fuzz
FUZZ_TARGET ?= records
FUZZ_SECONDS ?= 600

.PHONY: all deps test-deps page build test-build run install uninstall deb test format-check unit-test page-test e2e-test \
	sanitize-build sanitize-test fuzz-replay fuzz bench clean

all: build

deps:
	@scripts/ensure-deps.sh run

test-deps:
	@scripts/ensure-deps.sh test

page/node_modules/.package-lock.json: page/package-lock.json
	cd page && npm ci --no-audit --no-fund
	@touch $@

page: deps page/node_modules/.package-lock.json
	cd page && npm run build

build: page
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCALMORA_AUTOMATION=OFF \
		-DCALMORA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j$$(nproc)

test-build: test-deps page
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCALMORA_AUTOMATION=ON \
		-DCALMORA_BUILD_TESTS=ON -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(TEST_BUILD_DIR) -j$$(nproc)

run: build
	./$(BUILD_DIR)/calmora

# CMake lists what it installed in $(BUILD_DIR)/install_manifest.txt; `make uninstall` (with the
# same DESTDIR) removes exactly that.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR)

uninstall:
	DESTDIR="$(DESTDIR)" scripts/uninstall.sh $(BUILD_DIR)/install_manifest.txt

deb: page
	@scripts/ensure-deps.sh deb
	scripts/build-deb.sh $(DEB_DIR)

unit-test: test-build
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j$$(nproc) -LE fuzz

sanitize-build: test-deps page
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DCALMORA_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SANITIZE_DIR) -j$$(nproc) --target calmora_checks

sanitize-test: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j$$(nproc) -LE "fuzz|build"

# Each fuzz target once over every input of its corpus (host/fuzz/corpora/<target>/).
fuzz-replay: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j$$(nproc) -L fuzz

# New inputs go to $(FUZZ_DIR)/corpora/<target>, crashes to $(FUZZ_DIR)/findings/<target>. Keep what
# is worth keeping with libFuzzer's -merge=1 into host/fuzz/corpora/<target>.
fuzz:
	@scripts/ensure-deps.sh fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCALMORA_FUZZ=ON \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j$$(nproc) --target calmora_fuzz_$(FUZZ_TARGET)
	mkdir -p $(FUZZ_DIR)/corpora/$(FUZZ_TARGET) $(FUZZ_DIR)/findings/$(FUZZ_TARGET)
	$(FUZZ_DIR)/fuzz/calmora_fuzz_$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -dict=host/fuzz/json.dict \
		-artifact_prefix=$(FUZZ_DIR)/findings/$(FUZZ_TARGET)/ \
		$(FUZZ_DIR)/corpora/$(FUZZ_TARGET) host/fuzz/corpora/$(FUZZ_TARGET)

page-test: test-deps page
	cd page && npm run typecheck && npm test

# tests/e2e/package.test.sh checks the package that `make deb` leaves in $(DEB_DIR).
e2e-test: test-build deb
	CALMORA_BUILD_DIR=$(abspath $(TEST_BUILD_DIR)) CALMORA_DEB_DIR=$(abspath $(DEB_DIR)) tests/e2e/run-all.sh

# Every host file follows .clang-format (scripts/check-format.sh --fix reformats).
format-check: test-deps
	scripts/check-format.sh

test: format-check unit-test sanitize-test fuzz-replay page-test e2e-test

bench: test-deps build
	CALMORA_BUILD_DIR=$(abspath $(BUILD_DIR)) bench/run.sh --runs $(BENCH_RUNS)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(DEB_DIR) dist dist-native
