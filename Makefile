# The two commands of the README. Both install missing Debian packages first.
ARGS ?=
GEN := -G Ninja

.PHONY: run test deps build-run build-test build-tsan clean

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

clean:
	rm -rf build
