#!/usr/bin/env bash
# make-release.sh BUILD_DIR OUT_DIR URL_BASE [tavrel-release publish flags…]
# Makes an update directory from the console built in BUILD_DIR: installs its bundle into a
# temporary folder (stripped), signs it, packs it as OUT_DIR/tavrel-epg-<build>.zip and
# writes OUT_DIR/manifest.json announcing it at URL_BASE/tavrel-epg-<build>.zip. The
# version and build are the ones BUILD_DIR was configured with (TAVREL_APP_VERSION,
# TAVREL_APP_BUILD). The signing key is the build's development key unless
# TAVREL_UPDATE_KEY (a PEM Ed25519 private key) and TAVREL_UPDATE_KEY_ID name another.
# Extra flags (--notes TEXT, --seq N, --minimum BUILD, --minimum-reason TEXT) go to
# tavrel-release publish.
set -euo pipefail
build=${1:?usage: make-release.sh BUILD_DIR OUT_DIR URL_BASE [flags]}
out=${2:?usage: make-release.sh BUILD_DIR OUT_DIR URL_BASE [flags]}
base=${3:?usage: make-release.sh BUILD_DIR OUT_DIR URL_BASE [flags]}
shift 3
key=${TAVREL_UPDATE_KEY:-$build/update-key/update-signing.key}
key_id=${TAVREL_UPDATE_KEY_ID:-$(cat "$build/update-key/key-id" 2>/dev/null || true)}
[[ -r $key && -n $key_id ]] || { echo "make-release.sh: no signing key: set TAVREL_UPDATE_KEY and TAVREL_UPDATE_KEY_ID" >&2; exit 1; }

cmake --build "$build" --target tavrel-epg tavrel-release
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --component console --strip >/dev/null
bundle=$(find "$stage" -type d -name '*.app' -prune | head -n 1)
[[ -n $bundle ]] || { echo "make-release.sh: the install made no bundle" >&2; exit 1; }
"$build/bin/tavrel-release" publish --bundle "$bundle" --key "$key" --key-id "$key_id" \
  --url-base "$base" --out "$out" "$@"
