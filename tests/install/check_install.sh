#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file lands
# where desktops look for it, and that the desktop entry and the AppStream
# metadata are valid (with their validators, where installed).
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

failures=0
expect() {
  if [ -e "$prefix/$1" ]; then echo "ok: $1"; else echo "missing: $1"; failures=$((failures + 1)); fi
}
expect bin/tovanel
expect bin/tovanel-cli
expect share/applications/org.tovanel.Tovanel.desktop
expect share/icons/hicolor/scalable/apps/org.tovanel.Tovanel.svg
expect share/metainfo/org.tovanel.Tovanel.metainfo.xml
[ -x "$prefix/bin/tovanel-cli" ] || { echo "tovanel-cli is not executable"; failures=$((failures + 1)); }

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.tovanel.Tovanel.desktop" || failures=$((failures + 1))
else
  echo "desktop-file-validate not installed; desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.tovanel.Tovanel.metainfo.xml" || failures=$((failures + 1))
else
  echo "appstreamcli not installed; metadata not validated"
fi

[ "$failures" -eq 0 ] || { echo "$failures problem(s) with the installation"; exit 1; }
