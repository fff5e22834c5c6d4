# Velmora: `make test` (everything CI runs) and `make run` (the main job).
# Both install what is missing first and can be run again at any time.

R_LIB     := $(CURDIR)/.rlib
BUILD_DIR := $(CURDIR)/build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PKG       := Velmora
VERSION   := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL   := $(PKG)_$(VERSION).tar.gz
RSCRIPT   := R_LIBS=$(R_LIB) Rscript

.PHONY: test run deps cpp cpp-test kestrune bench r-build r-install r-test r-check r-vignette \
	sanitize r-valgrind clean

test: deps cpp-test r-check r-vignette

run: deps r-install
	$(RSCRIPT) tools/run-main.R

deps:
	@tools/install-deps.sh

cpp:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The console program alone: build/kestrune.
kestrune:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrune

cpp-test: cpp
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: cpp
	tools/run-benchmarks.sh $(BUILD_DIR)

# The package tarball, built from a copy of the sources (see .Rbuildignore).
r-build:
	rm -f $(PKG)_*.tar.gz
	R CMD build --no-build-vignettes --no-manual .

r-install: r-build
	mkdir -p $(R_LIB)
	R CMD INSTALL --library=$(R_LIB) $(TARBALL)

r-test: r-install
	$(RSCRIPT) -e 'testthat::test_dir("tests/testthat", package = "$(PKG)", load_package = "installed", stop_on_failure = TRUE)'

# R CMD check installs into its own library and runs the testthat tests; any
# error or warning fails the target. The package is also installed for `make run`.
# The tarball carries the vignette source only (building it in R CMD build would
# compile the package once more), so check leaves vignettes to r-vignette.
r-check: r-install
	_R_CHECK_FORCE_SUGGESTS_=false R_LIBS=$(R_LIB) R CMD check --no-manual --ignore-vignettes \
	  $(TARBALL) || \
	  { cat $(PKG).Rcheck/tests/testthat.Rout.fail 2>/dev/null; exit 1; }
	@if grep -q "^Status:.*WARNING" $(PKG).Rcheck/00check.log; then \
	  echo "R CMD check reported warnings"; exit 1; fi

# The vignette, built and run against the package installed in $(R_LIB):
# build/vignettes/getting-started.html.
r-vignette: r-install
	rm -rf $(BUILD_DIR)/vignettes && mkdir -p $(BUILD_DIR)/vignettes
	cp vignettes/*.Rmd $(BUILD_DIR)/vignettes/
	cd $(BUILD_DIR)/vignettes && \
	  $(RSCRIPT) -e 'for (f in list.files(pattern = "[.]Rmd$$")) tools::buildVignette(f, dir = ".")'

# AddressSanitizer + UndefinedBehaviorSanitizer over the C++ tests; ThreadSanitizer
# separately (the segmented run starts worker threads).
sanitize:
	cmake -S . -B $(BUILD_DIR)-asan -DVELMORA_SANITIZE=address,undefined -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	ctest --test-dir $(BUILD_DIR)-asan --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD_DIR)-tsan -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-tsan -j $(JOBS)
	ctest --test-dir $(BUILD_DIR)-tsan --output-on-failure -j $(JOBS)

# The R tests under valgrind's memcheck (slow; not part of `make test`).
r-valgrind: r-install
	R_LIBS=$(R_LIB) R -d "valgrind --error-exitcode=1 --leak-check=full" --vanilla -e \
	  'testthat::test_dir("tests/testthat", package = "$(PKG)", load_package = "installed", stop_on_failure = TRUE)'

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BUILD_DIR)-tsan $(R_LIB) $(PKG)_*.tar.gz $(PKG).Rcheck
