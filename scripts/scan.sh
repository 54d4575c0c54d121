#!/usr/bin/env bash
# The main job: scans a batch from the simulated scanner into image files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "scan.sh: not available yet - the host application and the driver are still being built." >&2
exit 1
