#!/usr/bin/env bash
# Checks the include graph of src/: each folder may include only its own headers and those of the
# folders below it (support <- frontend <- semantic <- ir <- codegen <- asm <- linker <- driver);
# the runtime is a program of its own and includes nothing of the compiler.
set -euo pipefail
cd "$(dirname "$0")/../src"
layers=(support frontend semantic ir codegen asm linker driver)
failures=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=${layers[$i]}
  allowed=$(IFS='|'; echo "${layers[*]:0:$((i + 1))}")
  while IFS= read -r line; do
    echo "layer violation: $line" >&2
    failures=$((failures + 1))
  done < <(grep -HnE '^\s*#\s*include\s*"' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
           grep -vE "#\s*include\s*\"($allowed)/[^\"]+\"" || true)
done
while IFS= read -r line; do
  echo "layer violation: $line" >&2
  failures=$((failures + 1))
done < <(grep -HnE '^\s*#\s*include\s*"[a-z]+/' runtime/*.h runtime/*.cpp 2>/dev/null || true)
if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) reach a higher layer" >&2
  exit 1
fi
echo "include graph: every layer depends only downwards"
