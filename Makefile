# The two commands of the README. Everything builds into build/.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests start JVMs, servers and GL contexts: a few at a time is enough.
TEST_JOBS ?= 4

.PHONY: play test test-sanitize build configure bootstrap format-check

bootstrap:
	scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game in a window; without a display, one line naming the headless mode instead.
play: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "make play: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set); run it headless: $(BUILD)/bin/kestro --headless --script FILE --shots DIR (see README)"; \
	else \
		$(BUILD)/bin/kestro; \
	fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS)

# The same suite under the address and undefined-behaviour sanitizers, in build-asan/.
SANITIZE_BUILD ?= build-asan

test-sanitize: bootstrap
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DKESTRO_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(TEST_JOBS)

# Fails when a source differs from what clang-format makes of it (CI runs it first).
format-check: bootstrap
	scripts/check-format
