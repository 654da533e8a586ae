#!/usr/bin/env bash
# Removes what one `make install` put in place: the files listed in the install manifest that
# CMake wrote (build/install_manifest.txt), then the folders that this left empty. The prefix's
# shared folders (bin, share, share/man, the icon theme's top, ...) stay even when empty. The
# manifest names the files without DESTDIR: give the same DESTDIR as to the install.
#
#   [DESTDIR=DIR] scripts/uninstall.sh MANIFEST
set -euo pipefail

manifest=${1:?usage: uninstall.sh MANIFEST}
if [[ ! -f $manifest ]]; then
  echo "Nothing to uninstall: $manifest does not exist (it lists what 'make install' installed)." >&2
  exit 1
fi

destination=${DESTDIR:-}
destination=${destination%/}
# The prefix is where bin/calmora went.
prefix=$destination$(sed -n 's|/bin/calmora$||p' "$manifest" | head -n1)
if [[ $prefix == "$destination" ]]; then
  echo "$manifest does not list bin/calmora: it is not a manifest of 'make install'." >&2
  exit 1
fi

kept=(bin libexec share share/man share/icons share/icons/hicolor)
keep() {
  local folder
  [[ $1 == "$prefix" || $1 != "$prefix"/* ]] && return 0
  for folder in "${kept[@]}"; do [[ $1 == "$prefix/$folder" ]] && return 0; done
  return 1
}

folders=()
while IFS= read -r file || [[ -n $file ]]; do
  [[ -n $file ]] || continue
  file=$destination$file
  if [[ -e $file || -L $file ]]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
  folders+=("$(dirname -- "$file")")
done < "$manifest"

# Deepest first, so a folder is tried after the folders inside it.
while IFS= read -r folder; do
  while ! keep "$folder" && rmdir -- "$folder" 2>/dev/null; do
    echo "removed $folder/"
    folder=$(dirname -- "$folder")
  done
done < <(printf '%s\n' "${folders[@]}" | sort -u -r)
rm -f -- "$manifest"
