#!/usr/bin/env bash
# Fetches Dear ImGui 1.90.1 from Debian's source archive (trixie), checks its SHA-256 and unpacks it.
# Uses a private apt set-up, so the machine's own apt lists, cache and hooks are left untouched.
#
# Usage: fetch_imgui.sh DEST_DIR [DOWNLOAD_CACHE_DIR]
#   The verified tarball is kept in DOWNLOAD_CACHE_DIR (default: DEST_DIR.download), so further
#   build trees that share the cache unpack it without going to the network.
#   LQ_DEBIAN_MIRROR=URI overrides the mirror read from the machine's apt sources.
set -euo pipefail

SOURCE_PACKAGE=imgui
SOURCE_VERSION=1.90.1+ds-1
SUITE=trixie
TARBALL=imgui_1.90.1+ds.orig.tar.xz
TARBALL_SHA256=ecce377df0f90b292f15dcbd83d438bddc162b2388c881132bde18c787572a1c
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

log() { echo "fetch_imgui: $*" >&2; }
die() {
    log "error: $*"
    exit 1
}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    die "usage: $0 DEST_DIR [DOWNLOAD_CACHE_DIR]"
fi
dest=$(realpath -m "$1")
cache=$(realpath -m "${2:-$dest.download}")
stamp="$dest/.lq-fetched"

is_unpacked() {
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$TARBALL_SHA256" ] && [ -f "$dest/imgui.h" ]
}
sha_ok() { [ -f "$1" ] && echo "$TARBALL_SHA256  $1" | sha256sum --check --status; }

if is_unpacked; then
    exit 0
fi

mkdir -p "$cache"
# Two build trees configured at once share the cache: one fetches, the other waits.
exec 9>"$cache/lock"
flock 9
if is_unpacked; then
    exit 0
fi

# Prints the first Debian archive URI found in the machine's apt sources (deb822 or one-line).
find_mirror() {
    local codename=""
    if [ -r /etc/os-release ]; then
        # shellcheck source=/dev/null
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    fi
    # Security and third-party archives are skipped: only release suites of the main archive count.
    local suites="^(${codename:+$codename|}oldoldstable|oldstable|stable|testing|unstable|sid|buster|bullseye|bookworm|trixie|forky|duke)(-updates|-backports|-proposed-updates)?$"
    local files=()
    shopt -s nullglob
    files=(/etc/apt/sources.list.d/*.sources)
    shopt -u nullglob
    if [ ${#files[@]} -gt 0 ]; then
        awk -v suites="$suites" '
            function flush(   n, i, t, s, ok) {
                if (uri != "" && enabled != "no" && types ~ /(^| )deb(-src)?( |$)/ &&
                    (" " comps " ") ~ / main /) {
                    n = split(suitelist, s, " ")
                    for (i = 1; i <= n; i++) if (s[i] ~ suites) ok = 1
                    if (ok && !found) { print uri; found = 1 }
                }
                key = ""; uri = ""; types = ""; comps = ""; suitelist = ""; enabled = ""
            }
            FNR == 1 { flush() }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (key == "uris" && uri == "") uri = $1; next }
            {
                key = tolower(substr($0, 1, index($0, ":") - 1))
                val = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", val)
                if (key == "uris") { split(val, u, /[ \t]+/); uri = u[1] }
                else if (key == "types") types = val
                else if (key == "components") comps = val
                else if (key == "suites") suitelist = val
                else if (key == "enabled") enabled = tolower(val)
            }
            END { flush() }
        ' "${files[@]}"
    fi
    if [ -r /etc/apt/sources.list ]; then
        # deb [options] URI SUITE COMPONENT...
        awk -v suites="$suites" '
            $1 == "deb" || $1 == "deb-src" {
                i = 2
                if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                uri = $i; suite = $(i + 1); main = 0
                for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
                if (main && suite ~ suites) print uri
            }
        ' /etc/apt/sources.list
    fi
}

fetch_tarball() {
    local mirror="${LQ_DEBIAN_MIRROR:-}"
    if [ -z "$mirror" ]; then
        mirror=$(find_mirror | grep -E '^(https?|ftp)://' | head -n 1 || true)
    fi
    [ -n "$mirror" ] || die "no Debian archive found in /etc/apt/sources.list{,.d/*.sources}; set LQ_DEBIAN_MIRROR"
    command -v apt-get >/dev/null || die "apt-get is missing; configure with -DLQ_IMGUI_DIR=<Dear ImGui 1.90 folder>"

    local apt="$cache/apt"
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/lists/partial" \
        "$apt/cache/archives/partial" "$apt/download"

    local signed_by=""
    [ -r "$KEYRING" ] && signed_by="[signed-by=$KEYRING] "
    echo "deb-src ${signed_by}${mirror} $SUITE main" >"$apt/sources.list"
    # The machine's update hooks (PackageKit, AppStream, ...) must not run for our private lists.
    cat >"$apt/apt.conf" <<EOF
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
Acquire::Languages "none";
EOF
    local opts=(
        -q -c "$apt/apt.conf"
        -o "Dir::Etc::SourceList=$apt/sources.list"
        -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::Etc::Preferences=$apt/preferences"
        -o "Dir::Etc::PreferencesParts=$apt/preferences.d"
        -o "Dir::State::Lists=$apt/lists"
        -o "Dir::Cache=$apt/cache"
    )
    if [ "$(id -u)" -eq 0 ] && id -u _apt >/dev/null 2>&1; then
        # apt drops to _apt for downloads and must be able to write where the tarball lands.
        chown _apt "$apt/download"
    fi

    log "fetching $SOURCE_PACKAGE=$SOURCE_VERSION from $mirror ($SUITE)"
    apt-get "${opts[@]}" update >"$apt/update.log" 2>&1 ||
        {
            cat "$apt/update.log" >&2
            die "apt-get update failed (is $KEYRING recent enough to verify $SUITE?)"
        }
    # A signature apt could not check is only a warning for update; refuse to go on with it.
    if grep -qE '^(W|E): .*(GPG error|NO_PUBKEY|EXPKEYSIG|is not signed)' "$apt/update.log"; then
        cat "$apt/update.log" >&2
        die "the $SUITE release file could not be verified"
    fi
    (cd "$apt/download" &&
        apt-get "${opts[@]}" source --download-only --tar-only "$SOURCE_PACKAGE=$SOURCE_VERSION" \
            >"$apt/source.log" 2>&1) ||
        {
            cat "$apt/source.log" >&2
            die "apt-get source failed"
        }
    local got="$apt/download/$TARBALL"
    [ -f "$got" ] || die "apt did not deliver $TARBALL"
    sha_ok "$got" || die "SHA-256 of $TARBALL is $(sha256sum "$got" | cut -d' ' -f1), expected $TARBALL_SHA256"
    mv -f "$got" "$cache/$TARBALL"
    chown "$(id -u):$(id -g)" "$cache/$TARBALL"
    rm -rf "$apt"
}

if ! sha_ok "$cache/$TARBALL"; then
    rm -f "$cache/$TARBALL"
    fetch_tarball
fi

# Unpack beside DEST_DIR and swap it in, so an interrupted run never looks complete.
tmp="$dest.tmp.$$"
rm -rf "$tmp"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
tar -xJf "$cache/$TARBALL" -C "$tmp" --strip-components=1 --no-same-owner
grep -q '#define IMGUI_VERSION  *"1\.90\.1"' "$tmp/imgui.h" || die "$TARBALL does not hold Dear ImGui 1.90.1"
echo "$TARBALL_SHA256" >"$tmp/.lq-fetched"
rm -rf "$dest"
mv "$tmp" "$dest"
trap - EXIT
log "Dear ImGui 1.90.1 unpacked into $dest"
