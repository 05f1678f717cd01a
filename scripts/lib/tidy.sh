# shellcheck shell=bash
# clang-tidy runs shared by scripts/check-tidy (the whole tree) and scripts/tidy-changed (changed
# files). Sourced from the repository root; flags come from the debug build's compile_commands.json.

tidy_build=build

# Finds clang-tidy-16 (Debian 12's clang 14 cannot read libstdc++ 12's <expected>; clang 16 can) and
# configures the debug build when its compile_commands.json is missing.
tidy_setup() {
  tidy=$(command -v clang-tidy-16 || true)
  [ -n "$tidy" ] || { echo "$1: clang-tidy-16 is missing (scripts/install-deps)" >&2; exit 2; }
  [ -f "$tidy_build/compile_commands.json" ] || cmake --preset debug >/dev/null
}

# The source files the debug build compiles, with absolute paths.
tidy_known_sources() {
  python3 -c '
import json, sys
for e in json.load(open(sys.argv[1])): print(e["file"])' "$tidy_build/compile_commands.json" | sort -u
}

# One file per run; each run's report is printed whole, so parallel runs do not interleave.
tidy_one() {
  local f=$1 args=(-p "$tidy_build" --quiet --header-filter="$tidy_filter" --warnings-as-errors='*')
  # C++ files: clang 16 spells C++23 "c++2b", and GCC 12's <expected> asks for the concepts level
  # that clang 16 supports without announcing it. Boost 1.74's Asio looks for co_await under clang
  # only beside <experimental/coroutine>, which libstdc++ 12 no longer has: it is told.
  case "$f" in
    *.c) ;;
    *) args+=(--extra-arg=-std=c++2b --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L
              --extra-arg=-DBOOST_ASIO_HAS_CO_AWAIT=1) ;;
  esac
  local out rc=0
  out=$("$tidy" "${args[@]}" "$f" 2>&1) || rc=1
  # Keep the findings, not clang-tidy's counts of what it suppressed.
  printf '%s\n' "$out" | grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' || true
  return $rc
}

# tidy_run FILTER FILE...: checks the files in parallel (JOBS, default 3); warnings in headers are
# reported when the header's path matches FILTER. A header's finding is printed once, however many
# files include it. Fails when any file has a finding.
tidy_run() {
  tidy_filter=$1
  shift
  export -f tidy_one
  export tidy tidy_build tidy_filter
  # shellcheck disable=SC2016 # $1 is the inner shell's
  printf '%s\0' "$@" | xargs -0 -n 1 -P "${JOBS:-3}" bash -c 'tidy_one "$1"' _ | tidy_unique
  local status=("${PIPESTATUS[@]}")
  [ "${status[1]}" -eq 0 ]
}

# Prints each finding (its warning line with the notes and source lines after it) the first time only.
tidy_unique() {
  awk '
    /^[^ ]+:[0-9]+:[0-9]+: (warning|error):/ { flush(); head = $0; block = $0 "\n"; next }
    { if (head == "") { print } else { block = block $0 "\n" } }
    function flush() { if (head != "" && !(head in seen)) { seen[head] = 1; printf "%s", block }; head = ""; block = "" }
    END { flush() }'
}
