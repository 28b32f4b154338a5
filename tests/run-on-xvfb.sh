#!/bin/sh
# Runs a command on a private X server (and, with --wm, under openbox), so
# that test processes started side by side never share a display.
# --screen WxH (or PAIRVEX_SCREEN=WxH in the environment) gives the server
# another screen size than 1920x1080.
wm=0
screen=${PAIRVEX_SCREEN:-1920x1080}
while :; do
  case "$1" in
    --wm) wm=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
  esac
done

# The GUI tests' environment: the Czech locale the program is made for, no
# dconf or accessibility bus. (Set here: CMake's test discovery keeps only
# the first variable of a list it is given.)
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8

# Listing the tests needs no display.
for a in "$@"; do
  case "$a" in --gtest_list_tests*) exec "$@" ;; esac
done

# How long the server and the window manager may take to come up. With every
# test starting its own server on a loaded machine, a start takes seconds
# (up to 16 s were seen); the limit is wall-clock time, not a number of
# polls, as each poll is slower too on such a machine.
startup=${PAIRVEX_X_STARTUP_SECONDS:-60}

# Xvfb and openbox write to files of their own, never to the caller's output:
# a test runner (ctest) reads that output until every process holding it has
# ended, so a server left behind would turn a failed start into the runner's
# full timeout. They are stopped on every way out of this script.
dir=$(mktemp -d)
xpid=
wmpid=
# Ends a helper: asks it to end, and makes it when it has not after 5 s (a
# starved server may take a minute to act on the request).
end() {
  kill "$1" 2>/dev/null || return 0
  ( sleep 5; kill -KILL "$1" 2>/dev/null ) >/dev/null 2>&1 &
  killer=$!
  wait "$1" 2>/dev/null
  kill "$killer" 2>/dev/null
}
stop() {
  [ -n "$wmpid" ] && end "$wmpid"
  [ -n "$xpid" ] && end "$xpid"
  wmpid= xpid=
  rm -rf "$dir"
}
trap 'stop; exit 129' HUP
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

# Says why the display could not be set up, with the log of what failed, and
# gives up.
fail() {
  echo "run-on-xvfb.sh: $1" >&2
  cat "$2" >&2
  stop
  exit 1
}

# -noreset: a server resets when its last client leaves, and a probe below
# (xprop) leaving just as openbox connects made openbox fail to open the
# display (5 starts in 200 with 24 at once).
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xpid=$!
deadline=$(($(date +%s) + startup))
while [ ! -s "$dir/display" ]; do
  kill -0 "$xpid" 2>/dev/null || fail "Xvfb ended before it took a display:" "$dir/xvfb.log"
  [ "$(date +%s)" -ge "$deadline" ] && fail "Xvfb took no display within $startup s:" "$dir/xvfb.log"
  sleep 0.02
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
if [ $wm = 1 ]; then
  openbox --sm-disable >"$dir/wm.log" 2>&1 &
  wmpid=$!
  # openbox announces itself on the root window once it manages the screen.
  # The tests need it: without it they would measure a desktop with no
  # window manager. Before that, xprop answers "no such atom on any window",
  # so the match is on the property's value. (xprop waits for the server, so
  # it has a limit too.)
  deadline=$(($(date +%s) + startup))
  while ! timeout 30 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; do
    kill -0 "$wmpid" 2>/dev/null || fail "openbox ended before it managed the screen:" "$dir/wm.log"
    [ "$(date +%s)" -ge "$deadline" ] && fail "openbox did not manage the screen within $startup s:" "$dir/wm.log"
    sleep 0.02
  done
fi
"$@"
rc=$?
stop
exit $rc
