#!/usr/bin/env bash
# cmake --install into a scratch prefix, then the installed orvane renders its first screen with
# its assets and game content from the prefix: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$prefix" "$home"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/orvane bin/orvane-server share/orvane/assets/Text/Json/LocalizedText.json share/orvane/content/solo.json; do
  [ -e "$prefix/$f" ] || { echo "install: $f is missing"; exit 1; }
done
unset ORVANE_ASSETS_DIR ORVANE_CONTENT_DIR
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" SDL_AUDIODRIVER=dummy \
  "$prefix/bin/orvane" --headless --screenshot "$home/first.png" 2>"$home/log" || { cat "$home/log"; exit 1; }
[ -s "$home/first.png" ] || { echo "no screenshot"; exit 1; }
grep -q "assets from $prefix/share/orvane/assets" "$home/log" || { echo "assets not from the prefix:"; cat "$home/log"; exit 1; }
grep -q "content=$prefix/share/orvane/content" "$home/log" || { echo "content not from the prefix:"; cat "$home/log"; exit 1; }
echo "install: ok"
