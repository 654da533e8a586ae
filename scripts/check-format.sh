#!/usr/bin/env bash
# Checks that every C and C++ file of the host follows .clang-format, and names the ones that do
# not with the change clang-format would make. `scripts/check-format.sh --fix` rewrites them.
# The layout is chosen so that clang-format 14 (Debian 12) and 19 (Debian 13) agree on it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "$0: clang-format is not installed (Debian package clang-format)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'host/*.cpp' 'host/*.hpp' 'host/*.h' 'host/*.c')
else
  mapfile -t files < <(find host -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) | sort)
fi

if [[ ${1:-} == --fix ]]; then
  clang-format -i -- "${files[@]}"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  if ! clang-format -- "$file" | cmp -s - "$file"; then
    unformatted+=("$file")
    clang-format -- "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | head -40 || true
  fi
done

if ((${#unformatted[@]} > 0)); then
  echo >&2
  echo "${#unformatted[@]} of ${#files[@]} files differ from .clang-format ($(clang-format --version)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Run scripts/check-format.sh --fix to reformat them." >&2
  exit 1
fi
echo "all ${#files[@]} host files follow .clang-format"
