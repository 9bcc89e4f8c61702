#!/usr/bin/env bash
# Checks the Debian package as a person on Debian would meet it: its installed files pass
# desktop-file-validate and appstreamcli, lintian finds no error, and in a fresh minimal root
# made by debootstrap it installs with apt-get, hides and reveals through lumenquill-cli, opens
# its window under Xvfb and closes it with status 0, and its purge leaves no file behind.
# Needs root (debootstrap, chroot); the Debian archive is the one the machine's apt uses.
# Usage: check_package.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")/.."

APP_ID=org.lumenquill.Lumenquill
ICON_SIZES=(16 24 32 48 64 128 256)

deb=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  exec sudo bash "$0" "$deb"
fi

step() { echo "-- $*"; }
die() {
  echo "check_package: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/lq-package.XXXXXX")
root="$work/root"
cleanup() {
  # Anything still mounted inside the root goes first, so removal never reaches the host.
  if [ -d "$root" ]; then
    findmnt -rn -o TARGET | grep -F "$root/" | sort -r | xargs -r -n 1 umount -l || true
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

step "installed files"
dpkg-deb -x "$deb" "$work/files"
files="$work/files/usr/share"
desktop-file-validate "$files/applications/$APP_ID.desktop"
appstreamcli validate --no-net --explain "$files/metainfo/$APP_ID.metainfo.xml"
for size in "${ICON_SIZES[@]}"; do
  icon="$files/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [ -f "$icon" ] || die "no ${size} px icon"
  got=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
  [ "$got" = "$(printf '%08x%08x' "$size" "$size")" ] || die "$icon is not $size x $size"
done
[ "$(sed -n 's/^Icon=//p' "$files/applications/$APP_ID.desktop")" = "$APP_ID" ] || die "Icon= is not $APP_ID"
[ "$(sed -n 's/^StartupWMClass=//p' "$files/applications/$APP_ID.desktop")" = "$APP_ID" ] ||
  die "StartupWMClass= is not $APP_ID"
# Offered for the three image types, opened with the file; never made their default.
[ "$(sed -n 's/^MimeType=//p' "$files/applications/$APP_ID.desktop")" = "image/png;image/bmp;image/jpeg;" ] ||
  die "MimeType= is not the three image types"
[ "$(sed -n 's/^Exec=//p' "$files/applications/$APP_ID.desktop")" = "lumenquill %f" ] || die "Exec= does not pass the file"
[ ! -e "$files/applications/mimeapps.list" ] || die "the package sets default applications"
# English in man1, Polish under pl/man1.
man_pages=()
for section in man1 pl/man1; do
  for page in lumenquill lumenquill-cli; do
    man_pages+=("$section/$page.1.gz")
  done
done
for page in "${man_pages[@]}"; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$files/man/$page" 2>"$work/man.log" >/dev/null
  [ ! -s "$work/man.log" ] || die "man $page: $(cat "$work/man.log")"
done
# The version and date written into the documents at configure time agree with the package.
version=$(dpkg-deb -f "$deb" Version)
metainfo="$files/metainfo/$APP_ID.metainfo.xml"
release_date=$(sed -n "s/.*<release version=\"$version\" date=\"\([0-9-]*\)\".*/\1/p" "$metainfo")
[ -n "$release_date" ] || die "the metadata has no release $version"
for page in "${man_pages[@]}"; do
  titles=$(zcat "$files/man/$page" | grep -c "^\.TH [^ ]* 1 \"$release_date\" \"[^ ]* $version\"" || true)
  [ "$titles" = 1 ] || die "man $page: .TH does not name $release_date and $version"
done
zcat "$files/doc/lumenquill/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || die "the changelog is not for $version"
[ "$(date -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)" = "$release_date" ] ||
  die "the changelog is not dated $release_date"
echo "version $version of $release_date in the manual pages, the changelog and the metadata"
for credit in "based in part on the work of the Independent JPEG Group" "The FreeType Project"; do
  grep -qF "$credit" "$files/doc/lumenquill/NOTICE" || die "NOTICE lacks \"$credit\""
done

step "lintian"
# As root lintian only adds a note that it runs as root.
lintian --fail-on error --info --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error -q "$deb" >/dev/null 2>&1 || die "lintian found an error"

step "a fresh Debian root"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The machine's own archive: every source of the release, its updates and security, with main.
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  awk -v c="$codename" '$3 == "main" && ($2 == c || $2 == c "-updates" || $2 == c "-security")' |
  sort -u >"$work/archives"
mirror=$(awk -v c="$codename" '$2 == c { print $1; exit }' "$work/archives")
[ -n "$mirror" ] || die "no $codename main archive in the machine's apt sources"
started=$SECONDS
# The base system's packages are kept beside the package, so a second run on the same machine
# downloads nothing again.
cache="$(dirname "$deb")/debootstrap-cache"
mkdir -p "$cache"
debootstrap --variant=minbase --cache-dir="$cache" "$codename" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  {
    tail -n 30 "$work/debootstrap.log"
    die "debootstrap failed"
  }
echo "debootstrap: $((SECONDS - started)) s"
awk '{ print "deb " $1 " " $2 " main" }' "$work/archives" >"$root/etc/apt/sources.list"
# No service starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 0755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mount -t tmpfs tmpfs "$root/dev/shm"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

step "apt-get install ./$(basename "$deb")"
started=$SECONDS
cp "$deb" "$root/tmp/"
in_root apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; die "apt-get update failed"; }
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  {
    tail -n 40 "$work/apt.log"
    die "apt-get install failed"
  }
echo "installed with $(grep -c '^Setting up' "$work/apt.log") packages in $((SECONDS - started)) s"
in_root dpkg -L lumenquill >"$work/owned"
rm "$root/tmp/$(basename "$deb")"

step "lumenquill-cli: hide and reveal"
message='Zażółć gęślą jaźń — wiadomość z pakietu'
printf '%s' "$message" >"$root/tmp/message.txt"
cover="/usr/share/icons/hicolor/256x256/apps/$APP_ID.png"
[ "$(in_root lumenquill-cli --version)" = "lumenquill-cli $version" ] || die "lumenquill-cli --version"
in_root lumenquill-cli hide "$cover" /tmp/message.txt -o /tmp/plain.png >/dev/null
[ "$(in_root lumenquill-cli reveal /tmp/plain.png)" = "$message" ] || die "plain round trip"
printf 'hasło' | in_root lumenquill-cli hide "$cover" /tmp/message.txt --password-stdin -o /tmp/sealed.png >/dev/null
[ "$(printf 'hasło' | in_root lumenquill-cli reveal /tmp/sealed.png --password-stdin)" = "$message" ] ||
  die "sealed round trip"
status=0
in_root lumenquill-cli reveal /tmp/sealed.png >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || die "reveal without the password: status $status, wanted 3"
echo "plain and sealed round trips through $cover"

step "lumenquill: the window under Xvfb"
mkdir -p "$root/tmp/home"
/usr/bin/python3 dist/check_window.py "$APP_ID" chroot "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home \
  LC_ALL=C.UTF-8 'DISPLAY={display}' lumenquill

step "lumenquill: the file dialog's module"
module=/usr/lib/lumenquill/modules/lumenquill-gtk.so
[ -f "$root$module" ] || die "no $module"
# Loaded only with the first dialog: the package's dependencies must bring all it links.
missing=$(in_root ldd "$module" | grep 'not found' || true)
[ -z "$missing" ] || die "$module links what the package does not bring: $missing"
echo "$module: every library it links is installed"

step "apt-get purge lumenquill"
rm -rf "$root/tmp/home" "$root"/tmp/*.png "$root/tmp/message.txt"
in_root apt-get purge -y -q lumenquill >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; die "purge failed"; }
left=0
while IFS= read -r path; do
  if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/owned"
# Nor anything else that names the program: caches, menus, alternatives, dpkg's own records.
grep -rl -i -e lumenquill "$root/usr/share/icons" "$root/usr/share/applications" "$root/etc" \
  "$root/var/lib" "$root/root" --exclude-dir=lists 2>/dev/null >"$work/named" || true
find "$root" -xdev -iname '*lumenquill*' -not -path "$root/var/log/*" >>"$work/named" || true
if [ -s "$work/named" ]; then
  sed "s|^$root||; s|^|left behind: |" "$work/named" >&2
  left=1
fi
[ "$left" -eq 0 ] || die "the purge left files behind"
echo "purged: none of the $(wc -l <"$work/owned") paths it owned, nor any other naming it, is left"
