# Pellora build entry points. `make run` and `make test` do all set-up on a fresh
# Debian 12 machine: packages, front-end dependencies, build, then run or test.
# Each build is a preset in CMakePresets.json: debug (make build, make test), tsan (make test),
# release (make run), bench (make bench).
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: deps build frontend test test-native test-tsan test-frontend run bench clean

deps:
	@scripts/install-deps

frontend: deps
	@scripts/build-frontend

build: deps frontend
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

test-native: build
	ctest --preset debug -j $(JOBS)

# The threaded parts' tests again under ThreadSanitizer: only their test programs are built.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

test-frontend: frontend
	@scripts/test-frontend

test: test-native test-tsan test-frontend

run: deps frontend
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/run-demo build-run

bench: deps frontend
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/run-bench build-bench

clean:
	rm -rf build build-run build-bench build-tsan
