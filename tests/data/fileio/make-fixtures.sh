#!/bin/sh
# Remakes the UTF-16 line-reader fixtures with iconv. Every file holds the
# same four lines, "alpha", "beta ÿ", "γάμμα" and "last", the last one without
# a line end.
set -e
cd "$(dirname "$0")"
text() { printf 'alpha%bbeta \303\277%b\316\263\316\254\316\274\316\274\316\261%blast' "$1" "$1" "$1"; }
# Little-endian without a byte-order mark, CR LF.
text '\r\n' | iconv -f UTF-8 -t UTF-16LE > utf16le-crlf.txt
# With a byte-order mark (iconv writes FF FE and little-endian units), LF.
text '\n' | iconv -f UTF-8 -t UTF-16 > utf16-bom-lf.txt
# Big-endian after the mark FE FF, which reads as 0xFFFE: the rest is swapped. CR.
{ printf '\357\273\277'; text '\r'; } | iconv -f UTF-8 -t UTF-16BE > utf16be-bom-cr.txt
# Swapped text up to a native mark, then little-endian again, CR LF.
{ printf '\357\273\277alpha\r\nbeta \303\277\r\n' | iconv -f UTF-8 -t UTF-16BE
  printf '\357\273\277\316\263\316\254\316\274\316\274\316\261\r\nlast' | iconv -f UTF-8 -t UTF-16LE
} > utf16-switch-crlf.txt
