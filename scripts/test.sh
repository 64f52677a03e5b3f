#!/usr/bin/env bash
# Configures, builds and runs the whole test suite: scripts/test.sh [preset] [ctest arguments...]
# The preset is one of default (the normal build), debug (ASan + UBSan) or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DKVLMA_WERROR=ON); fi
cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" ${KVLMA_JOBS:+-j "$KVLMA_JOBS"}
ctest --preset "$preset" ${KVLMA_JOBS:+-j "$KVLMA_JOBS"} "$@"
