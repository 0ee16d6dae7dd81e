#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   tools/run-tests.sh              the normal build, in build/
#   tools/run-tests.sh --sanitize   an AddressSanitizer + UBSan build, in build-asan/
#   tools/run-tests.sh --tsan       a ThreadSanitizer build, in build-tsan/, which runs
#                                   the tests tests/CMakeLists.txt does not leave out
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# The project's own code builds without a single warning.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEMTARO_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-asan"
  options=(-DCMAKE_BUILD_TYPE=Debug -DLEMTARO_SANITIZE=ON -DLEMTARO_WERROR=ON)
  # Leaks inside the system's own libraries (fontconfig, Qt's platform code,
  # ALSA) are not ours to mend; ours are still reported.
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  # A failed allocation must come back as a null pointer or std::bad_alloc,
  # as without the sanitizer: the engine turns it into a plain error.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "${1:-}" = "--tsan" ]; then
  build="$root/build-tsan"
  # Optimised, as a run under ThreadSanitizer is several times slower.
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEMTARO_SANITIZE_THREADS=ON -DLEMTARO_WERROR=ON)
  # The first race ends the test program, which then fails; Qt's own false
  # reports are suppressed (tests/tsan.supp says why). A failed allocation
  # comes back as without the sanitizer, as under ASan.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$root/tests/tsan.supp"
fi

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Tests never use the real desktop or sound card: widgets run offscreen and
# audio goes through a file-backed ALSA device that each test sets up.
unset DISPLAY WAYLAND_DISPLAY
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
