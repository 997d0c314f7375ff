#!/usr/bin/env bash
# Synthesises the game's sound effects (dat/snd/sounds/*.wav) and music tracks
# (dat/snd/music/*.ogg) with sox, encodes the music with oggenc and tags each
# track with the ReplayGain gain and peak measured from it (vorbiscomment).
#   tools/make_audio.sh            everything
#   tools/make_audio.sh sounds     only the effects
#   tools/make_audio.sh music      only the music
# Each music track is built over a drone on its own base tone, the loudest
# component of the track, so that a listener (or a test) can tell them apart.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
what=${1:-all}
snd="$here/dat/snd/sounds"
mus="$here/dat/snd/music"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$snd" "$mus"

RATE=22050

# sfx NAME SOX-EFFECT-CHAIN...: one mono 16-bit effect from "sox -n".
# Two generators in one synth fill the two channels of the input, which the
# mono output mixes.
sfx() {
  local name=$1; shift
  sox -r $RATE -c 2 -n -r $RATE -c 1 -b 16 "$snd/$name.wav" "$@"
}

make_sounds() {
  # Interface beeps of the flight GUI.
  sfx target    synth 0.09 sine 1320 fade 0 0.09 0.03 vol 0.5
  sfx nav       synth 0.16 sine 880:1320 fade 0 0.16 0.05 vol 0.5
  sfx jump      synth 0.35 sine 440:990 fade 0.01 0.35 0.12 vol 0.5
  sox -n -r $RATE -c 1 -b 16 "$tmp/h1.wav" synth 0.12 sine 660 fade 0 0.12 0.03 vol 0.45
  sox -n -r $RATE -c 1 -b 16 "$tmp/h0.wav" trim 0 0.08
  sox "$tmp/h1.wav" "$tmp/h0.wav" "$tmp/h1.wav" "$snd/hail.wav"

  # The jump drive: it spools up, holds, winds down, or fires.
  sfx hyperspace_powerup     synth 2.0 sawtooth 70:240 tremolo 6 40 lowpass 1200 fade 0.2 2.0 0.3 vol 0.35
  sfx hyperspace_engine      synth 2.0 sawtooth 240 sine 120 tremolo 3 30 lowpass 1500 vol 0.3
  sfx hyperspace_powerdown   synth 1.6 sawtooth 240:60 tremolo 5 40 lowpass 1000 fade 0 1.6 0.6 vol 0.35
  sfx hyperspace_powerupjump synth 3.0 sawtooth 70:900 tremolo 8 50 lowpass 2500 fade 0.2 3.0 0.3 vol 0.35
  sfx hyperspace_jump        synth 1.3 pinknoise synth 1.3 sine fmod 200:2400 lowpass 3000 fade 0 1.3 0.9 vol 0.5

  # Explosions: three sizes of rumble the pilots and asteroids pick from.
  sfx explosion0 synth 1.0 brownnoise lowpass 600 fade 0 1.0 0.9 vol 0.9
  sfx explosion1 synth 1.4 brownnoise lowpass 400 tremolo 9 30 fade 0 1.4 1.2 vol 0.9
  sfx explosion2 synth 1.8 brownnoise lowpass 300 fade 0 1.8 1.6 vol 0.95
  sfx explosion_small synth 0.6 brownnoise lowpass 900 fade 0 0.6 0.5 vol 0.8
  sfx explosion_large synth 2.2 brownnoise lowpass 250 tremolo 5 40 fade 0 2.2 2.0 vol 0.95
  sfx hit_light synth 0.15 whitenoise lowpass 2500 fade 0 0.15 0.12 vol 0.5
  sfx hit_heavy synth 0.3 brownnoise synth 0.3 square 90 lowpass 800 fade 0 0.3 0.25 vol 0.7

  # Time compression: a high steady whine that grows as the game speeds up.
  sfx compression synth 2.0 sine 1000 sine 1004 vol 0.45

  # Engines (looped by the player's engine group) and afterburners.
  sfx engine_hum    synth 2.0 sawtooth 110 sine 55 lowpass 600 tremolo 2 10 vol 0.35
  sfx engine_drone  synth 2.0 sawtooth 82 sine 41 lowpass 500 tremolo 1 15 vol 0.4
  sfx engine_whine  synth 2.0 sawtooth 196 sine 392 lowpass 1400 tremolo 4 10 vol 0.3
  sfx engine_rumble synth 2.0 brownnoise synth 2.0 sawtooth 45 lowpass 350 vol 0.5
  sfx afterburner     synth 2.0 pinknoise lowpass 1800 tremolo 12 20 vol 0.45
  sfx afterburner_on  synth 0.4 pinknoise sine 150:900 lowpass 2500 fade 0.05 0.4 0.1 vol 0.5
  sfx afterburner_off synth 0.4 pinknoise sine 900:150 lowpass 2500 fade 0 0.4 0.3 vol 0.5

  # Weapons.
  sfx ember        synth 0.18 square 1760:880 lowpass 4000 fade 0 0.18 0.12 vol 0.45
  sfx pulse_light  synth 0.15 square 1200:600 lowpass 3500 fade 0 0.15 0.1 vol 0.4
  sfx plasma_light synth 0.22 sawtooth 900:300 lowpass 3000 fade 0 0.22 0.15 vol 0.4
  sfx plasma_heavy synth 0.4 sawtooth 500:120 lowpass 2000 fade 0 0.4 0.3 vol 0.5
  sfx slug         synth 0.3 brownnoise synth 0.3 square 150:60 fade 0 0.3 0.25 vol 0.7
  sfx flak         synth 0.2 whitenoise synth 0.2 square 300 lowpass 2000 fade 0 0.2 0.15 vol 0.55
  sfx rocket       synth 0.6 pinknoise lowpass 2200 fade 0.02 0.6 0.4 vol 0.5
  sfx missile      synth 0.9 pinknoise synth 0.9 sine 600:300 lowpass 2500 fade 0.02 0.9 0.5 vol 0.5
  sfx torpedo      synth 1.2 brownnoise synth 1.2 sine 200:90 lowpass 900 fade 0.05 1.2 0.6 vol 0.6
  sfx beam_warmup  synth 0.8 sine 200:1400 tremolo 20 40 fade 0.1 0.8 0.05 vol 0.35
  sfx beam_ion     synth 2.0 sine 1400 sawtooth 700 tremolo 25 30 lowpass 3000 vol 0.3
  sfx beam_arc     synth 2.0 square 520 whitenoise tremolo 40 50 lowpass 3500 vol 0.3
  sfx beam_off     synth 0.4 sine 1400:200 fade 0 0.4 0.3 vol 0.35
}

# note FREQ SECONDS OUT: one soft plucked note.
note() {
  sox -n -r $RATE -c 1 -b 16 "$3" synth "$2" pluck "$1" fade 0 "$2" "$(echo "$2 * 0.6" | bc -l)" vol 0.5
}

# track NAME BASE-HZ SECONDS NOTE-SECONDS WAVE "SEMITONES..." [combat]
# A drone on the base tone and its fifth, a melody over the scale an octave up
# (rests are "r"), a slow swell, reverb; encoded mono at low bit rate.
track() {
  local name=$1 base=$2 dur=$3 nsec=$4 wave=$5 pattern=$6 mode=${7:-}
  local w="$tmp/$name"
  mkdir -p "$w"
  sox -n -r $RATE -c 1 -b 16 "$w/drone.wav" synth "$dur" $wave "$base" tremolo 0.07 35 vol 0.5
  sox -n -r $RATE -c 1 -b 16 "$w/fifth.wav" synth "$dur" sine "$(echo "$base * 1.5" | bc -l)" tremolo 0.05 50 vol 0.12
  # The melody, repeated until it fills the track.
  local parts=() i=0 total=0
  read -r -a steps <<<"$pattern"
  while (( $(echo "$total < $dur" | bc) )); do
    local s=${steps[$((i % ${#steps[@]}))]}
    local f="$w/n$i.wav"
    if [ "$s" = r ]; then
      sox -n -r $RATE -c 1 -b 16 "$f" trim 0 "$nsec"
    else
      note "$(echo "$base * 2 * e(l(2) * $s / 12)" | bc -l)" "$nsec" "$f"
    fi
    parts+=("$f")
    i=$((i + 1))
    total=$(echo "$total + $nsec" | bc)
  done
  sox "${parts[@]}" "$w/melody.wav"
  sox "$w/melody.wav" "$w/mel.wav" trim 0 "$dur" vol 0.35
  local layers=("$w/drone.wav" "$w/fifth.wav" "$w/mel.wav")
  if [ "$mode" = combat ]; then
    # A driving pulse: the base tone gated at 4 beats a second, and low drums.
    sox -n -r $RATE -c 1 -b 16 "$w/pulse.wav" synth "$dur" square "$base" tremolo 4 90 lowpass 900 vol 0.12
    sox -n -r $RATE -c 1 -b 16 "$w/drum.wav" synth "$dur" brownnoise tremolo 2 100 lowpass 200 vol 0.12
    layers+=("$w/pulse.wav" "$w/drum.wav")
  fi
  sox -m "${layers[@]}" "$w/mix.wav" reverb 30 fade 0.5 "$dur" 4 norm -4
  oggenc -Q -q 0 -o "$mus/$name.ogg" "$w/mix.wav"
  # ReplayGain against an RMS reference of -18 dBFS, and the peak (linear).
  local stats rms pk
  stats=$(sox "$w/mix.wav" -n stats 2>&1)
  rms=$(awk '/RMS lev dB/ {print $4}' <<<"$stats")
  pk=$(awk '/Pk lev dB/ {print $4}' <<<"$stats")
  local gain peak
  gain=$(printf "%.2f" "$(echo "-18 - ($rms)" | bc -l)")
  peak=$(printf "%.6f" "$(echo "e(l(10) * ($pk) / 20)" | bc -l)")
  vorbiscomment -w -t "title=$name" -t "artist=Corvane" \
    -t "replaygain_track_gain=$gain dB" -t "replaygain_track_peak=$peak" "$mus/$name.ogg"
}

make_music() {
  # name          base  secs  note  wave      melody (semitones above base, octave up)
  track menu_theme  220   96  0.75  sine      "0 4 7 12 11 7 4 2 0 r 7 9 7 4 2 r"
  track ambient_deep 131  100 1.5   sine      "0 r 3 r 7 r 5 3 r 0 r r 10 r 7 r"
  track ambient_lanes 165 100 1.25  sine      "0 2 r 7 r 9 7 r 4 r 2 0 r r 5 4"
  track ambient_haze 147  100 1.5   triangle  "0 r 1 r 5 r 6 r 3 r 1 r r 0 r r"
  track combat        110 80  0.25  sawtooth  "0 0 12 0 10 0 7 0 0 0 12 0 15 12 10 7" combat
  track landing       294 80  1.0   sine      "0 4 7 4 9 7 4 r 2 5 9 5 7 4 0 r"
  track credits       196 90  0.75  triangle  "0 4 7 11 12 r 11 7 9 r 7 4 5 4 2 r"
}

case "$what" in
  sounds) make_sounds ;;
  music) make_music ;;
  all) make_sounds; make_music ;;
  *) echo "usage: $0 [sounds|music|all]" >&2; exit 2 ;;
esac
