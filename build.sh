#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Pulsimo, builds it, and starts the
# program (run) or runs every test (test). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
jobs=$(nproc)

usage() {
  echo "usage: ./build.sh run [ARGS...] | ./build.sh test" >&2
  exit 2
}

install_packages() {
  local wanted=() missing=() p sudo=()
  mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' debian-packages.txt)
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure DIR [CMAKE OPTIONS...], then build it.
build() {
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  build build -DPULSIMO_BUILD_UI=ON -DPULSIMO_BUILD_BENCH=ON
  ctest --test-dir build --output-on-failure -j "$jobs"

  # The playing logic again under AddressSanitizer and UndefinedBehaviorSanitizer,
  # the tests against a real JACK server (label jack) included.
  build build-asan -DPULSIMO_SANITIZE=address,undefined -DPULSIMO_BUILD_UI=OFF -DPULSIMO_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

  # The tests that race the step tick against edits, under ThreadSanitizer
  # (with the jack tests, whose sends race JACK's process callback).
  build build-tsan -DPULSIMO_SANITIZE=thread -DPULSIMO_BUILD_UI=OFF -DPULSIMO_BUILD_BENCH=OFF
  TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L concurrency

  # The pattern file reader against libFuzzer, for a bounded time; new inputs
  # go to build-fuzz/, the committed seeds stay as they are.
  build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPULSIMO_FUZZ=ON -DPULSIMO_BUILD_UI=OFF -DPULSIMO_BUILD_BENCH=OFF -DPULSIMO_BUILD_TESTS=OFF
  fuzz pattern_reader "${PULSIMO_FUZZ_SECONDS:-45}"
}

# fuzz NAME SECONDS: runs build-fuzz/fuzz/NAME_fuzz with its seeds and
# dictionary, its chatter in a log that is shown only when it finds something.
fuzz() {
  local name=$1 seconds=$2 log=build-fuzz/$1_fuzz.log corpus=build-fuzz/corpus-$1
  mkdir -p "$corpus"
  if build-fuzz/fuzz/"$name"_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -dict=fuzz/"$name".dict -artifact_prefix=build-fuzz/ "$corpus" fuzz/corpus/"$name" >"$log" 2>&1; then
    echo "fuzz $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1)s, nothing found"
  else
    tail -n 60 "$log" >&2
    echo "fuzz $name: found a failure; see $log and build-fuzz/crash-*" >&2
    return 1
  fi
}

run_program() {
  build build -DPULSIMO_BUILD_UI=ON -DPULSIMO_BUILD_BENCH=ON
  if [ -x build/ui/pulsimo ]; then
    exec build/ui/pulsimo "$@"
  elif [ -x build/tools/pulsimo-render ]; then
    exec build/tools/pulsimo-render "$@"
  else
    echo "Built in build/; the programs come with later changes."
  fi
}

[ $# -ge 1 ] || usage
command=$1
shift
install_packages
case $command in
  test) run_tests ;;
  run) run_program "$@" ;;
  *) usage ;;
esac
