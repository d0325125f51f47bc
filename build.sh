#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a fresh Debian 12 machine for Pulsimo, builds it, and starts the
# program (run), runs every test (test) or makes the Debian package (deb).
# Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

usage() {
  echo "usage: [JOBS=N] ./build.sh run [ARGS...] | [JOBS=N] ./build.sh test | [JOBS=N] ./build.sh deb" >&2
  exit 2
}

# JOBS=N limits the build's and the tests' parallel jobs; all cores by default.
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || usage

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

# The main build's options, the same for run and test so that neither
# reconfigures what the other built.
main_options=(-DPULSIMO_BUILD_UI=ON -DPULSIMO_BUILD_TESTS=ON -DPULSIMO_BUILD_BENCH=ON)

# configure DIR [CMAKE OPTIONS...], then build it.
build() {
  configure "$@"
  cmake --build "$1" -j "$jobs"
}

configure() {
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
}

run_tests() {
  build build "${main_options[@]}"
  ctest --test-dir build --output-on-failure -j "$jobs"

  # The playing logic again under AddressSanitizer and UndefinedBehaviorSanitizer,
  # the tests against a real JACK server (label jack) included.
  build build-asan -DPULSIMO_SANITIZE=address,undefined -DPULSIMO_BUILD_UI=OFF -DPULSIMO_BUILD_TESTS=ON -DPULSIMO_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

  # The tests that race the step tick against edits, under ThreadSanitizer
  # (with the jack tests, whose sends race JACK's process callback, the
  # synth's queue against its render, and the window's threads).
  build build-tsan -DPULSIMO_SANITIZE=thread -DPULSIMO_BUILD_UI=ON -DPULSIMO_BUILD_TESTS=ON -DPULSIMO_BUILD_BENCH=OFF
  TSAN_OPTIONS="halt_on_error=1 suppressions=$top/tests/tsan.supp" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L concurrency

  # The readers of outside input against libFuzzer, for a bounded time: the
  # pattern file, the settings file, the SoundFont check, and a song or .syx
  # read by the MIDI file readers. New inputs go to
  # build-fuzz/, the committed seeds stay as they are.
  build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DPULSIMO_FUZZ=ON -DPULSIMO_BUILD_UI=OFF -DPULSIMO_BUILD_BENCH=OFF -DPULSIMO_BUILD_TESTS=OFF
  fuzz pattern_reader "${PULSIMO_FUZZ_SECONDS:-45}"
  fuzz settings_reader "${PULSIMO_FUZZ_SECONDS:-30}"
  fuzz sound_font_check "${PULSIMO_FUZZ_SECONDS:-30}"
  fuzz midi_file "${PULSIMO_FUZZ_SECONDS:-30}"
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

# The Debian package from a release build, checked by lintian: build-deb/pulsimo_VERSION_ARCH.deb.
make_package() {
  build build-deb -DCMAKE_BUILD_TYPE=Release -DPULSIMO_BUILD_UI=ON -DPULSIMO_BUILD_TESTS=OFF -DPULSIMO_BUILD_BENCH=OFF
  rm -f build-deb/pulsimo_*.deb
  (cd build-deb && cpack -G DEB >/dev/null)
  lintian --fail-on error --tag-display-limit 0 build-deb/pulsimo_*.deb
  ls build-deb/pulsimo_*.deb
}

# Builds the window program alone (and what it needs), then starts it.
run_program() {
  configure build "${main_options[@]}"
  cmake --build build -j "$jobs" --target pulsimo
  exec build/ui/pulsimo "$@"
}

[ $# -ge 1 ] || usage
command=$1
shift
install_packages
case $command in
  test) run_tests ;;
  run) run_program "$@" ;;
  deb) make_package ;;
  *) usage ;;
esac
