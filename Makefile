# make run: install what is missing, build, start the program.
# make test: the same set-up, then build and run every test: Qt 6 in build/
#   (and with sanitizers in build-sanitize/), Qt 5.15 in build-qt5/.
# make package: the Debian package, build/tamviron_<version>_<arch>.deb.
# make package-check: installs that package on a fresh minimal Debian 12 root;
#   builds the package on Debian 11 and on Debian 13 and installs each on a
#   fresh root of its release.
# make desktop-check: the program on headless GNOME Shell and KWin.
# make windows: tamviron.exe, its setup and a portable zip, in build-windows/.
# make windows-test: those, and their tests under Wine.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_QT5  ?= build-qt5
BUILD_WIN  ?= build-windows
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup build build-sanitize build-qt5 package package-check desktop-check bench clean \
        setup-windows windows windows-test

run: build
	./$(BUILD)/tamviron

test: setup build build-sanitize build-qt5
	ctest --test-dir $(BUILD_SAN) --output-on-failure -L sanitize
	ctest --test-dir $(BUILD_QT5) --output-on-failure -L 'inprocess|x11'
	ctest --test-dir $(BUILD) --output-on-failure

setup:
	@tools/setup test

build:
	@tools/setup build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: setup
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DTAMVIRON_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)

build-qt5: setup
	cmake -S . -B $(BUILD_QT5) -DCMAKE_BUILD_TYPE=Release -DTAMVIRON_QT=5
	cmake --build $(BUILD_QT5) -j $(JOBS)

# Only what the package holds is built.
package:
	@tools/setup build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tamviron dist-files
	cd $(BUILD) && cpack --config CPackConfig.cmake

package-check: package
	@tools/setup package-check
	tests/package/clean-install.sh "$$(ls -t $(BUILD)/tamviron_*.deb | head -n 1)" bookworm
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/build-on.sh bullseye $(BUILD)/bullseye
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/clean-install.sh "$$(ls $(BUILD)/bullseye/tamviron_*.deb)" bullseye
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/build-on.sh trixie $(BUILD)/trixie
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/clean-install.sh "$$(ls $(BUILD)/trixie/tamviron_*.deb)" trixie

desktop-check: build
	@tools/setup desktop
	tests/desktop/check.sh $(BUILD)/tamviron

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
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_QT5) $(BUILD_WIN)
