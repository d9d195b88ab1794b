# Every target makes .venv and installs what it needs there. Rebuilds are incremental.

SHELL := bash
.SHELLFLAGS := -o pipefail -c

PYTHON ?= python3
CLANG ?= clang++
SECONDS ?= 60
BIN := $(CURDIR)/.venv/bin
export PATH := $(BIN):$(PATH)

INSTALL := $(BIN)/pip install --quiet --no-build-isolation --no-deps
CXX_FILES := $(shell find src fuzz -name '*.h' -o -name '*.cpp')

.PHONY: build example test sanitize fuzz bench lint format clean
.PRECIOUS: .venv/group-%

build: .venv/group-build
	$(INSTALL) -Cbuild-dir=build/release -Ccmake.define.CMAKE_COMPILE_WARNING_AS_ERROR=ON .

example: build
	$(BIN)/python examples/quickstart.py

test: build .venv/group-test
	$(BIN)/pytest -q $(TESTS)

# The tests again, on a build with sanitizers. Also: `make sanitize SCALAR=OFF` for the vector
# kernels, and `make sanitize SANITIZERS=thread` for the worker pool. This needs Linux and GCC.
SANITIZERS ?= address,undefined
SCALAR ?= ON
SANITIZED = $(CURDIR)/build/sanitize-$(if $(findstring thread,$(SANITIZERS)),tsan,asan)-$(SCALAR)
# The C++ library is loaded first: its `new` throws when memory runs out, while the sanitizer's
# would abort. The interpreter never frees all that it has, so leaks have a test of their own.
RUNTIMES = libstdc++.so $(if $(findstring thread,$(SANITIZERS)),libtsan.so,libasan.so)
sanitize: .venv/group-build .venv/group-test
	$(INSTALL) --upgrade --target $(SANITIZED)/site -Cbuild-dir=$(SANITIZED) -Cinstall.strip=false \
		-Ccmake.define.TAMSKET_SANITIZE=$(SANITIZERS) -Ccmake.define.TAMSKET_SCALAR_KERNELS=$(SCALAR) .
	LD_PRELOAD="$(foreach runtime,$(RUNTIMES),$(shell $(CXX) -print-file-name=$(runtime)))" \
	ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0:verify_asan_link_order=0 \
	TSAN_OPTIONS=allocator_may_return_null=1:halt_on_error=1:die_after_fork=0 \
	UBSAN_OPTIONS=print_stacktrace=1 PYTHONMALLOC=malloc PYTHONPATH=$(SANITIZED)/site \
		$(BIN)/python -m pytest -q --capture=sys $(TESTS) 2>&1 \
		| sed -u '/Sanitizer failed to allocate/d'

# The corpus grows from run to run, and an input that fails is left in build/fuzz.
fuzz: build .venv/group-test
	$(BIN)/cmake -S . -B build/fuzz -G Ninja --log-level=WARNING -DCMAKE_CXX_COMPILER=$(CLANG) \
		-DTAMSKET_FUZZ=ON -DTAMSKET_SANITIZE=address,undefined
	$(BIN)/cmake --build build/fuzz
	$(BIN)/python fuzz/make_seeds.py build/fuzz/corpus
	cd build/fuzz && ./load_and_query -max_total_time=$(SECONDS) -timeout=10 -malloc_limit_mb=64 \
		-verbosity=0 -print_funcs=0 -print_final_stats=1 corpus

# `make bench ONLY="kd-build threads"` runs the workloads and studies named.
bench: build .venv/group-bench
	$(BIN)/python -m benchmarks $(ONLY)

lint: build .venv/group-lint
	$(BIN)/clang-format --dry-run --Werror $(CXX_FILES)
	$(BIN)/ruff format --check .
	$(BIN)/ruff check .
	$(BIN)/mypy examples
	$(BIN)/python -m mypy.stubtest --concise --allowlist tests/stub_allowlist.txt \
		--ignore-unused-allowlist tamsket
	find src -name '*.cpp' | xargs -P $(shell getconf _NPROCESSORS_ONLN) -n 1 \
		$(BIN)/clang-tidy --quiet -p build/release

format: .venv/group-lint
	$(BIN)/clang-format -i $(CXX_FILES)
	$(BIN)/ruff check --quiet --select I --fix .
	$(BIN)/ruff format .

clean:
	rm -rf .venv build dist

.venv/created:
	$(PYTHON) -m venv .venv
	$(BIN)/pip install --quiet 'pip>=25.1'
	touch $@

.venv/group-%: pyproject.toml .venv/created
	$(BIN)/pip install --quiet --group $*
	touch $@
