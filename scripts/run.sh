#!/usr/bin/env bash
# Installs what the shell needs, builds it (preset "default") and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
cmake --preset default -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build --preset default --target velmora-desktop
exec build/default/src/main/velmora-desktop
