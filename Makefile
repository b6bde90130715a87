# make run: install what is missing, build, start the program.
# make test: the same set-up, then build and run every test: Qt 6 in build/
#   (and with sanitizers in build-sanitize/), Qt 5.15 in build-qt5/.
# make package: the Debian package, build/tamviron_<version>_<arch>.deb.
# make package-check: installs that package on a fresh minimal Debian 12 root;
#   builds the package on Debian 11 and on Debian 13 and installs each on a
#   fresh root of its release.
# make desktop-check: the program on headless GNOME Shell and KWin.
# make windows: tamviron.exe and tamviron-journal.exe for 64-bit Windows 10
#   and 11 (Qt 6) in build-windows/, and for Windows 7 SP1 and later, 32-bit
#   (Qt 5.15), in build-windows32/; one setup and one portable zip with both
#   in build-windows/, and an MSI in each tree.
# make windows-test: those, and their tests under Wine.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_QT5  ?= build-qt5
BUILD_WIN  ?= build-windows
BUILD_WIN32 ?= build-windows32
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup build build-sanitize build-qt5 package package-check desktop-check bench bench-wine \
        clean setup-windows windows windows-test package-install-bookworm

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

# The sanitizer and Qt 5 trees build only what the tests they run need.
build-sanitize: setup
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DTAMVIRON_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS) --target tests-sanitize

build-qt5: setup
	cmake -S . -B $(BUILD_QT5) -DCMAKE_BUILD_TYPE=Release -DTAMVIRON_QT=5
	cmake --build $(BUILD_QT5) -j $(JOBS) --target tests-inprocess tests-x11

# Only what the package holds is built.
package:
	@tools/setup build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tamviron tamviron-journal tamviron-deliver dist-files
	cd $(BUILD) && cpack --config CPackConfig.cmake

package-check: package
	@tools/setup package-check
	$(MAKE) package-install-bookworm
	$(MAKE) package-build-bullseye
	$(MAKE) package-install-bullseye
	$(MAKE) package-build-trixie
	$(MAKE) package-install-trixie

# Its parts, one root each: the package made here installed on Debian 12; the
# package built on Debian 11 or 13 (in build/SUITE/), then installed there.
package-install-bookworm:
	tests/package/clean-install.sh "$$(ls -t $(BUILD)/tamviron_*.deb | head -n 1)" bookworm
package-build-%:
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/build-on.sh $* $(BUILD)/$*
package-install-%:
	PACKAGE_CACHE=$(abspath $(BUILD)) tests/package/clean-install.sh "$$(ls $(BUILD)/$*/tamviron_*.deb)" $*

desktop-check: build
	@tools/setup desktop
	tests/desktop/check.sh $(BUILD)/tamviron

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	bench/run

# bench/wine: the Windows build under Wine against its floor.
bench-wine: build windows
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	cmake --build $(BUILD_WIN) -j $(JOBS) --target floor
	cmake --build $(BUILD_WIN32) -j $(JOBS) --target floor
	bench/wine

setup-windows:
	@tools/setup windows

# Qt and libxlsxwriter for Windows are built once from Debian's sources of the
# host's and kept in the user's cache folder (tools/qt-windows, for 64 bits
# Qt 6; tools/qt5-windows32, for 32 bits Qt 5.15; tools/xlsxwriter-windows).
# The 32-bit tree comes first: the 64-bit one's setup and zip carry its
# programs, and its tests install that setup.
windows: setup-windows
	@qt5="$$(JOBS=$(JOBS) tools/qt5-windows32)" && xlsx="$$(JOBS=$(JOBS) tools/xlsxwriter-windows --32)" && \
	cmake -S . -B $(BUILD_WIN32) -DCMAKE_BUILD_TYPE=Release -DTAMVIRON_QT=5 \
	    -DCMAKE_TOOLCHAIN_FILE="$(CURDIR)/cmake/mingw-w64-i686.cmake" -DTAMVIRON_QT_PREFIX="$$qt5" \
	    -DTAMVIRON_XLSXWRITER_PREFIX="$$xlsx" -DTAMVIRON_WINDOWS64_DIR="$(abspath $(BUILD_WIN))"
	cmake --build $(BUILD_WIN32) -j $(JOBS) --target tamviron tamviron-journal windows-msi
	@qt="$$(tools/qt-windows)" && xlsx="$$(JOBS=$(JOBS) tools/xlsxwriter-windows)" && \
	cmake -S . -B $(BUILD_WIN) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE="$$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
	    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$(CURDIR)/cmake/mingw-w64-x86_64.cmake" \
	    -DTAMVIRON_XLSXWRITER_PREFIX="$$xlsx" -DTAMVIRON_WINDOWS32_DIR="$(abspath $(BUILD_WIN32))"
	cmake --build $(BUILD_WIN) -j $(JOBS) --target tamviron tamviron-journal windows-setup windows-zip windows-msi

windows-test: windows
	cmake --build $(BUILD_WIN32) -j $(JOBS)
	cmake --build $(BUILD_WIN) -j $(JOBS)
	ctest --test-dir $(BUILD_WIN32) --output-on-failure
	ctest --test-dir $(BUILD_WIN) --output-on-failure

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_QT5) $(BUILD_WIN) $(BUILD_WIN32)
