#!/bin/sh
# Compiler launcher of the precompiled-header carriers (cmake/Precompiled.cmake):
# runs the compilation it is given and, when its output is a precompiled
# header, writes a checksum of it beside it (<header>.gch.sum). ccache reads
# that file in place of hashing the header itself (hundreds of megabytes) on
# every compilation that uses it (pch_external_checksum).
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out="$a"
  prev="$a"
done
case "$out" in
  *.gch) rm -f "$out.sum" ;;
  *) exec "$@" ;;
esac
"$@" || exit $?
md5sum <"$out" | cut -d" " -f1 >"$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
