# Shared by scripts/run and scripts/test.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

ensure_setup() {
  # Setup is re-run whenever its inputs changed since the last successful run.
  local stamp="$root/build/.setup-done"
  if [ ! -f "$stamp" ] || [ "$root/scripts/setup" -nt "$stamp" ] || [ "$root/scripts/assets.list" -nt "$stamp" ] \
     || [ "$root/scripts/lib/assets.sh" -nt "$stamp" ] \
     || [ -n "$(find "$root/scripts/manifests" -newer "$stamp" 2>/dev/null | head -1)" ]; then
    bash "$root/scripts/setup"
  fi
}

jobs_for_build() {
  # VANTELIO_JOBS caps the parallel jobs (several builds sharing one machine).
  local n; n="${VANTELIO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
  echo "$n"
}

export_asset_dirs() {
  # Resolve the cache before any test moves HOME away.
  local assets; assets="${VANTELIO_ASSETS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantelio-assets}"
  export VANTELIO_ASSETS_DIR="$assets"
  export VANTELIO_MODELS_DIR="${VANTELIO_MODELS_DIR:-$assets/models}"
  export VANTELIO_FIXTURES_DIR="${VANTELIO_FIXTURES_DIR:-$assets/fixtures}"
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  # Paths relative to the checkout, so several checkouts share one compiler cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
}
