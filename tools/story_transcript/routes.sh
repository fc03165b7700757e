#!/usr/bin/env bash
# Writes complete routes for a blind read, without passage names:
#
#   tools/story_transcript/routes.sh BUILD_DIR OUT_DIR LANG:SEED:ENDING...
#
# e.g. routes.sh build-dev /tmp/read-a EN:19001:booked DE:19003:canceled
# gives OUT_DIR/route-1.txt, route-2.txt, ... in the order given, and a list of
# what each holds in OUT_DIR/.key (keep the readers out of it).
#
#   tools/story_transcript/routes.sh BUILD_DIR --through STORY LANG FIRST_SEED COUNT
#
# lists the seeds from FIRST_SEED on whose play passes through STORY (useful
# for the alternative stories 3 and 4).
set -euo pipefail

usage() {
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}
[ $# -ge 3 ] || usage
tool="$1/tools/qlm_story_transcript"
if [ ! -x "$tool" ]; then
  echo "no transcript tool at $tool: build the target qlm_story_transcript first" >&2
  exit 1
fi

if [ "$2" = "--through" ]; then
  [ $# -eq 6 ] || usage
  story=$3 lang=$4 seed=$5 count=$6
  for ((s = seed; s < seed + count; s++)); do
    if grep -q "══════ story $story " <("$tool" --lang "$lang" --pick "seed:$s"); then
      echo "$s"
    fi
  done
  exit 0
fi

out=$2
shift 2
mkdir -p "$out"
: > "$out/.key"
k=1
for spec in "$@"; do
  IFS=: read -r lang seed ending <<<"$spec"
  "$tool" --lang "$lang" --pick "seed:$seed" --ending "$ending" > "$out/route-$k.txt"
  stories=$(grep -o '══════ story [0-9]*' "$out/route-$k.txt" | awk '{print $3}' | uniq | paste -sd' ')
  echo "route-$k: $lang seed $seed, $ending; stories $stories" >> "$out/.key"
  k=$((k + 1))
done
cat "$out/.key"
