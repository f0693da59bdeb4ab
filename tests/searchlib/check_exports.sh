#!/bin/sh
# The dynamic symbol table of Zelmot17.so holds exactly the eleven exports: nothing of the text
# library or of the C++ runtime leaks out, and nothing is missing. Usage: check_exports.sh LIBRARY
set -eu
lib=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '{ print $NF }' | sort > "$tmp/actual"
sort > "$tmp/expected" <<'NAMES'
corp_search_tel
corp_search_tel_one
corp_search_area
corp_search_area_count
corp_search_area_fax
corp_search_area_count_fax
corp5_search_area
corp5_search_area_count
corp5_search_area_fax
corp5_search_area_count_fax
zor_tel_mask
NAMES
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "Zelmot17.so does not export exactly the eleven functions" >&2
  exit 1
fi
echo "Zelmot17.so exports exactly the eleven functions"
