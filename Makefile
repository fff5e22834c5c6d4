# Velmora: `make test` (everything CI runs) and `make run` (the main job).
# Both install what is missing first and can be run again at any time.

R_LIB     := $(CURDIR)/.rlib
BUILD_DIR := $(CURDIR)/build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PKG       := Velmora
VERSION   := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL   := $(PKG)_$(VERSION).tar.gz
RSCRIPT   := R_LIBS=$(R_LIB) Rscript

# Sanitizer and fuzzing builds (clang): ASan+UBSan tree with the fuzz targets, TSan tree.
CLANGXX            ?= clang++-14
ASAN_DIR           := $(BUILD_DIR)-asan
TSAN_DIR           := $(BUILD_DIR)-tsan
SANITIZER_CMAKE    := -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVELMORA_BUILD_BENCH=OFF
FUZZ_SECONDS       ?= 60
FUZZ_SMOKE_SECONDS ?= 5
# The one-node SLURM cluster the R tests submit jobs to (tools/slurm): started
# before them and stopped after, also when they fail.
SLURM_DIR          := $(BUILD_DIR)/slurm
WITH_SCHEDULER     := tools/slurm/with-scheduler.sh $(SLURM_DIR)
# The tests that start threads, run again under ThreadSanitizer (ctest name pattern).
TSAN_TESTS         := SegmentedRun|LegacyConfig|ConsoleTest|Threads|Concurrent|RunEngine|ConfigRunFiles
export UBSAN_OPTIONS = print_stacktrace=1

.PHONY: test run deps cpp cpp-test kestrune bench r-build r-install r-test r-check site site-test \
	asan-build sanitize fuzz fuzz-smoke r-valgrind format-check lint clean

test: deps format-check lint cpp-test sanitize fuzz-smoke r-check site-test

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

# The C++ benchmarks, then the R runs against runif at a million persons (the
# fastest of three processes per case: the figures of one scatter on a busy
# machine), then threads against the machine's capacity at 10^7 persons, then
# cigarettes per day by person and age against the run that made them, then
# one substream per person and paired comparisons at 10^6 persons, then runs on
# future workers against the one-machine run.
bench: cpp r-install
	tools/run-benchmarks.sh $(BUILD_DIR)
	$(RSCRIPT) bench/bench_r_runs.R --repeat 3 1000000
	$(RSCRIPT) bench/bench_threads.R
	$(RSCRIPT) bench/bench_cpd_long.R
	$(RSCRIPT) bench/bench_compare.R
	$(RSCRIPT) bench/bench_future.R

# The package tarball, built from a copy of the sources (see .Rbuildignore),
# with its vignettes built (R CMD build installs the package in a temporary
# library to run them). Package compilations use $(JOBS) jobs.
R_MAKEFLAGS := MAKEFLAGS=-j$(JOBS)
r-build:
	rm -f $(PKG)_*.tar.gz
	$(R_MAKEFLAGS) R CMD build --no-manual .

r-install: r-build
	mkdir -p $(R_LIB)
	$(R_MAKEFLAGS) R CMD INSTALL --library=$(R_LIB) $(TARBALL)

r-test: r-install
	$(WITH_SCHEDULER) env R_LIBS=$(R_LIB) Rscript -e 'testthat::test_dir("tests/testthat", package = "$(PKG)", load_package = "installed", stop_on_failure = TRUE)'

# R CMD check installs into its own library, runs the testthat tests (with
# the SLURM cluster up) and the vignettes' code, and builds the vignettes
# again; any error or warning fails the target. The package is also installed
# for `make run`.
r-check: r-install
	$(WITH_SCHEDULER) env _R_CHECK_FORCE_SUGGESTS_=false $(R_MAKEFLAGS) R_LIBS=$(R_LIB) \
	  R CMD check --no-manual $(TARBALL) || \
	  { cat $(PKG).Rcheck/tests/testthat.Rout.fail 2>/dev/null; exit 1; }
	@if grep -q "^Status:.*WARNING" $(PKG).Rcheck/00check.log; then \
	  echo "R CMD check reported warnings"; exit 1; fi

# The pkgdown site of the package installed in $(R_LIB), into build/site (see
# _pkgdown.yml); offline, it does not look the package up on CRAN.
SITE_DIR := $(BUILD_DIR)/site
site: r-install
	rm -rf $(SITE_DIR)
	$(RSCRIPT) -e 'options(pkgdown.internet = FALSE); pkgdown::build_site(install = FALSE, new_process = FALSE, preview = FALSE)'

# Every page of the site opened in headless Chromium: fails on a missing page,
# image, local resource or internal link (tools/site-check; its own test first
# shows that it finds each of these in a site made to hold them).
SITE_CHECK := tools/site-check
site-test: site $(SITE_CHECK)/node_modules/.package-lock.json
	node --test $(SITE_CHECK)/check-site.test.mjs
	node $(SITE_CHECK)/check-site.mjs $(SITE_DIR)

$(SITE_CHECK)/node_modules/.package-lock.json: $(SITE_CHECK)/package.json $(SITE_CHECK)/package-lock.json
	cd $(SITE_CHECK) && npm ci --no-audit --no-fund

# Every C++ file formatted as .clang-format says; `clang-format -i` on the
# files it lists mends them.
FORMAT_DIRS := src cli tests/cpp bench
format-check:
	find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

# lintr over the package's R code with the settings in .lintr; any lint fails.
lint:
	Rscript -e 'lints <- lintr::lint_dir("R"); print(lints); quit(status = length(lints) > 0)'

# The C++ core, tests and fuzz targets built with AddressSanitizer +
# UndefinedBehaviorSanitizer (any finding stops the program).
asan-build:
	cmake -S . -B $(ASAN_DIR) $(SANITIZER_CMAKE) -DVELMORA_SANITIZE=address,undefined \
	  -DVELMORA_BUILD_FUZZ=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

# Every C++ test under ASan+UBSan; the threaded ones under ThreadSanitizer.
sanitize: asan-build
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_DIR) $(SANITIZER_CMAKE) -DVELMORA_SANITIZE=thread
	cmake --build $(TSAN_DIR) -j $(JOBS) --target velmora_tests
	ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# Every fuzz target for FUZZ_SECONDS; a crash, leak, timeout or out-of-memory
# fails and keeps its reproducer (see tools/run-fuzz.sh).
fuzz: asan-build
	tools/run-fuzz.sh $(ASAN_DIR) $(FUZZ_SECONDS)

# Each fuzz target briefly over its corpus (part of `make test`).
fuzz-smoke: asan-build
	tools/run-fuzz.sh $(ASAN_DIR) $(FUZZ_SMOKE_SECONDS)

# The R tests under valgrind's memcheck (slow; not part of `make test`).
r-valgrind: r-install
	R_LIBS=$(R_LIB) R -d "valgrind --error-exitcode=1 --leak-check=full" --vanilla -e \
	  'testthat::test_dir("tests/testthat", package = "$(PKG)", load_package = "installed", stop_on_failure = TRUE)'

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(R_LIB) $(PKG)_*.tar.gz $(PKG).Rcheck \
	  $(SITE_CHECK)/node_modules
