#!/usr/bin/env bash
# Installs, from Debian's packages, exactly what a command of this project needs and this machine lacks.
# Usage: scripts/install-deps.sh NEED...   where NEED is one of
#   build  compiler, cmake and make: enough to build and start the programs (./run.sh)
#   test   build, plus what the test suite needs (./test.sh): GoogleTest, Google Benchmark, tmux, gnuplot,
#          groff, clang-format (the C++ style check), and for the browser edition's tests Emscripten, Node.js with npm and three browser engines:
#          Chromium, Firefox ESR, and WebKit (its WebDriver and MiniBrowser) under a virtual X server; the
#          screen reader Orca with speech-dispatcher, the accessibility bus and xdotool
#   plot   gnuplot, for the plotting tool (./run.sh springbox-plot)
#   web    build, plus what the browser edition needs to be built and served: Emscripten, Node.js with npm
#   ci     test, plus the extra builds CI runs: clang with its sanitizer and fuzzer runtimes, libc++, and
#          GoogleTest's sources for the libc++ build
# Prints nothing when everything is there. Otherwise it names the packages, then installs them with apt-get
# as root or through sudo; where neither is possible it stops with one line naming them.
set -euo pipefail

has() { command -v "$1" >/dev/null 2>&1; }

missing=()
want() {  # want PACKAGE: add it once
  local p
  for p in "${missing[@]+"${missing[@]}"}"; do [ "$p" = "$1" ] && return; done
  missing+=("$1")
}

need_build() {
  has c++ || has g++ || want g++
  has cmake || want cmake
  has make || has ninja || want make
}
need_plot() {
  has gnuplot || want gnuplot-nox
}
need_web() {
  need_build
  has emcc || want emscripten
  has node || want nodejs
  has npm || want npm
}
need_test() {
  need_build
  [ -f /usr/include/gtest/gtest.h ] || want libgtest-dev
  [ -f /usr/include/benchmark/benchmark.h ] || want libbenchmark-dev
  has tmux || want tmux
  need_plot
  has groff || want groff-base
  has clang-format || want clang-format
  need_web
  has chromium || want chromium
  has firefox-esr || want firefox-esr
  has WebKitWebDriver || want webkit2gtk-driver
  has xvfb-run || want xvfb
  has xauth || want xauth
  # The screen reader test: Orca speaking through speech-dispatcher, on the accessibility bus of a private
  # D-Bus session, typed on by xdotool.
  has orca || want orca
  has speech-dispatcher || want speech-dispatcher
  [ -x /usr/libexec/at-spi-bus-launcher ] || want at-spi2-core
  has dbus-run-session || want dbus-daemon
  has xdotool || want xdotool
}
need_ci() {
  need_test
  has clang++ || want clang
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || want libclang-rt-dev
  [ -d /usr/include/c++/v1 ] || compgen -G '/usr/lib/llvm-*/include/c++/v1' >/dev/null || want libc++-dev
  compgen -G '/usr/lib/llvm-*/lib/libc++abi.so' >/dev/null || compgen -G '/usr/lib/*/libc++abi.so' >/dev/null ||
    want libc++abi-dev
  [ -f /usr/src/googletest/CMakeLists.txt ] || want googletest
}

[ $# -gt 0 ] || { echo "usage: scripts/install-deps.sh build|plot|test|web|ci..." >&2; exit 2; }
for need in "$@"; do
  case "$need" in
    build|plot|test|web|ci) "need_$need" ;;
    *) echo "install-deps: unknown need '$need' (build, plot, test, web or ci)" >&2; exit 2 ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif has sudo && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
elif has sudo && [ -t 0 ]; then
  sudo=(sudo)  # asks for the password on the terminal
else
  echo "Missing packages: ${missing[*]} (install them with: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
if ! has apt-get; then
  echo "Missing packages: ${missing[*]} (this is no Debian-like system: install their equivalents)" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo[@]+"${sudo[@]}"}" apt-get update -q &&
       "${sudo[@]+"${sudo[@]}"}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: installing ${missing[*]} failed" >&2
  exit 1
fi
