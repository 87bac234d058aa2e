# The two commands: `make run` starts the game, `make test` runs every test.
# Both install what is missing, configure and build first.
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test asan bench fuzz package docs clean windows windows32 test-windows windows-package

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: build
	@build/bin/quorrel

# Every test: the native suites, then the Windows build's under wine (the
# result is the worse of the two; both always run).
test: build windows
	@status=0; ctest --preset default -j $(JOBS) || status=1; \
	bash scripts/wine-ctest -j $(JOBS) || status=1; exit $$status

# The Windows programs (mingw-w64) into build-windows/bin/, with the data the
# native build's asset tool makes; their tests run under wine.
windows: build
	@bash scripts/setup --windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

test-windows: windows
	@bash scripts/wine-ctest -j $(JOBS)

# The Windows download: a zip and an installer, into build-windows/package/.
windows-package: windows
	@bash scripts/windows-package

# The 32-bit Windows build: compiles and links, not run.
windows32: build
	@bash scripts/setup --windows
	@cmake --preset windows32 >/dev/null
	@cmake --build --preset windows32 -j $(JOBS)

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
	@rm -rf build build-debug build-asan build-fuzz build-windows build-windows32
