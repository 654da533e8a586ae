# Two commands set everything up on a fresh Debian 12 machine: `make run` and `make test`.
SHELL := /bin/bash
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# The tests drive the windows with WebDriver, which only an automation build allows; `make build`,
# `make run` and `make bench` build without it, as a release does.
AUTOMATION ?= OFF
test unit-test e2e-test: AUTOMATION = ON

.PHONY: all deps page build run test unit-test page-test e2e-test bench clean

all: build

deps:
	@scripts/ensure-deps.sh

page/node_modules/.package-lock.json: page/package-lock.json
	cd page && npm ci --no-audit --no-fund
	@touch $@

page: deps page/node_modules/.package-lock.json
	cd page && npm run build

build: page
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCALMORA_AUTOMATION=$(AUTOMATION) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j$$(nproc)

run: build
	./$(BUILD_DIR)/calmora

unit-test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$$(nproc)

page-test: page
	cd page && npm run typecheck && npm test

e2e-test: build
	tests/e2e/run-all.sh

test: unit-test page-test e2e-test

bench: build
	bench/memory.sh
	bench/break_latency.sh

clean:
	rm -rf $(BUILD_DIR) dist
