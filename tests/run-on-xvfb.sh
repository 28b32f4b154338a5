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

dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
i=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$xpid" 2>/dev/null || [ $i -gt 500 ]; then
    echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; rm -rf "$dir"; exit 1
  fi
  i=$((i + 1)); sleep 0.01
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
wmpid=
if [ $wm = 1 ]; then
  openbox --sm-disable >"$dir/wm.log" 2>&1 &
  wmpid=$!
  # openbox announces itself on the root window once it manages the screen
  i=0
  while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
    [ $i -gt 500 ] && break
    i=$((i + 1)); sleep 0.01
  done
fi
"$@"
rc=$?
[ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$dir"
exit $rc
