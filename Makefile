# The two commands of the README. Both install missing Debian packages first.
ARGS ?=
GEN := -G Ninja

.PHONY: run test deps build-run build-test build-tsan package clean

deps:
	scripts/install-deps

build-run: deps
	cmake -S . -B build/run $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_TESTS=OFF
	cmake --build build/run

run: build-run
	build/run/ZorvikVRClient $(ARGS)

build-test: deps
	cmake -S . -B build/test $(GEN) -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON
	cmake --build build/test

# The threaded LAN service tests once more under ThreadSanitizer.
build-tsan: deps
	cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_TSAN=ON
	cmake --build build/tsan --target tsan_tests

test: build-test build-tsan
	cd build/test && ctest --output-on-failure
	cd build/tsan && ctest --output-on-failure -L tsan

# The Debian package: a release build installed under /usr, packed by CPack
# into build/package/zorvikvrclient_<version>_<arch>.deb.
package: deps
	cmake -S . -B build/package $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build/package
	cd build/package && cpack -G DEB

clean:
	rm -rf build
