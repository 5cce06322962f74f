# Sourced by the other scripts: a hermetic, quiet Wine for Quorvel.
#   quorvel_wine_start   - virtual display when none is given, prefix made once, wineserver up
#   quorvel_wine_stop    - wineserver down, our virtual display down
# Everything lives under build/: the prefix is build/wineprefix, reused between runs.

QUORVEL_ROOT=${QUORVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${QUORVEL_WINEPREFIX:-$QUORVEL_ROOT/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINELOADER=/usr/lib/wine/wine64
# ANSI code page 932; the glibc locale must exist or non-ASCII file names arrive garbled.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# No Mono/Gecko install prompts, no menu entries or file associations written to the host,
# and no web page opened in the host's browser.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winebrowser.exe=d"

quorvel_wine() { "$WINELOADER" "$@"; }

# Xvfb on the first free display number; sets DISPLAY and QUORVEL_XVFB_PID.
quorvel_start_display() {
  # A display that is set but gone (a stale DISPLAY) is no display.
  if [ -n "${DISPLAY:-}" ]; then
    xdpyinfo >/dev/null 2>&1 && return 0
    echo "wine-env: DISPLAY=$DISPLAY does not answer; starting a virtual display" >&2
    unset DISPLAY
  fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  QUORVEL_XVFB_PID=$!
  export DISPLAY=":$n"
  local tries=0
  until [ -e "/tmp/.X11-unix/X$n" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && { echo "Xvfb did not start on :$n" >&2; return 1; }
    sleep 0.1
  done
}

quorvel_prefix_registry() {
  local reg
  reg=$(mktemp --suffix=.reg)
  # Japanese UI fonts the program asks for are served by the IPA fonts. Wine draws window
  # frames itself, as Windows does: a bare X display has no window manager to draw them.
  # Links in the system's hot-light colour are blue, as on Windows, not Wine's pale grey.
  # This Wine never looks into its own font folder (fonts-wine's /usr/share/wine/fonts, seen
  # with strace): without the path it has no Marlett, and the caption buttons, drawn with
  # Marlett's "0", "1" and "r", show those letters in a Japanese font.
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts]
"Path"="Z:\\usr\\share\\wine\\fonts"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"

[HKEY_CURRENT_USER\Control Panel\Colors]
"HotTrackingColor"="0 102 204"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ ゴシック"="IPAGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS Gothic"="IPAGothic"
"MS PGothic"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"ＭＳ 明朝"="IPAMincho"
"ＭＳ Ｐ明朝"="IPAPMincho"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"ＭＳ ゴシック"="IPAGothic"
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS Shell Dlg"="IPAPGothic"
"MS Shell Dlg 2"="IPAPGothic"
REG
  iconv -f UTF-8 -t CP932 "$reg" >"$reg.sjis"
  quorvel_wine regedit "$reg.sjis" >/dev/null 2>&1
  rm -f "$reg" "$reg.sjis"
}

# The prefix is made once. Output goes to /dev/null: a Wine process started on a pipe hands
# that pipe to the wineserver and its helpers, which outlive it and keep the pipe's reader
# waiting.
quorvel_prepare_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/.quorvel-ready-3" ]; then
    quorvel_wine wineboot -i >/dev/null 2>&1 </dev/null
    /usr/lib/wine/wineserver -w
    quorvel_prefix_registry
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.quorvel-ready-3"
  fi
  quorvel_unmanaged_windows
  quorvel_no_crash_dialog
  quorvel_own_user_folders
}

# The bare X display has no window manager, yet Wine waits for one to confirm that a window
# it hides is withdrawn: 2 s for every window closed, the minimal window program of
# bench/app/close_bench.exe too. Windows that no manager is asked about close at once.
# Set apart from the prefix's making, so that prefixes made before get it without a new
# wineboot; no wait for the wineserver here, which may be one that stays up.
quorvel_unmanaged_windows() {
  [ -f "$WINEPREFIX/.quorvel-unmanaged" ] && return 0
  quorvel_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1 </dev/null && touch "$WINEPREFIX/.quorvel-unmanaged"
}

# A program that crashes gets Wine's debugger, which on a display opens a dialog and waits for
# a click that no test gives: the test then hangs until its time limit. Without the dialog the
# debugger prints the backtrace and the program ends at once, and the test fails with it.
quorvel_no_crash_dialog() {
  [ -f "$WINEPREFIX/.quorvel-no-crash-dialog" ] && return 0
  quorvel_wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null && touch "$WINEPREFIX/.quorvel-no-crash-dialog"
}

# Wine links the user's Desktop, Documents and the like to the Linux home folder. The
# program writes shortcuts there, so the prefix keeps folders of its own instead.
quorvel_own_user_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link" && mkdir -p "$link"
    fi
  done
}

quorvel_wine_start() {
  quorvel_start_display || return 1
  quorvel_prepare_prefix
  # Fails harmlessly when a server for this prefix runs already.
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
  # Programs started below (CTest's, through scripts/wine-exec) use this bench as it is.
  export QUORVEL_BENCH_UP=1
  # Warm up: the explorer (desktop) and services start now, detached from any pipe.
  quorvel_wine cmd /c exit >/dev/null 2>&1 </dev/null
}

quorvel_wine_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  if [ -n "${QUORVEL_XVFB_PID:-}" ]; then
    kill "$QUORVEL_XVFB_PID" 2>/dev/null || true
    wait "$QUORVEL_XVFB_PID" 2>/dev/null || true
    unset QUORVEL_XVFB_PID DISPLAY
  fi
}
