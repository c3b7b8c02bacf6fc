# make run   builds orvik and starts it here, with the bundled orvik.ini and DE200 file
# make install  builds and installs orvik, oscelem, the man page, the data and
#               the Python module orvik
#               under PREFIX (default /usr/local; the module in
#               PREFIX/lib/python3.11/dist-packages)
# make readme  builds orvik and rewrites the README's examples of output
#              from what it prints (scripts/readme-examples)
# make test  installs what the tests need, builds, runs every test, then again
#            with AddressSanitizer and UndefinedBehaviorSanitizer, then runs the
#            fuzz targets for a bounded time; both test builds treat compiler
#            warnings as errors
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD_DEPS = g++ cmake make pkg-config nlohmann-json3-dev liberfa-dev tzdata pybind11-dev \
             python3-numpy python3-dev
TEST_DEPS = $(BUILD_DEPS) libgtest-dev libpluto-jpl-eph-dev python3-jplephem clang \
            librsvg2-bin libxml2-utils python3 python3-astropy python3-pytest \
            python3-pandas

.PHONY: run build install readme test clean

build:
	sh scripts/install-deps $(BUILD_DEPS)
	cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF
	cmake --build build-run -j $(JOBS)

run: build
	./build-run/orvik

readme: build
	sh scripts/install-deps python3
	/usr/bin/python3 scripts/readme-examples build-run/orvik

install:
	sh scripts/install-deps $(BUILD_DEPS)
	cmake -S . -B build-install -DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF \
	      -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build-install -j $(JOBS)
	cmake --install build-install

test:
	sh scripts/install-deps $(TEST_DEPS)
	sh scripts/install-deps libclang-rt-$$(clang -dumpversion | cut -d. -f1)-dev
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_TESTS=ON -DORVIK_WERROR=ON
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DORVIK_SANITIZE=ON -DORVIK_WERROR=ON
	cmake --build build-san -j $(JOBS)
	cd build-san && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_TSAN=ON -DORVIK_WERROR=ON
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)
	sh fuzz/run

clean:
	rm -rf build build-run build-san build-tsan build-fuzz build-install
