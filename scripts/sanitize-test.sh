#!/usr/bin/env bash
# Builds everything (program, tests, benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/asan and runs the whole suite there.
# The first finding stops the test that made it, with its stack. Compiler
# warnings are the ./test build's business (-Werror there); this build
# reports what the sanitizers find.
#   scripts/sanitize-test.sh [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" test

build="$here/build/asan"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DQUILLORY_ASSERTS=ON -DQUILLORY_SANITIZE=ON >/dev/null
cmake --build "$build"
cd "$build"
exec ctest --output-on-failure -j"$(nproc)" "$@"
