#!/usr/bin/env bash
# The deb-src entry scripts/lib/assets.sh adds for source packages is made from
# the machine's own apt entry for the release's main component: its mirror,
# its Signed-By (deb822) or its options (one-line lists).
#   apt_sources_test.sh <scripts/lib/assets.sh>
set -uo pipefail
source "$1"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# check <case> <expected output, or FAIL> then the files as pairs of <path under etc> <content>
check() {
  local name="$1" expected="$2"
  shift 2
  local etc="$tmp/$name"
  mkdir -p "$etc/sources.list.d"
  while [ $# -ge 2 ]; do
    printf '%s' "$2" >"$etc/$1"
    shift 2
  done
  local got
  if got="$(_debian_src_entry "$etc" bookworm)"; then :; else got="FAIL"; fi
  if [ "$got" != "$expected" ]; then
    printf 'FAILED: %s\n--- expected\n%s\n--- got\n%s\n' "$name" "$expected" "$got" >&2
    failures=$((failures + 1))
  fi
}

check deb822-own-mirror $'sources\nTypes: deb-src\nURIs: http://mirror.example.br/debian/\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
  sources.list.d/debian.sources $'Types: deb\nURIs: http://mirror.example.br/debian/ http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main contrib\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: http://security.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'

check deb822-security-first-and-disabled $'sources\nTypes: deb-src\nURIs: http://ftp.br.debian.org/debian\nSuites: bookworm\nComponents: main' \
  sources.list.d/debian.sources $'# the security archive first\nTypes: deb\nURIs: http://security.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n\nEnabled: no\nTypes: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n\nTypes:\tdeb   deb-src\nURIs: http://ftp.br.debian.org/debian\nSuites: bookworm\nComponents: main'

check deb822-inline-key $'sources\nTypes: deb-src\nURIs: https://mirror.example.org/debian\nSuites: bookworm\nComponents: main\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL0BUBEADmW5NlOxQ\n -----END PGP PUBLIC KEY BLOCK-----' \
  sources.list.d/mirror.sources $'Types: deb\nURIs: https://mirror.example.org/debian\nSuites: bookworm\nComponents: main\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL0BUBEADmW5NlOxQ\n -----END PGP PUBLIC KEY BLOCK-----\n'

check another-vendors-repository-is-not-taken $'sources\nTypes: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main' \
  sources.list.d/a-vendor.sources $'Types: deb\nURIs: https://packages.example.com/apt\nSuites: stable\nComponents: main\n' \
  sources.list.d/debian.sources $'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n'

check one-line-list-with-options $'list\ndeb-src [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://mirror.example.br/debian bookworm main' \
  sources.list $'# deb http://old.example/debian bookworm main\ndeb http://security.debian.org/debian-security bookworm-security main\ndeb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://mirror.example.br/debian bookworm contrib main non-free-firmware # local\n'

check one-line-list-in-sources-list-d $'list\ndeb-src http://ftp.de.debian.org/debian bookworm main' \
  sources.list.d/debian.list $'deb http://ftp.de.debian.org/debian bookworm main\n'

check another-release-only FAIL \
  sources.list $'deb http://deb.debian.org/debian bullseye main\n' \
  sources.list.d/debian.sources $'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: trixie\nComponents: main\n'

check no-main-component FAIL \
  sources.list $'deb http://deb.debian.org/debian bookworm contrib\n'

check nothing FAIL

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "every case passed"
