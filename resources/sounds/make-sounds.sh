#!/usr/bin/env bash
# Synthesises the game's sound effects and mood music with sox into the
# given folder, as 16-bit mono WAV files at 44.1 kHz. Repeatable: sox runs
# with -R, so the same script gives the same files.
#
#   make-sounds.sh <output folder>
#
# Loops (the wheel sound, the static noise, the three moods) are made to
# repeat without a click: their content is longer than the loop by a
# crossfade, and that overhang is folded back onto the start.
set -euo pipefail

out=${1:?usage: make-sounds.sh <output folder>}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
sx() { sox -R -V1 "$@"; }
# A mono WAV of the given sox synth arguments and effects:
#   tone <file> <seconds> <synth...> -- <effects...>
tone() {
  local file=$1 seconds=$2; shift 2
  local synth=() effects=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do synth+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  effects=("$@")
  sx -n -r $rate -b 16 "$work/raw.wav" synth "$seconds" "${synth[@]}" remix - ${effects[@]+"${effects[@]}"}
  sx "$work/raw.wav" -b 16 -c 1 "$out/$file.wav" gain -n -3
}
# Folds the last <overhang> seconds of <in> onto its start (equal-power
# crossfade), giving a loop of <length> seconds.
fold_loop() {
  local in=$1 out_file=$2 length=$3 overhang=$4
  sx "$in" "$work/head.wav" trim 0 "$overhang" fade q "$overhang"
  sx "$in" "$work/tail.wav" trim "$length" "$overhang" fade q 0 "$overhang" "$overhang"
  sx "$in" "$work/body.wav" trim "$overhang" "$(awk "BEGIN{print $length - $overhang}")"
  sx -m -v 1 "$work/head.wav" -v 1 "$work/tail.wav" "$work/seam.wav"
  sx "$work/seam.wav" "$work/body.wav" -b 16 "$out_file"
}

# Interface clicks and taps: short, soft, with a quick decay.
tone "SimpleGoogle6short"      0.07 sine 1320 sine 2640 -- fade t 0.002 0.07 0.06 gain -6
tone "SimpleGoogle6Menushort"  0.12 sine 660:990 sine 1320:1980 -- fade t 0.003 0.12 0.1
tone "App Interface Click 2"   0.06 sine 1760 sine 880 -- fade t 0.001 0.06 0.055 lowpass 4000
tone "App Interface Click 3"   0.06 sine 2093 sine 1046.5 -- fade t 0.001 0.06 0.055 lowpass 5000
tone "Back Button 2"           0.035 square 2400 -- fade t 0.001 0.035 0.033 lowpass 3000 highpass 600
tone "wheelKlick"              0.06 square 1800 sine 900 -- fade t 0.001 0.06 0.055 lowpass 3500
tone "wheelKlick2"             0.05 square 2200 sine 1100 -- fade t 0.001 0.05 0.045 lowpass 4000
tone "Select Robot 5"          0.16 square 420:180 sine 840:360 -- fade t 0.003 0.16 0.12 lowpass 2500

# Alerts: short melodic figures (rising for good news, falling for bad).
sx -n -r $rate -b 16 "$work/a.wav" synth 0.16 sine 1046.5 sine 2093 remix - fade t 0.003 0.16 0.12
sx -n -r $rate -b 16 "$work/b.wav" synth 0.30 sine 1568 sine 3136 remix - fade t 0.003 0.3 0.26
sx "$work/a.wav" "$work/b.wav" -b 16 "$out/Simpe Cute Alert 21.wav" reverb 20 gain -n -3
sx -n -r $rate -b 16 "$work/a.wav" synth 0.14 triangle 440 remix - fade t 0.003 0.14 0.1
sx -n -r $rate -b 16 "$work/b.wav" synth 0.26 triangle 329.6 remix - fade t 0.003 0.26 0.22
sx "$work/a.wav" "$work/b.wav" -b 16 "$out/Bouncy Trance AlertShort3.wav" lowpass 2000 gain -n -3
sx -n -r $rate -b 16 "$work/a.wav" synth 0.18 sine 987.8 sine 1975.5 remix - fade t 0.003 0.18 0.14
sx -n -r $rate -b 16 "$work/b.wav" synth 0.30 sine 784 sine 1568 remix - fade t 0.003 0.3 0.26
sx "$work/a.wav" "$work/b.wav" -b 16 "$out/Simple Google Soundalike Alert 15.wav" reverb 15 gain -n -3
sx -n -r $rate -b 16 "$work/a.wav" synth 0.12 sawtooth 196 remix - fade t 0.003 0.12 0.09 lowpass 1200
sx "$work/a.wav" "$work/a.wav" "$work/b.wav"
sx "$work/b.wav" -b 16 "$out/Uisynth5simpleC x2.wav" pad 0 0.05 gain -n -4
sx -n -r $rate -b 16 "$work/a.wav" synth 0.9 pluck 784 remix - fade t 0.002 0.9 0.7
sx -n -r $rate -b 16 "$work/b.wav" synth 0.9 pluck 1046.5 remix - fade t 0.002 0.9 0.7 pad 0.12
sx -n -r $rate -b 16 "$work/c.wav" synth 0.9 pluck 1318.5 remix - fade t 0.002 0.9 0.7 pad 0.24
sx -m "$work/a.wav" "$work/b.wav" "$work/c.wav" -b 16 "$out/LocalNotification.caf.wav" reverb 30 gain -n -3
tone "panic"                   1.2 square 880 -- tremolo 6 100 lowpass 2500 fade t 0.01 1.2 0.2

# Whooshes and swells: filtered noise and sweeps.
tone "268226__zzquel1arzz__woosh-2_shorter" 0.45 pinknoise -- \
  fade q 0.18 0.45 0.27 bandpass 1200 1.5q flanger gain -n -3
tone "Impact Power Down"       1.2 sine 160:35 brownnoise -- fade t 0.005 1.2 0.9 lowpass 800
tone "congratulation woosh v1.1" 1.5 sine 400:1600 pinknoise -- \
  fade q 0.4 1.5 0.8 bandpass 1500 2q reverb 40
tone "Cinematic Matter 3"      2.5 sine 55:110 sine 110:220 brownnoise -- \
  fade q 1.6 2.5 0.9 lowpass 1500 reverb 60
tone "ClockBlende"             0.8 sine 600:2400 sine 900:3600 -- fade q 0.3 0.8 0.45 reverb 40
tone "blendeBrain"             0.8 sine 2400:600 sine 3600:900 -- fade q 0.05 0.8 0.6 reverb 40
tone "wheelBackground_short"   1.5 square 55 brownnoise -- tremolo 8 60 lowpass 600 fade q 0.2 1.5 0.4

# The clock running: a second of ticks, four to the second.
sx -n -r $rate -b 16 "$work/tick.wav" synth 0.02 sine 2600 remix - fade t 0.001 0.02 0.018 pad 0 0.23
sx "$work/tick.wav" "$work/tick.wav" "$work/tick.wav" "$work/tick.wav" -b 16 "$out/ClockReverse.wav" gain -n -6

# The wheel turning: a humming, pulsing loop of 2 s.
sx -n -r $rate -b 16 "$work/wheel.wav" synth 2.25 sine 55 sine 110.5 sine 165 triangle 220 remix - \
  tremolo 4 50 gain -n -6
fold_loop "$work/wheel.wav" "$out/Alien Room Tone 96_short.wav" 2 0.25

# Static noise for the mood of the broken connection: 20 s, folded.
sx -n -r $rate -b 16 "$work/noise.wav" synth 22 whitenoise synth 22 pinknoise mix remix - \
  highpass 300 lowpass 6000 tremolo 0.5 20 gain -n -6
fold_loop "$work/noise.wav" "$out/MoodStaticNoise.wav" 20 2

# Moods: slow pads of chords, each chord 16 s with 6 s of crossfade to the
# next, four chords to a loop of 64 s; the last chord fades into the first.
# chord <file> <frequencies...>: one chord, a little detuned for warmth.
chord() {
  local file=$1; shift
  local synth=()
  for f in "$@"; do
    synth+=(sine "$f" sine "$(awk "BEGIN{print $f * 1.003}")")
  done
  sx -n -r $rate -b 16 "$work/$file" synth 22 "${synth[@]}" remix - fade q 6 22 6
}
mood() {
  local name=$1 brightness=$2; shift 2
  local parts=() i=0
  for notes in "$@"; do
    # shellcheck disable=SC2086
    chord "c$i.wav" $notes
    sx "$work/c$i.wav" "$work/p$i.wav" pad "$((i * 16))"
    parts+=("$work/p$i.wav")
    i=$((i + 1))
  done
  sx -m "${parts[@]}" "$work/mix.wav" lowpass "$brightness" tremolo 0.125 15 reverb 50 50 100 gain -n -8
  fold_loop "$work/mix.wav" "$out/$name.wav" 64 6
}
# Start: open, hopeful (C major, F, A minor, G).
mood MoodStart 3000 "130.81 196 261.63 329.63" "174.61 261.63 349.23 440" \
  "220 261.63 329.63 440" "196 246.94 293.66 392"
# Game: a night-time conversation (A minor, F major 7, C, E minor).
mood MoodGame 1800 "110 220 261.63 329.63" "87.31 174.61 220 329.63" \
  "130.81 196 261.63 311.13" "82.41 164.81 196 246.94"
# End: resolving and warm (D major, B minor, G, A).
mood MoodEnd 2400 "146.83 220 293.66 369.99" "123.47 246.94 293.66 369.99" \
  "98 196 246.94 293.66" "110 220 277.18 329.63"
