# make run: install what is missing, build, start the program.
# make test: the same set-up, then build and run every test.
# make package: the Debian package, build/tamviron_<version>_<arch>.deb.
# make package-check: installs that package on a fresh minimal Debian 12 root.
# make windows: tamviron.exe, its setup and a portable zip, in build-windows/.
# make windows-test: those, and their tests under Wine.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_WIN  ?= build-windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup build build-sanitize package package-check bench clean \
        setup-windows windows windows-test

run: build
	./$(BUILD)/tamviron

test: build build-sanitize
	ctest --test-dir $(BUILD_SAN) --output-on-failure -L sanitize
	ctest --test-dir $(BUILD) --output-on-failure

setup:
	@tools/setup

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: setup
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DTAMVIRON_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)

package: build
	cmake --build $(BUILD) --target package

package-check: package
	tests/package/clean-install.sh "$$(ls -t $(BUILD)/tamviron_*.deb | head -n 1)"

bench: build
	bench/run

setup-windows:
	@tools/setup windows

# Qt for Windows is built once from Debian's source of the host's Qt and kept
# in the user's cache folder (tools/qt-windows).
windows: setup-windows
	@qt="$$(tools/qt-windows)" && \
	cmake -S . -B $(BUILD_WIN) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE="$$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
	    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$(CURDIR)/cmake/mingw-w64-x86_64.cmake"
	cmake --build $(BUILD_WIN) -j $(JOBS) --target tamviron windows-setup windows-zip

windows-test: windows
	cmake --build $(BUILD_WIN) -j $(JOBS)
	ctest --test-dir $(BUILD_WIN) --output-on-failure

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_WIN)
