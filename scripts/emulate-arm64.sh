#!/usr/bin/env bash
# Runs an arm64 program under qemu-user by name, without binfmt_misc:
#     emulate-arm64.sh PROGRAM [ARGS...]
# The program sees this script as its argv[0], so a program that starts
# itself again through argv[0] (googletest's death tests) comes back here
# and is emulated again, instead of failing with "Exec format error".
set -euo pipefail
if [[ -n ${VELMORA_EMULATED_PROGRAM:-} ]]; then
  program=$VELMORA_EMULATED_PROGRAM
else
  program=$1
  shift
  export VELMORA_EMULATED_PROGRAM=$program
fi
exec qemu-aarch64-static -0 "$0" "$program" "$@"
