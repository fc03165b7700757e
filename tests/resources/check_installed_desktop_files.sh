#!/bin/sh
# Installs the build into a fresh folder and checks what a desktop needs:
# the program, its resources, a valid desktop entry that handles quillmere:
# links, the icon in every size, and valid AppStream metainfo.
set -eu
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAILED: $*" >&2; exit 1; }
[ -x "$prefix/bin/quillmere" ] || fail "the program is not installed"
if readelf -S "$prefix/bin/quillmere" | grep -q '\.debug_'; then fail "the program is installed with its debug information"; fi
[ -f "$prefix/share/quillmere/resources/images/unicorn.png" ] || fail "the images are not installed"
entry="$prefix/share/applications/quillmere.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -q '^MimeType=.*x-scheme-handler/quillmere;' "$entry" || fail "the entry does not handle quillmere: links"
grep -q '^Exec=quillmere %u$' "$entry" || fail "the entry does not pass the link"
for size in 16 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quillmere.png"
  [ -f "$icon" ] || fail "no ${size} px icon"
  head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e470d0a1a0a0000000d49484452" || fail "the ${size} px icon is no PNG"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/quillmere.svg" ] || fail "no scalable icon"
appstreamcli validate --no-net "$prefix/share/metainfo/io.quillmere.Quillmere.metainfo.xml" >/dev/null \
  || fail "the metainfo is not valid"
echo "installed desktop files are valid"
