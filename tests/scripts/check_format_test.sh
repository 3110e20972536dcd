#!/usr/bin/env bash
# scripts/check-format on a copy of the checkout's layout: it names exactly the
# files of src/, tests/ and bench/ that clang-format would change, fails while
# there is one, and passes on formatted sources.
#   check_format_test.sh <checkout>
set -uo pipefail
checkout="$1"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

mkdir -p "$tmp/scripts" "$tmp/src/a" "$tmp/tests" "$tmp/bench" "$tmp/build/src"
cp "$checkout/scripts/check-format" "$tmp/scripts/"
cp "$checkout/.clang-format" "$tmp/"
formatted='int twice(int x) {
    return 2 * x;
}
'
printf '%s' "$formatted" >"$tmp/src/a/good.cpp"
printf '%s' "$formatted" >"$tmp/tests/good.h"
printf 'int twice(int x){return 2*x;}\n' >"$tmp/src/a/bad.cpp"
printf '#pragma once\nint  half(int x);\n' >"$tmp/bench/bad.h"
printf 'int x  =  1;\n' >"$tmp/tests/notes.txt"           # not C++: not checked
printf 'int x  =  1;\n' >"$tmp/build/src/generated.cpp"  # outside the three folders

# expect <case> <exit status> <listed files, one per line>
expect() {
  local name="$1" want_status="$2" want_list="$3" out status
  out="$(bash "$tmp/scripts/check-format" 2>&1)"
  status=$?
  local listed
  listed="$(printf '%s\n' "$out" | grep -E '^(src|tests|bench)/' || true)"
  if [ "$status" -ne "$want_status" ] || [ "$listed" != "$want_list" ]; then
    printf 'FAILED: %s (status %s, wanted %s)\n--- output\n%s\n' "$name" "$status" "$want_status" "$out" >&2
    failures=$((failures + 1))
  fi
}

expect "two files differ" 1 "bench/bad.h
src/a/bad.cpp"
clang-format-14 -i "$tmp/src/a/bad.cpp" "$tmp/bench/bad.h"
expect "all formatted" 0 ""

[ "$failures" -eq 0 ]
