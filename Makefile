# The two commands: `make run` starts the game, `make test` runs every test.
# Both install what is missing, configure and build first.
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test asan bench fuzz package docs clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: build
	@build/bin/quorrel

test: build
	@ctest --preset default -j $(JOBS)

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

bench: build
	@for b in build/bin/bench-*; do echo "== $$b"; $$b; done

fuzz:
	@bash scripts/setup --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# The Debian package of the game and the framework, into build/package/.
package: build
	@bash scripts/setup --package
	@cd build && cpack -G DEB

# The framework's reference from its public headers, into build/docs/html/.
docs:
	@bash scripts/setup --docs
	@mkdir -p build/docs
	@doxygen Doxyfile

clean:
	@rm -rf build build-debug build-asan build-fuzz
