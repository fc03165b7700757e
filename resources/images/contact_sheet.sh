#!/usr/bin/env bash
# Draws every rendered image of a build on the game's background, labelled,
# into one PNG to look at: contact_sheet.sh [build folder] [output.png]
# (defaults: build, contact-sheet.png). Needs ImageMagick's montage.
set -euo pipefail
build="${1:-build}"
out="${2:-contact-sheet.png}"
images="$build/resources/images"
shopt -s nullglob
files=()
for png in "$images"/*.png; do
  [[ "$png" == *@2x.png ]] || files+=("$png")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "no rendered images in $images: build the target qlm_images first" >&2
  exit 1
fi
montage -font Noto-Sans-Regular -pointsize 11 -fill '#C9CFDB' -background '#0E1220' \
  -label '%t' "${files[@]}" -geometry '190x150>+6+6' -tile 9x "$out"
echo "$out"
