#!/usr/bin/env bash
# Builds the Debian package and checks it as a distribution would: lintian
# over the package (no error or warning allowed), desktop-file-validate over
# its desktop entry and appstreamcli over its AppStream data, both as they
# stand inside the package.
#   tools/check-package.sh [BUILD_DIR]     (default: build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(find "$work" -maxdepth 1 -name 'lemtaro_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "cpack made no package" >&2; exit 1; }
echo "Package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"

failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "$name: passed"
  else
    echo "$name: FAILED"
    failed=$((failed + 1))
  fi
}
# As root (as in CI) lintian first says that root is not recommended; harmless.
check lintian lintian --fail-on error,warning --info "$deb"
check desktop-file-validate desktop-file-validate "$work/root/usr/share/applications/lemtaro.desktop"
check appstreamcli appstreamcli validate --no-net --pedantic \
  "$work/root/usr/share/metainfo/org.example.lemtaro.metainfo.xml"
echo "$((3 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
