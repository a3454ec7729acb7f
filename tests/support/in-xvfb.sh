#!/usr/bin/env bash
# Runs one test program in an X server of its own.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/outside.sh"
require xvfb-run
run_in_x "$@"
