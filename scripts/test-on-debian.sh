#!/usr/bin/env bash
# Tries the README's set-up as a newcomer would: a fresh minimal Debian root of SUITE (bookworm,
# trixie, …) with only make and git added, this checkout's committed state cloned into root's home,
# and COMMAND run there (default: make test). Needs root and debootstrap; uses this machine's own apt
# mirror. The pristine root of each suite is kept in $CALMORA_ROOTS (default /var/tmp/calmora-roots)
# and copied afresh for every run; CALMORA_KEEP_ROOT=1 keeps the used copy for a look inside.
# OMP_NUM_THREADS, when set, is handed in: `nproc` reports it, so the builds there take that many
# jobs (for a machine that also runs other work).
#
#   scripts/test-on-debian.sh trixie
#   scripts/test-on-debian.sh bookworm make run
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 SUITE [COMMAND...]" >&2
  exit 2
fi
suite=$1; shift
command=("$@")
((${#command[@]})) || command=(make test)

[[ $(id -u) -eq 0 ]] || { echo "$0 needs root (debootstrap and chroot)." >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "Install debootstrap first (apt-get install debootstrap)." >&2; exit 1; }

checkout=$(cd "$(dirname "$0")/.." && pwd)
roots=${CALMORA_ROOTS:-/var/tmp/calmora-roots}
pristine=$roots/$suite
work=$roots/$suite-run.$$

# The first URI of the machine's Debian sources (deb822 or one-line form).
mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -m1 '/debian$' || true)
  [[ -n $uri ]] || uri=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    m=${mounted[i]}
    umount -R "$m" 2>/dev/null || umount -lR "$m" 2>/dev/null || true
  done
  if [[ -z ${CALMORA_KEEP_ROOT:-} && -d $work ]]; then rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT

if [[ ! -x $pristine/usr/bin/make ]]; then
  echo "== making a minimal $suite root in $pristine"
  rm -rf --one-file-system "$pristine.tmp"
  mkdir -p "$roots"
  debootstrap --variant=minbase "$suite" "$pristine.tmp" "$(mirror)"
  # The newcomer adds make and git by hand, as the README says.
  cp /etc/resolv.conf "$pristine.tmp/etc/resolv.conf"
  chroot "$pristine.tmp" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make git
  chroot "$pristine.tmp" apt-get clean
  mv "$pristine.tmp" "$pristine"
fi

echo "== copying the $suite root to $work"
cp -a "$pristine" "$work"
cp /etc/resolv.conf "$work/etc/resolv.conf"
# This machine may reach the network through a proxy with its own certificate authority: hand its
# certificates on, as a machine's administrator would have installed them.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$work/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$work/usr/local/share/ca-certificates/"
fi
cp -a /etc/apt/sources.list.d/*.sources "$work/etc/apt/sources.list.d/" 2>/dev/null || true
# Keep only the Debian sources, with this suite's name in place of the machine's own.
host_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
for f in "$work"/etc/apt/sources.list.d/*.sources; do
  [[ -e $f ]] || continue
  if grep -q '/debian' "$f"; then
    sed -i "s/\b$host_suite\b/$suite/g" "$f"
  else
    rm -f "$f"
  fi
done
[[ -n $(ls "$work"/etc/apt/sources.list.d/*.sources 2>/dev/null) ]] && rm -f "$work/etc/apt/sources.list"

for m in proc sys dev; do mkdir -p "$work/$m"; done
mount -t proc proc "$work/proc" && mounted+=("$work/proc")
mount --rbind /sys "$work/sys" && mount --make-rslave "$work/sys" && mounted+=("$work/sys")
mount --rbind /dev "$work/dev" && mount --make-rslave "$work/dev" && mounted+=("$work/dev")
mkdir -p "$work/tmp" && chmod 1777 "$work/tmp"

echo "== cloning $(git -C "$checkout" rev-parse --short HEAD) into /root/calmora"
git clone -q "$checkout" "$work/root/calmora"
chmod 700 "$work/root"
# The shared documents CI places beside the clone.
if [[ -d $checkout/../shared ]]; then cp -a "$checkout/../shared" "$work/root/shared"; fi

echo "== running '${command[*]}' in /root/calmora on $suite"
start=$SECONDS
set +e
chroot "$work" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt} \
  ${OMP_NUM_THREADS:+OMP_NUM_THREADS=$OMP_NUM_THREADS} \
  bash -c 'cd /root/calmora && [[ ! -d /usr/local/share/ca-certificates ]] || update-ca-certificates >/dev/null 2>&1 || true; "$@"' \
  bash "${command[@]}"
status=$?
set -e
packages=$(chroot "$work" dpkg-query -W -f='${db:Status-Abbrev}\n' 2>/dev/null | grep -c '^ii' || true)
echo "== $suite: '${command[*]}' exited $status after $((SECONDS - start)) s; $packages packages installed"
exit "$status"
