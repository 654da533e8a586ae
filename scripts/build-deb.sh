#!/usr/bin/env bash
# Builds Calmora's binary Debian package for this machine's architecture with Debian's own tools:
# a copy of the sources (the page already built in dist/) in DIR/calmora-VERSION, its
# debian/changelog written from the version and release date in CMakeLists.txt, then
# dpkg-buildpackage. The package is left in DIR (default build-deb/).
#
#   scripts/build-deb.sh [DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-deb}")
version=$(sed -n 's/^project(Calmora VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
release_date=$(sed -n 's/^set(CALMORA_RELEASE_DATE \([0-9-]*\))$/\1/p' "$root/CMakeLists.txt")
maintainer=$(sed -n 's/^Maintainer: //p' "$root/debian/control")
if [[ -z $version || -z $release_date || -z $maintainer ]]; then
  echo "build-deb: cannot read the version and release date (CMakeLists.txt) or the maintainer (debian/control)" >&2
  exit 1
fi
if [[ ! -f $root/dist/index.html ]]; then
  echo "build-deb: no page build in dist/; run 'make deb' (or 'make page' first)" >&2
  exit 1
fi

source_dir=$out/calmora-$version
rm -rf "$out"
mkdir -p "$source_dir"
# The sources and the page build; none of the build folders, the page's npm packages or git.
tar -C "$root" -c --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=node_modules \
  --exclude=./tests/e2e/out --exclude=./debian/changelog . | tar -C "$source_dir" -x

cat > "$source_dir/debian/changelog" <<CHANGELOG
calmora ($version) unstable; urgency=medium

  * Calmora $version.

 -- $maintainer  $(LC_ALL=C date -u -R -d "$release_date 12:00")
CHANGELOG

# debhelper gives the build a HOME of its own; the compiler cache stays the user's.
if command -v ccache >/dev/null 2>&1; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
fi
export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$source_dir" && dpkg-buildpackage --build=binary --no-sign)
echo "build-deb: $(ls "$out"/calmora_"$version"_*.deb)"
