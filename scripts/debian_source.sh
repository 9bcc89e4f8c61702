#!/usr/bin/env bash
# Fetches one original source tarball from Debian's archive through a private apt set-up, so the
# machine's own apt lists, cache and hooks are left untouched, and checks its SHA-256.
#
# Sourced: defines debian_orig_tarball. Run: debian_source.sh SUITE PACKAGE VERSION TARBALL SHA256 CACHE_DIR
#   leaves the verified tarball at CACHE_DIR/TARBALL (kept there: later runs need no network).
#   LQ_DEBIAN_MIRROR=URI overrides the mirror read from the machine's apt sources.

KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

_ds_log() { echo "debian_source: $*" >&2; }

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

_ds_sha_ok() { [ -f "$1" ] && echo "$2  $1" | sha256sum --check --status; }

# debian_orig_tarball SUITE PACKAGE VERSION TARBALL SHA256 CACHE_DIR; returns non-zero on failure.
# Build trees configured at once share CACHE_DIR: one fetches, the others wait for it.
debian_orig_tarball() {
    local suite="$1" package="$2" version="$3" tarball="$4" sha256="$5" cache="$6"
    mkdir -p "$cache" || return 1
    if _ds_sha_ok "$cache/$tarball" "$sha256"; then
        return 0
    fi
    (
        set -euo pipefail
        exec 9>"$cache/lock.$package"
        flock 9
        _ds_sha_ok "$cache/$tarball" "$sha256" && exit 0
        rm -f "$cache/$tarball"
        _ds_fetch "$suite" "$package" "$version" "$tarball" "$sha256" "$cache"
    )
}

_ds_fetch() {
    local suite="$1" package="$2" version="$3" tarball="$4" sha256="$5" cache="$6"
    local mirror="${LQ_DEBIAN_MIRROR:-}"
    if [ -z "$mirror" ]; then
        mirror=$(find_mirror | grep -E '^(https?|ftp)://' | head -n 1 || true)
    fi
    if [ -z "$mirror" ]; then
        _ds_log "error: no Debian archive found in /etc/apt/sources.list{,.d/*.sources}; set LQ_DEBIAN_MIRROR"
        return 1
    fi
    if ! command -v apt-get >/dev/null; then
        _ds_log "error: apt-get is missing"
        return 1
    fi

    local apt="$cache/apt.$package"
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/lists/partial" \
        "$apt/cache/archives/partial" "$apt/download"

    local signed_by=""
    [ -r "$KEYRING" ] && signed_by="[signed-by=$KEYRING] "
    echo "deb-src ${signed_by}${mirror} $suite main" >"$apt/sources.list"
    # The machine's update hooks (PackageKit, AppStream, ...) must not run for our private lists.
    cat >"$apt/apt.conf" <<CONF
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
Acquire::Languages "none";
CONF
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

    _ds_log "fetching $package=$version from $mirror ($suite)"
    if ! apt-get "${opts[@]}" update >"$apt/update.log" 2>&1; then
        cat "$apt/update.log" >&2
        _ds_log "error: apt-get update failed (is $KEYRING recent enough to verify $suite?)"
        return 1
    fi
    # A signature apt could not check is only a warning for update; refuse to go on with it.
    if grep -qE '^(W|E): .*(GPG error|NO_PUBKEY|EXPKEYSIG|is not signed)' "$apt/update.log"; then
        cat "$apt/update.log" >&2
        _ds_log "error: the $suite release file could not be verified"
        return 1
    fi
    # A point release may replace the pinned Debian revision; a newer one of the same upstream
    # release ships the same original tarball, which the checksum below still pins.
    if ! (cd "$apt/download" &&
        apt-get "${opts[@]}" source --download-only --tar-only "$package=$version" \
            >"$apt/source.log" 2>&1); then
        _ds_log "$package=$version is gone from $suite; trying its current revision"
        if ! (cd "$apt/download" &&
            apt-get "${opts[@]}" source --download-only --tar-only "$package" \
                >>"$apt/source.log" 2>&1); then
            cat "$apt/source.log" >&2
            _ds_log "error: apt-get source $package failed"
            return 1
        fi
    fi
    local got="$apt/download/$tarball"
    if [ ! -f "$got" ]; then
        _ds_log "error: apt did not deliver $tarball"
        return 1
    fi
    if ! _ds_sha_ok "$got" "$sha256"; then
        _ds_log "error: SHA-256 of $tarball is $(sha256sum "$got" | cut -d' ' -f1), expected $sha256"
        return 1
    fi
    mv -f "$got" "$cache/$tarball"
    chown "$(id -u):$(id -g)" "$cache/$tarball"
    rm -rf "$apt"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    if [ $# -ne 6 ]; then
        _ds_log "usage: $0 SUITE PACKAGE VERSION TARBALL SHA256 CACHE_DIR"
        exit 2
    fi
    debian_orig_tarball "$@"
fi
