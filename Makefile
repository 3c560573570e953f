# The two commands of the README. Everything builds into build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests start JVMs, servers and GL contexts: a few at a time is enough.
TEST_JOBS ?= 4

.PHONY: test build configure bootstrap

bootstrap:
	scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS)
