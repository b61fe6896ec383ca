#!/usr/bin/env bash
# The README's package route configures a build of the tool alone: with the
# route's own configure command (no option beyond the build type), the build
# system holds the tool and its libraries but no test program, benchmark or
# fuzz target, CTest finds no test, and CPack is set up to make the package.
# Configure only: building the tool is the other install checks' business.
#
# Usage: package_route.sh SOURCE_DIR
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

source=$1
require_tools cmake ctest

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

note "cmake -S $source -B build -DCMAKE_BUILD_TYPE=Release"
if ! cmake -S "$source" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release >"$tmp/configure.log" 2>&1; then
  cat "$tmp/configure.log" >&2
  fail "the package route's configure failed"
  finish
fi

# Every target the build knows, one name a line ("... NAME" in the help of both Make and Ninja).
targets=$(cmake --build "$tmp/build" --target help 2>/dev/null | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p; s/^\([^ :]*\): .*/\1/p' | sort -u)
grep -qxF PellixAnimationConsole <<<"$targets" || fail "the build has no target PellixAnimationConsole: $targets"
strays=$(grep -E '(_test|_fuzz)$|^bench_|^listing_floor$|^webp_frames$|^pellix_test_main$|^pellix_e2e_support$|^gtest|^gmock' <<<"$targets" || true)
[ -z "$strays" ] || fail "the package route builds test or benchmark programs: $(tr '\n' ' ' <<<"$strays")"
[ ! -e "$tmp/build/tests" ] || fail "the package route configured the tests (build/tests exists)"

listed=$(cd "$tmp/build" && ctest --show-only 2>&1) || true
grep -q 'Total Tests: 0' <<<"$listed" || grep -q 'No tests were found' <<<"$listed" \
  || fail "CTest finds tests in the package route's build: $(grep 'Total Tests' <<<"$listed")"

[ -f "$tmp/build/CPackConfig.cmake" ] || fail "the package route's build has no CPackConfig.cmake: cpack cannot run"

finish
