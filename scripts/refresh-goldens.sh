#!/usr/bin/env bash
# Writes the golden pictures of tests/fixtures/goldens anew from the built kvlma: run it on purpose,
# after a change that is meant to change how these screens look, and look at every picture before
# committing it. scripts/refresh-goldens.sh [preset]   (default: the default build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" ${KVLMA_JOBS:+-j "$KVLMA_JOBS"} --target kvlma
kvlma="build/$preset/app/kvlma"
goldens=tests/fixtures/goldens
mkdir -p "$goldens"
# The screens the golden test compares; the battle screen shows the local time, so one zone for all.
for screen in class-selection dialog-quit game menu-player; do
  TZ=UTC env -u KVLMA_GAME_SERVER -u KVLMA_ASSET_SERVER "$kvlma" screenshot "$screen" --out "$goldens/$screen.png"
done
echo "refresh-goldens: look at $goldens/*.png before committing them"
