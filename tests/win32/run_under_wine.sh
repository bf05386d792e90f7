#!/usr/bin/env bash
# Runs the cross-compiled Win32 layer under Wine in a throwaway prefix: its test program at a
# monitor scaled to 150 % (144 DPI) with Chinese arguments, then the host demo's exit codes.
#   run_under_wine.sh <directory with the .exe files> <prefix directory>
# Every Wine process writes to a file, never to this script's output: Wine's background
# services outlive the programs and would otherwise hold the test runner's pipe open.
set -uo pipefail

bin=$(cd "$1" && pwd)
export WINEPREFIX=$2
export WINEDEBUG=-all LANG=C.UTF-8 WINEARCH=win64
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
log=$WINEPREFIX/../wine-setup.log
: >"$log"
quiet() { "$@" </dev/null >>"$log" 2>&1; }

status=0
fail() { echo "FAIL: $*"; status=1; }

# A persistent server keeps Wine's services up between the programs below instead of starting
# them again for each one.
quiet wineserver -k
quiet wineserver -w
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  quiet wineboot -i || { cat "$log"; echo "FAIL: the Wine prefix could not be created"; exit 1; }
fi
quiet wineserver -p
quiet wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f
quiet wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
  /v AppsUseLightTheme /t REG_DWORD /d 0 /f
# The DPI is read when Wine starts: restart it with the new value.
quiet wineserver -k
quiet wineserver -w
quiet wineserver -p
quiet wine cmd /c exit

out=$WINEPREFIX/../layer-tests.out
CORVELLA_WIN32_EXPECT_DPI=144 wine "$bin/win32_layer_tests.exe" --with-arguments 你好 "世界 和平" naïve \
  </dev/null >"$out" 2>&1
code=$?
cat "$out"
[ "$code" -eq 0 ] || fail "layer tests exited with $code"
grep -q " 0 failed" "$out" || fail "layer tests did not report 0 failures"

demo() {
  local expected=$1
  shift
  wine "$bin/win32_host_demo.exe" "$@" </dev/null >"$WINEPREFIX/../demo.out" 2>&1
  local code=$?
  echo "host demo $* -> exit code $code"
  sed 's/^/  /' "$WINEPREFIX/../demo.out"
  [ "$code" -eq "$expected" ] || fail "host demo $* exited with $code, expected $expected"
}
demo 0 --close-when-shown 你好
grep -q "argument: 你好" "$WINEPREFIX/../demo.out" || fail "host demo lost its Chinese argument"
demo 1 --fail-create
grep -q "Failed to create view controller." "$WINEPREFIX/../demo.out" ||
  fail "host demo did not say why it failed"

quiet wineserver -k
quiet wineserver -w
exit $status
