# Every target makes .venv and installs what it needs there. Rebuilds are incremental.

PYTHON ?= python3
CLANG ?= clang++
SECONDS ?= 60
BIN := $(CURDIR)/.venv/bin
export PATH := $(BIN):$(PATH)

INSTALL := $(BIN)/pip install --quiet --no-build-isolation --no-deps
CXX_FILES := $(shell find src $(wildcard fuzz) -name '*.h' -o -name '*.cpp')

.PHONY: build example test fuzz lint format clean
.PRECIOUS: .venv/group-%

build: .venv/group-build
	$(INSTALL) -Cbuild-dir=build/release -Ccmake.define.CMAKE_COMPILE_WARNING_AS_ERROR=ON .

example: build
	$(BIN)/python examples/quickstart.py

test: build .venv/group-test
	$(BIN)/pytest -q

# The corpus grows from run to run, and an input that fails is left in build/fuzz.
fuzz: build .venv/group-test
	$(BIN)/cmake -S . -B build/fuzz -G Ninja --log-level=WARNING -DCMAKE_CXX_COMPILER=$(CLANG) \
	  -DTAMSKET_FUZZ=ON -DTAMSKET_SANITIZE=address,undefined
	$(BIN)/cmake --build build/fuzz
	$(BIN)/python fuzz/make_seeds.py build/fuzz/corpus
	cd build/fuzz && ./load_and_query -max_total_time=$(SECONDS) -timeout=10 -malloc_limit_mb=64 \
	  -verbosity=0 -print_funcs=0 -print_final_stats=1 corpus

lint: build .venv/group-lint
	$(BIN)/clang-format --dry-run --Werror $(CXX_FILES)
	$(BIN)/ruff format --check .
	$(BIN)/ruff check .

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
