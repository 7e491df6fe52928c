# Sourced by scripts/fuzz.sh and scripts/tsan.sh: configures and builds one
# of the trees built apart with clang-14.
#   clang_tree NAME SOURCE_DIR OUT_DIR COMPILER
# NAME starts the lines it prints; QV_BUILD_JOBS, when set, caps the jobs.
clang_tree() {
  local name="$1" src="$2" out="$3" cxx="$4"
  command -v "$cxx" >/dev/null || { echo "$name: $cxx not found (install clang-14 and libclang-rt-14-dev)" >&2; exit 1; }
  echo "$name: building in $out"
  cmake -G Ninja -S "$src" -B "$out" -DCMAKE_CXX_COMPILER="$(command -v "$cxx")" >/dev/null
  cmake --build "$out" ${QV_BUILD_JOBS:+-j "$QV_BUILD_JOBS"}
}
