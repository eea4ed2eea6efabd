#!/usr/bin/env bash
# Synthesises every game sound with sox and writes them as OGG Vorbis files.
#
# Usage: tools/make_sounds.sh [OUTPUT_DIR]
#   OUTPUT_DIR defaults to data/Resources/Audio under the repository root.
#   The resource "Audio/<name>" is the file "<OUTPUT_DIR>/<name>.ogg".
#
# Needs sox with Vorbis support (Debian: sox libsox-fmt-all). Nothing is
# downloaded or sampled: every sound is built from sox's own oscillators and
# noise generators. Reruns overwrite the files with identical results.
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)
OUT=${1:-$repo_root/data/Resources/Audio}
mkdir -p -- "$OUT"
OUT=$(cd -- "$OUT" && pwd)

command -v sox >/dev/null || { echo "make_sounds: sox is not installed" >&2; exit 1; }

RATE=44100
QUALITY=4          # Vorbis quality: small files, still clean for short sounds
SFX_PEAK=-3        # dBFS; quieter than full scale so nothing is harsh.
                   # Steady tones sound louder than clicks and noises with the
                   # same peak, so beeps, chirps and hums pass a lower peak to
                   # emit and end up about as loud as the rest.
MUSIC_PEAK=-8      # dBFS; the music sits under the effects
START_MUSIC_PEAK=-14 # dBFS; the start screen's tune is calmer still
MUSIC_QUALITY=0    # Vorbis quality of the minute-long loops: soft tones need few bits

T=$(mktemp -d)
trap 'rm -rf -- "$T"' EXIT
EMITTED=()

# ---------------------------------------------------------------------------
# sox wrappers. Layers live in $T as 24-bit mono WAVs, addressed by bare name.

# Runs sox in repeatable mode (same noise on every run, hence identical
# files) and treats clipping as an error, because a clipped layer sounds harsh.
sx() {
	local err
	if ! err=$(sox -R -V2 "$@" 2>&1 >/dev/null); then
		printf 'make_sounds: sox %s\n%s\n' "$*" "$err" >&2
		return 1
	fi
	if [[ $err == *clipped* ]]; then
		printf 'make_sounds: clipping in: sox %s\n%s\n' "$*" "$err" >&2
		return 1
	fi
	[[ -z $err ]] || printf "sox %s\n%s\n" "$*" "$err" >&2
}

# gen NAME EFFECT... : a mono layer made from nothing (the effects start with synth)
gen() { local n=$1; shift; sx -r "$RATE" -c 1 -n -b 24 "$T/$n.wav" "$@"; }

# genN CHANNELS NAME EFFECT... : several partials synthesised at once, one per
# channel; the effects must end with a remix down to mono.
genN() { local c=$1 n=$2; shift 2; sx -r "$RATE" -c "$c" -n -b 24 "$T/$n.wav" "$@"; }

# fx NAME IN EFFECT... : a processed copy of a layer
fx() { local n=$1 i=$2; shift 2; sx "$T/$i.wav" -b 24 "$T/$n.wav" "$@"; }

# at NAME IN SECONDS : the layer delayed, so layers can be placed on a timeline
at() { fx "$1" "$2" pad "$3"; }

# mix NAME VOL IN [VOL IN]... : layers played together at the given volumes
mix() {
	local n=$1 a=()
	shift
	while (($#)); do a+=(-v "$1" "$T/$2.wav"); shift 2; done
	sx -m "${a[@]}" -b 24 "$T/$n.wav"
}

# chain NAME IN... : layers one after another
chain() {
	local n=$1 a=() i
	shift
	for i in "$@"; do a+=("$T/$i.wav"); done
	sx "${a[@]}" -b 24 "$T/$n.wav"
}

# gap NAME SAMPLES : silence, for spacing chained layers
gap() { gen "$1" trim 0 "$2s"; }

# emit RESOURCE IN [PEAK_DB] : the finished sound, peak-normalised, as OGG.
# The highpass removes any DC offset left by asymmetric waveforms.
emit() {
	local name=$1 in=$2 peak=${3:-$SFX_PEAK}
	sx "$T/$in.wav" -C "$QUALITY" "$T/emit.ogg" highpass 25 gain -n "$peak"
	mv -f -- "$T/emit.ogg" "$OUT/$name.ogg"
	EMITTED+=("$name")
}

# ---------------------------------------------------------------------------
# Small deterministic random numbers (kept here so the sequence never depends
# on the shell), used to scatter clicks and bubbles.
SEED=1
R=0
rnd() { SEED=$(((SEED * 1103515245 + 12345) & 0x7fffffff)); R=$((SEED >> 16)); }

# ms2s MILLISECONDS : sample count for sox ("441s" = 10 ms)
ms2s() { echo "$(($1 * RATE / 1000))s"; }

# crackle NAME SECONDS MEAN_GAP_MS LOW_HZ HIGH_HZ SEED
# Paper, crumbs, rustling and rattles are dense trains of tiny, irregular
# clicks: eight click shapes in the band are strung together with random gaps.
# Each click is cut from a different place of one noise take (repeatable mode
# would otherwise give every click the same grain), and is filtered after its
# decay so the band rings a little instead of snapping.
crackle() {
	local n=$1 len=$2 mean=$3 lo=$4 hi=$5 k f d v g off total=0 limit parts=() dur=()
	SEED=$6
	limit=$(awk -v l="$len" -v r="$RATE" 'BEGIN { printf "%d", l * r }')
	[[ -f $T/noise_take.wav ]] || gen noise_take synth 1 whitenoise
	for k in 0 1 2 3 4 5 6 7; do
		rnd; f=$((lo + R % (hi - lo)))
		rnd; d=$((2 + R % 9))
		rnd; v=$((25 + R % 75))
		rnd; off=$((R % (RATE / 2)))
		fx "${n}_k$k" noise_take trim "${off}s" "$(ms2s "$d")" fade t 8s fade l 0 0 "$(ms2s "$d")" \
			pad 0 "$(ms2s 3)" bandpass "$f" 1.2q vol "0.$v"
		dur[k]=$(((d + 3) * RATE / 1000))
	done
	while ((total < limit)); do
		rnd; k=$((R % 8))
		rnd; g=$((mean / 3 + R % (mean * 4 / 3 + 1)))
		[[ -f $T/${n}_g$g.wav ]] || gap "${n}_g$g" "$((g * RATE / 1000))"
		parts+=("${n}_k$k" "${n}_g$g")
		total=$((total + dur[k] + g * RATE / 1000))
	done
	chain "${n}_raw" "${parts[@]}"
	fx "$n" "${n}_raw" trim 0 "$len"
}

# ---------------------------------------------------------------------------
# Sound effects. Each is a few layers placed on a timeline; lowpasses keep
# them soft, exponential ("l") fades give natural decays.

snd_drop() {
	# a small wooden block: a falling low mode, a quicker higher mode, a tick. The body
	# dies away linearly rather than exponentially, so the drop stands out over the music
	# (docs/sound.md has the levels)
	gen drop_body synth 0.2 sine 620/430 fade q 0.002 fade t 0 0 0.2
	gen drop_knock synth 0.05 sine 1650/1380 fade q 0.001 fade l 0 0 0.05
	gen drop_tick synth 0.006 whitenoise lowpass 3000 fade l 0 0 0.006
	mix drop_mix 0.8 drop_body 0.3 drop_knock 0.2 drop_tick
	fx drop drop_mix lowpass 3500
	emit drop drop
}

snd_ground_hit() {
	# a low thud with a knock that small speakers can still reproduce, then a
	# smaller, higher bounce
	gen gh_thud synth 0.22 sine 140/50 fade q 0.003 fade l 0 0 0.22
	gen gh_knock synth 0.07 sine 280/180 fade q 0.002 fade l 0 0 0.07
	gen gh_dirt synth 0.08 brownnoise lowpass 300 fade q 0.002 fade l 0 0 0.08 gain -n -1
	mix gh_hit 0.7 gh_thud 0.4 gh_knock 0.3 gh_dirt
	gen gh_b0 synth 0.12 sine 190/80 fade q 0.003 fade l 0 0 0.12
	gen gh_b1 synth 0.05 sine 330/220 fade q 0.002 fade l 0 0 0.05
	mix gh_bounce 0.7 gh_b0 0.4 gh_b1
	at gh_bounce_at gh_bounce 0.19
	mix gh 1 gh_hit 0.35 gh_bounce_at
	fx ground_hit gh lowpass 1500
	emit ground_hit ground_hit
}

snd_trash() {
	# a short paper rustle, then the hollow bonk of the bin
	crackle tr_rustle 0.32 7 1500 4500 11
	fx tr_rustle_env tr_rustle fade h 0.05 0 0.12 gain -n -1
	gen tr_bonk synth 0.32 sine 230/195 fade q 0.003 fade l 0 0 0.32
	gen tr_ring synth 0.14 sine 560/520 fade q 0.002 fade l 0 0 0.14
	gen tr_thump synth 0.07 brownnoise lowpass 400 fade q 0.002 fade l 0 0 0.07 gain -n -1
	mix tr_clunk 0.6 tr_bonk 0.25 tr_ring 0.4 tr_thump
	at tr_clunk_at tr_clunk 0.26
	mix tr 0.45 tr_rustle_env 0.9 tr_clunk_at
	fx trash tr sinc -6000
	emit trash trash
}

snd_character_pick_up() {
	# three quick rising chirps, like a little giggle; the last one wobbles
	gen cp1s synth 0.09 sine 520/820 fade q 0.006 0 0.035
	gen cp1t synth 0.09 triangle 520/820 fade q 0.006 0 0.035
	mix cp1 0.8 cp1s 0.2 cp1t
	gen cp2s synth 0.09 sine 620/980 fade q 0.006 0 0.035
	gen cp2t synth 0.09 triangle 620/980 fade q 0.006 0 0.035
	mix cp2 0.8 cp2s 0.2 cp2t
	gen cp3s synth 0.24 sine 700/1250 tremolo 16 45 fade q 0.006 0 0.12
	gen cp3t synth 0.24 triangle 700/1250 tremolo 16 45 fade q 0.006 0 0.12
	mix cp3 0.8 cp3s 0.2 cp3t
	at cp2_at cp2 0.11
	at cp3_at cp3 0.22
	mix cp 1 cp1 1 cp2_at 1 cp3_at
	fx cp_room cp pad 0 0.08 lowpass 4000 gain -n -6 reverb 20 60 30 100 0 -6
	emit "character pick up" cp_room -7
}

# whoosh NAME SECONDS CENTRE_HZ CENTS : band of noise whose pitch slides by
# CENTS (positive rises, negative falls), swelling in and out. The bend effect
# lags by about one frame, so that part is generated extra and cut off.
whoosh() {
	local n=$1 len=$2 f=$3 cents=$4 ext
	ext=$(awk -v l="$len" 'BEGIN { print l + 0.06 }')
	gen "${n}_raw" synth "$ext" pinknoise bandpass "$f" 1.4q \
		bend "0.06,$cents,$(awk -v l="$len" 'BEGIN { print l * 0.9 }')"
	fx "$n" "${n}_raw" trim 0.06 fade h "$(awk -v l="$len" 'BEGIN { print l * 0.4 }')" 0 \
		"$(awk -v l="$len" 'BEGIN { print l * 0.55 }')" gain -n -1
}

snd_pallete() {
	# a soft upward swish with a faint tone gliding along
	whoosh pa_air 0.34 900 600
	gen pa_tone synth 0.34 sine 380/560 fade h 0.12 0 0.2
	mix pa 0.85 pa_air 0.15 pa_tone
	fx pallete pa lowpass 4000
	emit pallete pallete
}

snd_broom_swish() {
	# a tap on the broom: two quick brush strokes over the floor, the second softer
	whoosh bs_a 0.16 2600 -300
	whoosh bs_b 0.14 2200 -200
	at bs_b_at bs_b 0.15
	mix bs 1 bs_a 0.7 bs_b_at
	fx broom_swish bs highpass 600 lowpass 7000
	emit "broom swish" broom_swish
}

snd_tidy_whoosh() {
	# the broom's long press done: a long sweep rising across the room, then a little
	# sparkle of three bright notes as every room is put back
	whoosh tw_air 0.7 1200 900
	gen tw_n1 synth 0.18 sine 1568 fade q 0.005 0 0.16
	gen tw_n2 synth 0.18 sine 1976 fade q 0.005 0 0.16
	gen tw_n3 synth 0.32 sine 2349 fade q 0.005 0 0.3
	at tw_n1_at tw_n1 0.5
	at tw_n2_at tw_n2 0.6
	at tw_n3_at tw_n3 0.7
	mix tw 0.9 tw_air 0.16 tw_n1_at 0.16 tw_n2_at 0.2 tw_n3_at
	fx tidy_whoosh tw lowpass 8000
	emit "tidy whoosh" tidy_whoosh
}

# bite NAME SEED LOW_HZ HIGH_HZ : one crunchy bite, crumbs over a jaw thump
bite() {
	local n=$1 seed=$2 lo=$3 hi=$4
	crackle "${n}_crunch" 0.16 5 "$lo" "$hi" "$seed"
	fx "${n}_crunch_env" "${n}_crunch" fade q 0.004 0 0.12 gain -n -1
	gen "${n}_jaw" synth 0.1 brownnoise lowpass 260 fade q 0.003 fade l 0 0 0.1 gain -n -1
	mix "$n" 0.7 "${n}_crunch_env" 0.5 "${n}_jaw"
}

snd_eating() {
	# three crunchy munches, each a little different
	bite ea_1 21 1000 3500
	bite ea_2 22 900 3200
	bite ea_3 23 1100 3600
	at ea_2_at ea_2 0.31
	at ea_3_at ea_3 0.62
	mix ea 1 ea_1 0.85 ea_2_at 0.7 ea_3_at
	fx eating ea sinc -5000
	emit eating eating
}

snd_eating_sound() {
	# the chewing: seven quicker, chewier munches 0.2 s apart, one for every open or closed
	# mouth of the 1.4 s chew, lower and softer than "eating", the last ones fading
	local i parts=()
	for i in 0 1 2 3 4 5 6; do
		bite "es_$i" "$((31 + i))" "$((600 + (i % 3) * 50))" "$((2300 + (i % 4) * 100))"
		at "es_${i}_at" "es_$i" "$(awk -v i="$i" 'BEGIN { printf "%.1f", i * 0.2 }')"
		parts+=("$(awk -v i="$i" 'BEGIN { printf "%.2f", 1 - i * 0.08 }')" "es_${i}_at")
	done
	mix es "${parts[@]}"
	fx eating_sound es sinc -4000
	emit "eating sound" eating_sound
}

# bubble NAME SECONDS FROM_HZ TO_HZ : a water "bloop", a sine that jumps up in
# pitch as it fades
bubble() { gen "$1" synth "$2" sine "$3/$4" fade q 0.003 fade l 0 0 "$2"; }

# gulp NAME FROM_HZ TO_HZ : one swallow, a low rising glug and a small bubble
gulp() {
	local n=$1
	gen "${n}_glug" synth 0.13 sine "$2/$3" fade q 0.008 0 0.07
	gen "${n}_throat" synth 0.06 brownnoise lowpass 220 fade q 0.004 fade l 0 0 0.06 gain -n -1
	bubble "${n}_bub" 0.035 700 1150
	at "${n}_bub_at" "${n}_bub" 0.09
	mix "$n" 0.8 "${n}_glug" 0.35 "${n}_throat" 0.25 "${n}_bub_at"
}

snd_drinking() {
	gulp dr_1 180 420
	gulp dr_2 200 460
	gulp dr_3 170 400
	at dr_2_at dr_2 0.3
	at dr_3_at dr_3 0.6
	mix dr 1 dr_1 0.9 dr_2_at 0.85 dr_3_at
	fx drinking dr lowpass 2500
	emit drinking drinking -7
}

snd_drinking_juice_sound() {
	# a soft straw slurp with bubbles popping through it
	gen dj_slurp synth 0.7 pinknoise bandpass 1100 2q tremolo 28 60 fade h 0.12 0 0.3 gain -n -1
	local i t f parts=()
	SEED=41
	for i in 1 2 3 4 5 6 7; do
		rnd; f=$((380 + R % 300))
		rnd; t=$((40 + (i - 1) * 95 + R % 40))
		bubble "dj_b$i" 0.045 "$f" "$((f * 2 + 150))"
		at "dj_b${i}_at" "dj_b$i" "0.$(printf '%03d' "$t")"
		parts+=(0.55 "dj_b${i}_at")
	done
	mix dj 0.3 dj_slurp "${parts[@]}"
	fx drinking_juice dj pad 0 0.06 lowpass 3000 gain -n -6 reverb 15 70 20 100 0 -8
	emit "drinking juice sound" drinking_juice
}

# hum NAME SECONDS F1 F2 F3 PULSE_HZ : a soft motor hum, three harmonics and
# a little rumble, pulsing gently like a running machine
hum() {
	local n=$1 len=$2
	genN 3 "${n}_tone" synth "$len" sine "$3" sine "$4" sine "$5" \
		remix 1v0.55,2v0.3,3v0.15 tremolo "$6" 25
	gen "${n}_rumble" synth "$len" brownnoise lowpass 450 tremolo "$6" 40 gain -n -1
	mix "$n" 0.8 "${n}_tone" 0.25 "${n}_rumble"
}

snd_escalator() {
	# the ride lasts about 1.7 s: a hum with the soft tick of passing steps
	hum es_hum 1.7 147 294 441 7
	gen es_tick synth 0.02 sine 900/700 fade q 0.002 fade l 0 0 0.02
	gap es_rest "$((RATE * 23 / 100))"
	chain es_ticks es_rest es_tick es_rest es_tick es_rest es_tick es_rest es_tick \
		es_rest es_tick es_rest es_tick es_rest es_tick
	mix es_all 1 es_hum 0.12 es_ticks
	fx escalator es_all trim 0 1.7 lowpass 2000 fade h 0.25 0 0.45
	emit escalator escalator -5
}

snd_lift_sound() {
	# the car hums for a moment, then a friendly bell rings on arrival
	hum li_hum 1.15 131 262 393 5
	fx li_hum_env li_hum lowpass 1500 fade h 0.2 0 0.35
	genN 3 li_ding synth 0.8 sine C6 sine %27 sine %34 \
		remix 1v0.7,2v0.2,3v0.08 fade q 0.003 fade l 0 0 0.8
	at li_ding_at li_ding 0.95
	mix li 0.7 li_hum_env 0.7 li_ding_at
	fx lift li pad 0 0.05 gain -n -6 reverb 30 60 40 100 0 -4
	emit "lift sound" lift -4
}

snd_fridge_door_slider_open() {
	# the seal lets go with a tiny click, then the door slides open, rising
	gen fo_click synth 0.02 sine 1800/1300 fade l 0 0 0.02
	whoosh fo_air 0.5 600 700
	gen fo_roll synth 0.5 triangle 95 tremolo 14 60 lowpass 400 fade h 0.15 0 0.3 gain -n -1
	mix fo 0.25 fo_click 0.8 fo_air 0.2 fo_roll
	fx fridge_open fo lowpass 3500
	emit "fridge door slider open" fridge_open
}

snd_fridge_door_slider_close() {
	# the door slides shut, falling, and comes to rest with a soft thud
	whoosh fc_air 0.42 900 -700
	gen fc_roll synth 0.42 triangle 95 tremolo 14 60 lowpass 400 fade h 0.1 0 0.3 gain -n -1
	gen fc_thud synth 0.14 sine 130/70 fade q 0.003 fade l 0 0 0.14
	gen fc_knock synth 0.04 sine 380/260 fade l 0 0 0.04
	mix fc_stop 0.8 fc_thud 0.3 fc_knock
	at fc_stop_at fc_stop 0.38
	mix fc 0.75 fc_air 0.2 fc_roll 0.7 fc_stop_at
	fx fridge_close fc lowpass 3000
	emit "fridge door slider close" fridge_close
}

snd_coffee_machine() {
	# steam hiss over a trickling pour, with bubbles rising through the cup
	gen co_hiss synth 1.8 pinknoise highpass 1500 lowpass 5000 fade h 0.3 0 0.6 gain -n -1
	gen co_pour synth 1.8 brownnoise bandpass 700 1q tremolo 9 50 fade h 0.2 0 0.5 gain -n -1
	local i t f parts=()
	SEED=51
	for i in 1 2 3 4 5 6 7 8; do
		rnd; f=$((320 + R % 250))
		rnd; t=$((200 + (i - 1) * 160 + R % 90))
		bubble "co_b$i" 0.05 "$f" "$((f * 2 + 200))"
		at "co_b${i}_at" "co_b$i" "$(awk -v t="$t" 'BEGIN { printf "%.3f", t / 1000 }')"
		parts+=(0.6 "co_b${i}_at")
	done
	mix co 0.12 co_hiss 0.3 co_pour "${parts[@]}"
	fx coffee co trim 0 1.8 lowpass 5000 fade h 0 0 0.3
	emit "coffee machine" coffee
}

snd_cash_machine() {
	# "ka": the drawer's soft mechanical clunk; "ching": a bright little bell
	gen cm_ka_n synth 0.045 whitenoise lowpass 1800 fade l 0 0 0.045 gain -n -1
	gen cm_ka_t synth 0.06 sine 320/180 fade q 0.002 fade l 0 0 0.06
	mix cm_ka 0.5 cm_ka_n 0.6 cm_ka_t
	genN 4 cm_bell synth 0.85 sine E6 sine G#6 sine %31 sine %38 \
		remix 1v0.45,2v0.3,3v0.12,4v0.04 tremolo 13 15 fade q 0.002 fade l 0 0 0.85
	crackle cm_coins 0.12 8 3000 6000 61
	fx cm_coins_env cm_coins fade q 0.005 0 0.08 gain -n -1
	at cm_bell_at cm_bell 0.08
	at cm_coins_at cm_coins_env 0.09
	mix cm 0.55 cm_ka 0.8 cm_bell_at 0.12 cm_coins_at
	fx cash cm pad 0 0.1 sinc -6000 gain -n -6 reverb 25 60 35 100 0 -5
	emit "cash machine" cash
}

# key NAME NOTE : one soft keypad beep, preceded by the key's small click
key() {
	gen "${1}_tone" synth 0.07 sine "$2" fade q 0.004 0 0.025
	gen "${1}_click" synth 0.008 sine 2200/1600 fade q 0.0005 fade l 0 0 0.008
	at "${1}_tone_at" "${1}_tone" 0.006
	mix "$1" 0.2 "${1}_click" 0.8 "${1}_tone_at"
}

snd_atm_machine() {
	key atm_1 C6
	key atm_2 D6
	key atm_3 B5
	key atm_4 E6
	at atm_2_at atm_2 0.15
	at atm_3_at atm_3 0.3
	at atm_4_at atm_4 0.45
	mix atm 1 atm_1 1 atm_2_at 1 atm_3_at 1 atm_4_at
	fx atm_room atm pad 0 0.06 lowpass 4000 gain -n -6 reverb 15 70 20 100 0 -8
	emit "atm machine" atm_room -7
}

snd_weight_machine() {
	# "bee-boop": two rising electronic tones, rounded by a triangle wave
	gen wm_1s synth 0.11 sine G5 fade q 0.005 0 0.03
	gen wm_1t synth 0.11 triangle G5 fade q 0.005 0 0.03
	mix wm_1 0.7 wm_1s 0.3 wm_1t
	gen wm_2s synth 0.18 sine D6 fade q 0.005 0 0.08
	gen wm_2t synth 0.18 triangle D6 fade q 0.005 0 0.08
	mix wm_2 0.7 wm_2s 0.3 wm_2t
	gap wm_gap "$((RATE * 3 / 100))"
	chain wm wm_1 wm_gap wm_2
	fx weight wm lowpass 3000
	emit "weight machine" weight -8
}

snd_barcode_scanner() {
	# one short, bright but rounded beep
	genN 2 bs synth 0.12 sine G6 sine %34 remix 1v0.85,2v0.1 fade q 0.004 0 0.03
	fx barcode bs lowpass 5000
	emit "barcode scanner" barcode -8
}

snd_trolly() {
	# Rolling wheels: a steady rumble with a light rattle. The game restarts
	# this sound every frame while the trolley moves, so it begins at full
	# level with only the smooth rumble; the rattle joins a moment later.
	gen tl_rumble synth 1.0 brownnoise lowpass 350 tremolo 9 30 gain -n -1
	crackle tl_rattle 0.97 38 1200 3000 71
	at tl_rattle_at tl_rattle 0.03
	gen tl_axle synth 1.0 triangle 73 tremolo 9 50 lowpass 300 gain -n -1
	mix tl 0.7 tl_rumble 0.35 tl_rattle_at 0.2 tl_axle
	fx trolly tl trim 0 1.0 sinc -3500 fade q 0.003 0 0.2
	emit trolly trolly -5
}

snd_light_tap() {
	# a small switch click: a bright tick over a short body
	gen lt_tick synth 0.012 sine 2400/1800 fade l 0 0 0.012
	gen lt_body synth 0.045 sine 700/500 fade q 0.001 fade l 0 0 0.045
	gen lt_snap synth 0.003 whitenoise lowpass 5000 fade l 0 0 0.003
	mix lt 0.5 lt_tick 0.6 lt_body 0.15 lt_snap
	fx light_tap lt lowpass 6000
	emit "light tap" light_tap
}

snd_gift_wrap_sound() {
	# paper crinkle: bright crackle over a duller one, in two little gestures
	crackle gw_hi 0.62 5 2000 6000 81
	crackle gw_lo 0.62 10 800 2000 82
	mix gw_paper 0.6 gw_hi 0.5 gw_lo
	fx gift gw_paper tremolo 4 55 fade h 0.04 0 0.15 sinc -7000
	emit "gift wrap sound" gift
}

snd_pick_up() {
	# a short friendly rising "bloop"
	gen pu_s synth 0.16 sine 440/760 fade q 0.004 0 0.08
	gen pu_t synth 0.16 triangle 440/760 fade q 0.004 0 0.08
	mix pu 0.8 pu_s 0.2 pu_t
	fx pick_up pu lowpass 3500
	emit "pick up" pick_up -8
}

snd_tap() {
	# a soft fingertip tap: a muted knock with a tiny contact click
	gen tp_knock synth 0.05 sine 900/650 fade q 0.001 fade l 0 0 0.05
	gen tp_body synth 0.07 sine 340/290 fade q 0.002 fade l 0 0 0.07
	gen tp_click synth 0.004 whitenoise lowpass 3000 fade l 0 0 0.004
	mix tp 0.45 tp_knock 0.6 tp_body 0.12 tp_click
	fx tap tp lowpass 3500
	emit tap tap
}

snd_shutter() {
	# a camera shutter: a sharp mechanical click, a short whirr of the blades, a second click
	gen sh_click1 synth 0.012 whitenoise vol 0.5 highpass 2000 fade l 0 0 0.012
	gen sh_body1 synth 0.03 sine 1500/900 fade q 0.001 fade l 0 0 0.03
	gen sh_whirr synth 0.07 brownnoise bandpass 3000 1q fade q 0.005 0 0.03
	gen sh_click2 synth 0.015 whitenoise vol 0.5 highpass 1500 fade l 0 0 0.015
	mix sh_a 0.8 sh_click1 0.5 sh_body1
	at sh_whirr_at sh_whirr 0.01
	at sh_b sh_click2 0.09
	mix sh 1 sh_a 0.4 sh_whirr_at 0.8 sh_b
	emit shutter sh
}

snd_button() {
	# a bubbly UI "pop": a quick upward blip with a soft click on press
	gen bt_pop synth 0.09 sine 600/1100 fade q 0.003 0 0.05
	gen bt_click synth 0.01 sine 1800/1200 fade l 0 0 0.01
	mix bt 0.25 bt_click 0.8 bt_pop
	fx button bt lowpass 4500
	emit button button -8
}

snd_drum() {
	# a toy drum: a low thump that drops in pitch, a papery skin rattle, a stick tick
	gen dr_thump synth 0.32 sine 150/70 fade q 0.002 fade l 0 0 0.32
	gen dr_skin synth 0.14 whitenoise bandpass 1800 1.5q fade q 0.001 fade l 0 0 0.14
	gen dr_tick synth 0.01 sine 3000/2200 fade l 0 0 0.01
	mix dr 0.9 dr_thump 0.25 dr_skin 0.3 dr_tick
	fx drum dr lowpass 5000
	emit drum drum
}

snd_xylophone() {
	# three wooden bars up a major triad: each a bright partial over its fundamental
	local i f parts=()
	for i in 0 1 2; do
		f=$((784 + i * 200))
		genN 2 xy_$i synth 0.26 sine "$f" sine "$((f * 4))" fade q 0.001 fade l 0 0 0.26 \
			remix 1v0.8,2v0.15
		at xy_at$i xy_$i "0.$((i * 12))"
		parts+=(1 xy_at$i)
	done
	mix xy_raw "${parts[@]}"
	fx xylophone xy_raw lowpass 7000
	emit xylophone xylophone -6
}

snd_clock() {
	# a clock: two soft ticks, then a little bell chime
	gen ck_tick synth 0.015 sine 2600/1900 fade l 0 0 0.015
	at ck_tock ck_tick 0.22
	genN 2 ck_bell synth 0.9 sine 1046 sine 2620 fade q 0.002 fade l 0 0 0.9 remix 1v0.7,2v0.2
	at ck_chime ck_bell 0.45
	mix ck 0.5 ck_tick 0.4 ck_tock 0.8 ck_chime
	fx "clock chime" ck lowpass 6000
	emit "clock chime" "clock chime" -6
}

snd_candle() {
	# a match struck and a flame catching: a scratch and a soft airy whoosh
	crackle cn_scratch 0.12 4 1500 5000 91
	gen cn_whoosh synth 0.5 pinknoise lowpass 900 fade q 0.12 0.5 0.35
	at cn_flame cn_whoosh 0.08
	mix cn 0.45 cn_scratch 0.9 cn_flame
	fx candle cn fade h 0.005 0
	emit candle candle
}

snd_leaf_rustle() {
	# leaves brushed by a hand: a soft, dense crackle that swells and settles, over a breath of air
	crackle lr_hi 0.42 6 2500 7000 101
	crackle lr_lo 0.42 9 900 2500 102
	gen lr_air synth 0.42 pinknoise highpass 1500 lowpass 6000
	mix lr_raw 0.5 lr_hi 0.45 lr_lo 0.12 lr_air
	fx lr lr_raw fade h 0.08 0.42 0.22 tremolo 7 40
	emit "leaf rustle" lr
}

snd_paper_flap() {
	# a poster lifting and flapping back onto the wall: two papery whisks and a soft pat
	crackle pf_crinkle 0.1 4 1500 5000 111
	gen pf_whisk synth 0.12 whitenoise bandpass 2200 0.8q fade q 0.02 0.12 0.08
	mix pf_one 0.5 pf_crinkle 0.7 pf_whisk
	at pf_two pf_one 0.15
	gen pf_pat synth 0.05 brownnoise lowpass 900 fade q 0.002 0.05 0.045
	at pf_pat_at pf_pat 0.27
	mix pf 0.9 pf_one 0.6 pf_two 0.8 pf_pat_at
	fx paper_flap pf lowpass 7000
	emit "paper flap" paper_flap
}

snd_clock_tick() {
	# a wall clock nudged: a quick tick-tock, then one small high ding
	gen ct_tick synth 0.014 sine 3000/2200 fade l 0 0 0.014
	gen ct_tock synth 0.018 sine 2100/1600 fade l 0 0 0.018
	at ct_tock_at ct_tock 0.17
	genN 2 ct_ding synth 0.6 sine 1568 sine 3920 fade q 0.002 fade l 0 0 0.6 remix 1v0.7,2v0.15
	at ct_ding_at ct_ding 0.34
	mix ct 0.6 ct_tick 0.55 ct_tock_at 0.5 ct_ding_at
	fx clock_tick ct lowpass 7000
	emit "clock tick" clock_tick -6
}

snd_glass_tap() {
	# a fingertip on a window pane: a dull knock and the faint ring of the glass
	gen gt_knock synth 0.06 sine 520/380 fade q 0.001 fade l 0 0 0.06
	genN 2 gt_ring synth 0.35 sine 2637 sine 4186 fade q 0.001 fade l 0 0 0.35 remix 1v0.5,2v0.2
	gen gt_click synth 0.004 whitenoise lowpass 4000 fade l 0 0 0.004
	at gt_knock2 gt_knock 0.11
	mix gt 0.8 gt_knock 0.5 gt_knock2 0.25 gt_ring 0.15 gt_click
	fx glass_tap gt lowpass 7500
	emit "glass tap" glass_tap
}

snd_monster_giggle() {
	# a happy little monster giggle: four quick "hee" squeaks stepping down, each with a vibrato
	local i f parts=()
	for i in 0 1 2 3; do
		f=$((1250 - i * 110))
		genN 2 mg_$i synth 0.09 sine "$f/$((f + 260))" triangle "$((f * 2))/$((f * 2 + 520))" \
			tremolo 28 45 fade q 0.01 0.09 0.05 remix 1v0.8,2v0.12
		at mg_at$i mg_$i "0.$((i * 11))"
		parts+=(1 mg_at$i)
	done
	mix mg_raw "${parts[@]}"
	fx monster_giggle mg_raw lowpass 5000
	emit "monster giggle" monster_giggle -9
}

# --- the roof garden and the upper floor --------------------------------------

snd_seed_drop() {
	# a pinch of seeds pattering into soil: a short dry patter and a soft pat
	crackle sd_patter 0.22 7 2000 6000 121
	gen sd_pat synth 0.08 brownnoise lowpass 700 fade q 0.003 0.08 0.07
	at sd_pat_at sd_pat 0.16
	mix sd 0.7 sd_patter 0.8 sd_pat_at
	fx seed_drop sd fade h 0.005 0.24 0.08
	emit "seed drop" seed_drop
}

snd_watering() {
	# water poured from a can: a hiss of falling drops with little bubbles in it
	local i parts=() t
	gen wa_hiss synth 1.1 pinknoise highpass 900 lowpass 5000 fade q 0.08 1.1 0.35
	for i in 0 1 2 3 4 5; do
		rnd; t=$((1100 + R % 900))
		bubble "wa_b$i" 0.05 "$t" "$((t + 700))"
		rnd; at "wa_ba$i" "wa_b$i" "0.$((10 + i * 13 + R % 6))"
		parts+=(0.25 "wa_ba$i")
	done
	mix wa 0.5 wa_hiss "${parts[@]}"
	fx watering wa lowpass 6000
	emit watering watering
}

snd_grow_pop() {
	# a plant growing a step: a rising soft "bloop" and a small sparkle
	gen gp_bloop synth 0.16 sine 380/900 fade q 0.004 0.16 0.1
	genN 2 gp_spark synth 0.3 sine 2093 sine 3136 fade q 0.002 fade l 0 0 0.3 remix 1v0.5,2v0.25
	at gp_spark_at gp_spark 0.1
	mix gp 0.8 gp_bloop 0.3 gp_spark_at
	fx grow_pop gp lowpass 7000
	emit "grow pop" grow_pop -6
}

snd_soil_tip() {
	# a pot tipped out: soil crumbling and a dull knock of the empty pot
	crackle st_crumble 0.35 5 300 1800 131
	gen st_knock synth 0.09 sine 240/150 fade q 0.001 fade l 0 0 0.09
	at st_knock_at st_knock 0.3
	mix st 0.8 st_crumble 0.7 st_knock_at
	fx soil_tip st lowpass 5000 fade h 0.01 0.42 0.1
	emit "soil tip" soil_tip
}

# chirp NAME FROM_HZ TO_HZ SECONDS : one quick bird chirp, a sweep with a flutter
chirp() { gen "$1" synth "$4" sine "$2/$3" tremolo 38 30 fade q 0.004 "$4" "$(awk -v l="$4" 'BEGIN { print l / 2 }')"; }

snd_bird_chirp() {
	# a little bird answering a tap: two quick chirps and a trill
	chirp bc_1 2800 4200 0.08
	chirp bc_2 3400 2600 0.1
	at bc_2_at bc_2 0.13
	chirp bc_3 3000 3800 0.05
	at bc_3_at bc_3 0.3
	at bc_4_at bc_3 0.37
	mix bc 0.7 bc_1 0.7 bc_2_at 0.5 bc_3_at 0.5 bc_4_at
	fx bird_chirp bc lowpass 8000
	emit "bird chirp" bird_chirp -6
}

snd_pinwheel() {
	# a pinwheel spun by a finger: an airy whirr that speeds up and slows down
	gen pw_air synth 0.9 pinknoise bandpass 1800 1q tremolo 18 70 fade q 0.1 0.9 0.5
	gen pw_tick synth 0.9 square 24/9 vol 0.2 lowpass 2000 fade q 0.1 0.9 0.5
	mix pw 0.7 pw_air 0.4 pw_tick
	fx pinwheel pw lowpass 6000
	emit pinwheel pinwheel
}

snd_fabric_swish() {
	# cloth brushed by a hand: a soft, short swish
	gen fs_swish synth 0.3 pinknoise bandpass 1400 0.7q fade q 0.06 0.3 0.2
	crackle fs_grain 0.3 9 2500 6000 141
	mix fs 0.8 fs_swish 0.15 fs_grain
	fx fabric_swish fs lowpass 6500
	emit "fabric swish" fabric_swish
}

# ---------------------------------------------------------------------------
# Music. Every piece is a loop of a minute or more, built from 8-bar sections
# in the shape A A' B A'': the tune, the tune answered, a bridge on other
# chords with other instruments, the tune again with a little more sparkle.
# The last bar leads back into the first, so the loop never seems to end.
# Every note lasts exactly its slot and fades to silence inside it, so the
# tracks can simply be strung together and line up to the sample; the notes
# are cached, so a repeated note is synthesised once.

EIGHTH=13230       # samples in an eighth note; set by tempo
TRANSPOSE=0        # semitones added to every note of the piece being built

# tempo BPM : sets the eighth note; it must be a whole number of samples so
# that the sections add up exactly
tempo() {
	((RATE * 30 % $1 == 0)) || { echo "make_sounds: $1 BPM is not a whole number of samples" >&2; exit 1; }
	EIGHTH=$((RATE * 30 / $1))
}

# semis NOTE : semitones from A4 for a note like C5, F#4, Bb3 (sox's % notation),
# moved by TRANSPOSE
semis() {
	local n=$1 l=${1:0:1} acc=0 oct s
	case $l in C) s=-9 ;; D) s=-7 ;; E) s=-5 ;; F) s=-4 ;; G) s=-2 ;; A) s=0 ;; B) s=2 ;; esac
	case ${n:1:1} in '#') acc=1 ;; b) acc=-1 ;; esac
	oct=${n: -1}
	echo $((s + acc + (oct - 4) * 12 + TRANSPOSE))
}

# voice KIND NAME NOTE EIGHTHS : one note of an instrument filling its slot. A
# long exponential decay is cut at the slot's end with a short fade, so short
# notes are plucky and long ones ring; the flute and the pad swell in and out.
voice() {
	local kind=$1 n=$2 note=$3 len=$(($4 * EIGHTH)) s
	if [[ $note == r ]]; then gap "$n" "$len"; return; fi
	s=$(semis "$note")
	case $kind in
	melody) # music box: sine with a touch of the octave and double octave
		genN 3 "$n" synth "$(ring 2.5 "$len")" sine "%$s" sine "%$((s + 12))" sine "%$((s + 24))" \
			remix 1v0.8,2v0.15,3v0.04 fade q 0.006 fade l 0 0 2.5 trim 0 "${len}s" fade t 0 0 0.05 ;;
	bell) # a glockenspiel an octave up: brighter, quicker to fade
		genN 2 "$n" synth "$(ring 1.2 "$len")" sine "%$((s + 12))" sine "%$((s + 31))" \
			remix 1v0.85,2v0.1 fade q 0.003 fade l 0 0 1.2 trim 0 "${len}s" fade t 0 0 0.04 ;;
	flute) # a soft breathy flute: held, with a gentle flutter
		genN 2 "$n" synth "${len}s" sine "%$s" sine "%$((s + 12))" remix 1v0.88,2v0.1 \
			tremolo 5 12 lowpass 3000 fade h 0.07 0 0.1 ;;
	harp) # plucked: a triangle with its octave, quickly dying away
		genN 2 "$n" synth "$(ring 1.6 "$len")" triangle "%$s" sine "%$((s + 12))" remix 1v0.6,2v0.3 \
			lowpass 1800 fade q 0.003 fade l 0 0 1.6 trim 0 "${len}s" fade t 0 0 0.05 ;;
	bass) # round triangle, lowpassed
		gen "$n" synth "$(ring 2 "$len")" triangle "%$s" lowpass 700 fade q 0.01 fade l 0 0 2 \
			trim 0 "${len}s" fade t 0 0 0.06 ;;
	esac
}

# ring SECONDS SLOT_SAMPLES : how long to synthesise a decaying note: its ring,
# or its slot when that is longer (the note then holds a little before decaying)
ring() { awk -v r="$1" -v l="$2" -v hz="$RATE" 'BEGIN { printf "%ds", (l > r * hz ? l : r * hz) }'; }

# chord KIND NAME EIGHTHS NOTE NOTE NOTE : a triad; "stab" is short and soft,
# "pad" is held for the whole slot and swells in and out
chord() {
	local kind=$1 n=$2 len=$(($3 * EIGHTH)) a b c
	a=$(semis "$4"); b=$(semis "$5"); c=$(semis "$6")
	case $kind in
	stab)
		genN 3 "$n" synth 1.2 triangle "%$a" triangle "%$b" triangle "%$c" \
			remix 1v0.33,2v0.33,3v0.33 lowpass 2200 fade q 0.01 fade l 0 0 1.2 \
			trim 0 "${len}s" fade t 0 0 0.05 ;;
	pad)
		genN 3 "$n" synth "${len}s" sine "%$a" sine "%$b" sine "%$c" \
			remix 1v0.33,2v0.33,3v0.33 lowpass 1500 fade h 0.35 0 0.35 ;;
	esac
}

# note_file KIND NOTE EIGHTHS : names the cached note (synthesised on first use)
note_file() {
	local f="note_${1}_${2//#/s}_${3}_${EIGHTH}_${TRANSPOSE}"
	[[ -f $T/$f.wav ]] || voice "$1" "$f" "$2" "$3"
	NOTE_FILE=$f
}

# track NAME KIND NOTE:EIGHTHS... : a monophonic line
track() {
	local n=$1 kind=$2 item parts=()
	shift 2
	for item in "$@"; do
		note_file "$kind" "${item%%:*}" "${item##*:}"
		parts+=("$NOTE_FILE")
	done
	chain "$n" "${parts[@]}"
}

# The chords the pieces use: close triads around middle C, their bass roots
# and fifths, and a rocking harp figure of eight eighths.
declare -A TRIAD=([C]="C4 E4 G4" [G]="B3 D4 G4" [Am]="C4 E4 A4" [F]="C4 F4 A4"
	[Dm]="D4 F4 A4" [Em]="B3 E4 G4" [Bb]="D4 F4 Bb4" [Gm]="D4 G4 Bb4" [D]="D4 F#4 A4")
declare -A ROOT=([C]=C3 [G]=G2 [Am]=A2 [F]=F2 [Dm]=D3 [Em]=E2 [Bb]=Bb2 [Gm]=G2 [D]=D3)
declare -A FIFTH=([C]=G2 [G]=D3 [Am]=E3 [F]=C3 [Dm]=A2 [Em]=B2 [Bb]=F2 [Gm]=D3 [D]=A2)
declare -A ARP=([C]="C4 G4 E4 G4 C5 G4 E4 G4" [G]="B3 G4 D4 G4 B4 G4 D4 G4"
	[Am]="A3 E4 C4 E4 A4 E4 C4 E4" [F]="A3 F4 C4 F4 A4 F4 C4 F4"
	[Dm]="D4 A4 F4 A4 D5 A4 F4 A4" [Em]="B3 G4 E4 G4 B4 G4 E4 G4"
	[Bb]="Bb3 F4 D4 F4 Bb4 F4 D4 F4" [Gm]="G3 D4 Bb3 D4 G4 D4 Bb3 D4")

# oompah NAME CHORD... : a 4/4 bass, the root on beat 1 and the fifth on beat 3
oompah() {
	local n=$1 c items=()
	shift
	for c in "$@"; do items+=("${ROOT[$c]}:4" "${FIFTH[$c]}:4"); done
	track "$n" bass "${items[@]}"
}

# halfbeats NAME CHORD... : a soft chord stab on the second beat of each half
# bar, one chord per half bar of 4/4
halfbeats() {
	local n=$1 c parts=() notes
	shift
	gap "${n}_rest" "$((2 * EIGHTH))"
	for c in "$@"; do
		read -ra notes <<<"${TRIAD[$c]}"
		[[ -f $T/${n}_$c.wav ]] || chord stab "${n}_$c" 2 "${notes[@]}"
		parts+=("${n}_rest" "${n}_$c")
	done
	chain "$n" "${parts[@]}"
}

# offbeats NAME CHORD... : soft chord stabs on beats 2 and 4 of each 4/4 bar
offbeats() {
	local n=$1 c twice=()
	shift
	for c in "$@"; do twice+=("$c" "$c"); done
	halfbeats "$n" "${twice[@]}"
}

# pads NAME EIGHTHS CHORD... : one held chord per bar
pads() {
	local n=$1 len=$2 c parts=() notes
	shift 2
	for c in "$@"; do
		read -ra notes <<<"${TRIAD[$c]}"
		[[ -f $T/${n}_$c.wav ]] || chord pad "${n}_$c" "$len" "${notes[@]}"
		parts+=("${n}_$c")
	done
	chain "$n" "${parts[@]}"
}

# arpeggios NAME CHORD... : the harp rocking through each 4/4 bar's chord
arpeggios() {
	local n=$1 c items=() note
	shift
	for c in "$@"; do
		for note in ${ARP[$c]}; do items+=("$note:1"); done
	done
	track "$n" harp "${items[@]}"
}

# Background music of the play scene: 32 bars of 4/4 at 100 BPM in C major
# (76.8 s). A: the music-box tune over an oom-pah bass and off-beat chords.
# A': the tune reaches higher and a harp rocks under it instead of the chords,
# ending on G. B: a bridge through A minor on a flute over held chords. A'':
# the tune again with a glockenspiel on top, coming home to C.
snd_background_music() {
	tempo 100
	TRANSPOSE=0
	local tune=(
		C5:2 E5:2 G5:2 E5:2 D5:3 E5:1 D5:2 B4:2
		C5:2 E5:2 A5:2 G5:1 E5:1 F5:2 E5:1 D5:1 C5:4
		E5:1 F5:1 G5:2 G5:2 E5:2 F5:2 A5:1 G5:1 F5:2 A5:2
		G5:2 F5:1 E5:1 D5:2 B4:2 C5:6 r:2)
	local a_chords=(C G Am F C F G C)

	track mu_a_tune melody "${tune[@]}"
	oompah mu_a_bass "${a_chords[@]}"
	offbeats mu_a_chords "${a_chords[@]}"
	mix mu_a 0.6 mu_a_tune 0.45 mu_a_bass 0.3 mu_a_chords

	local a2_chords=(C G Am F Dm G C G)
	track mu_a2_tune melody \
		C5:2 E5:2 G5:2 C6:2 B5:3 A5:1 G5:2 D5:2 \
		E5:2 A5:2 C6:2 B5:1 A5:1 A5:2 G5:1 F5:1 E5:4 \
		D5:1 E5:1 F5:2 A5:2 F5:2 G5:2 B5:1 A5:1 G5:2 D5:2 \
		E5:2 C5:1 E5:1 G5:2 E5:2 D5:6 r:2
	oompah mu_a2_bass "${a2_chords[@]}"
	arpeggios mu_a2_harp "${a2_chords[@]}"
	mix mu_a2 0.55 mu_a2_tune 0.45 mu_a2_bass 0.22 mu_a2_harp

	local b_chords=(Am Em F C Dm Am F G)
	track mu_b_tune flute \
		E5:4 A5:2 G5:2 G5:4 E5:4 \
		F5:3 E5:1 D5:2 C5:2 E5:4 G5:4 \
		D5:4 F5:2 A5:2 C6:4 B5:2 A5:2 \
		A5:3 G5:1 F5:2 A5:2 G5:4 B4:2 D5:2
	track mu_b_bass bass \
		A2:8 E2:8 F2:8 C3:8 D3:8 A2:8 F2:8 G2:4 D3:4
	pads mu_b_pads 8 "${b_chords[@]}"
	mix mu_b 0.4 mu_b_tune 0.4 mu_b_bass 0.3 mu_b_pads

	track mu_a3_bell bell "${tune[@]}"
	mix mu_a3 0.55 mu_a_tune 0.45 mu_a_bass 0.3 mu_a_chords 0.16 mu_a3_bell

	chain mu_dry mu_a mu_a2 mu_b mu_a3
	emit_loop mu_dry "background music"
}

# Start screen music: a calm waltz in D major, 32 bars of 3/4 at 84 BPM
# (68.6 s), quieter than the play music. A: a flute over a rocking harp.
# A': the music box answers over the harp. B: the flute over held chords
# and a soft bass, ending on the dominant. A: the flute and the music box
# together. The tune is written in F and moved down a minor third.
snd_start_music() {
	tempo 84
	TRANSPOSE=-3
	local tune=(
		A4:4 G4:1 A4:1 G4:4 E4:2 F4:2 G4:2 A4:2 C5:6
		D5:4 C5:1 A4:1 Bb4:4 A4:1 G4:1 G4:2 A4:2 E4:2 F4:6)
	local a_chords=(F C Bb F Dm Bb C F)
	# the harp's waltz figure: low root, its octave, the third, back down
	declare -A WALTZ=([F]="F3 C4 F4 A4 F4 C4" [C]="C3 G3 C4 E4 C4 G3"
		[Bb]="Bb2 F3 Bb3 D4 Bb3 F3" [Dm]="D3 A3 D4 F4 D4 A3" [Gm]="G2 D3 G3 Bb3 G3 D3")
	local c note items=()
	for c in "${a_chords[@]}"; do
		for note in ${WALTZ[$c]}; do items+=("$note:1"); done
	done
	track st_harp harp "${items[@]}"

	track st_a_tune flute "${tune[@]}"
	mix st_a 0.45 st_a_tune 0.4 st_harp

	track st_a2_tune melody \
		A4:4 G4:1 A4:1 C5:4 Bb4:2 D5:2 C5:2 Bb4:2 A4:6 \
		F5:4 E5:1 D5:1 D5:4 C5:1 Bb4:1 A4:2 G4:2 E4:2 F4:6
	mix st_a2 0.5 st_a2_tune 0.4 st_harp

	local b_chords=(Bb F Gm C Bb F Gm C)
	track st_b_tune flute \
		D5:3 C5:1 Bb4:2 C5:3 Bb4:1 A4:2 Bb4:2 A4:2 G4:2 E4:4 G4:2 \
		F4:2 Bb4:2 D5:2 C5:4 A4:2 Bb4:2 A4:2 G4:2 G4:4 r:2
	local bass=()
	for c in "${b_chords[@]}"; do bass+=("${ROOT[$c]}:6"); done
	track st_b_bass bass "${bass[@]}"
	pads st_b_pads 6 "${b_chords[@]}"
	mix st_b 0.45 st_b_tune 0.35 st_b_bass 0.3 st_b_pads

	track st_a3_box melody "${tune[@]}"
	mix st_a3 0.35 st_a_tune 0.3 st_a3_box 0.4 st_harp

	chain st_dry st_a st_a2 st_b st_a3
	TRANSPOSE=0
	emit_loop st_dry "start music" "$START_MUSIC_PEAK"
}

# emit_loop DRY NAME [PEAK_DB] : writes a seamless music loop. Two copies are
# reverberated back to back and the second is kept, whose start then carries
# the tail of the loop's end.
emit_loop() {
	local dry=$1 name=$2 peak=${3:-$MUSIC_PEAK} len
	len=$(soxi -s "$T/$dry.wav")
	chain "${dry}_twice" "$dry" "$dry"
	fx "${dry}_wet" "${dry}_twice" highpass 25 gain -n -6 reverb 35 60 60 100 0 -4
	fx "${dry}_loop" "${dry}_wet" trim "${len}s" "${len}s"
	sx "$T/${dry}_loop.wav" -C "$MUSIC_QUALITY" "$T/emit.ogg" gain -n "$peak"
	mv -f -- "$T/emit.ogg" "$OUT/$name.ogg"
	EMITTED+=("$name")
}

# The speakers' own tunes, the songs of a toy radio in the room: 24 bars of 4/4
# at 90 BPM each (64 s), in the shape A B A'': an 8-bar tune (the old 4-bar
# song and its answer), an 8-bar bridge on other instruments, the tune again
# with a glockenspiel. Tune 1 is a skipping march in G, tune 2 a rocking
# lullaby in F.
snd_speaker_tune_1() {
	tempo 90
	local tune=(
		G4:1 B4:1 D5:2 B4:1 D5:1 G5:2 E5:1 D5:1 C5:2 A4:2 B4:2
		G4:1 B4:1 D5:2 E5:1 F#5:1 G5:2 D5:2 F#4:2 G4:3 r:1
		E5:1 G5:1 B5:2 G5:1 E5:1 B4:2 C5:1 E5:1 G5:2 E5:2 C5:2
		D5:1 E5:1 F#5:2 A5:2 F#5:2 G5:2 D5:2 G4:3 r:1)
	track t1_a_tune melody "${tune[@]}"
	track t1_a_bass bass \
		G2:2 D3:2 G2:2 D3:2 C3:2 G2:2 D3:2 G2:2 \
		G2:2 D3:2 C3:2 D3:2 D3:2 D3:2 G2:4 \
		E2:2 B2:2 E2:2 B2:2 C3:2 G2:2 C3:2 G2:2 \
		D3:2 A2:2 D3:2 A2:2 G2:2 D3:2 G2:4
	mix t1_a 0.65 t1_a_tune 0.5 t1_a_bass

	local b_chords=(C G Am D C G Am D)
	track t1_b_tune flute \
		E5:3 D5:1 C5:2 E5:2 D5:3 C5:1 B4:2 D5:2 \
		C5:2 A4:2 E5:2 C5:2 D5:4 F#5:2 A5:2 \
		G5:3 E5:1 C5:2 E5:2 D5:3 B4:1 G4:2 B4:2 \
		A4:2 C5:2 E5:2 C5:2 A5:4 F#5:2 D5:2
	oompah t1_b_bass "${b_chords[@]}"
	offbeats t1_b_chords "${b_chords[@]}"
	mix t1_b 0.45 t1_b_tune 0.45 t1_b_bass 0.3 t1_b_chords

	track t1_a3_bell bell "${tune[@]}"
	mix t1_a3 0.55 t1_a_tune 0.45 t1_a_bass 0.15 t1_a3_bell

	chain t1_dry t1_a t1_b t1_a3
	emit_loop t1_dry "speaker tune 1"
}

snd_speaker_tune_2() {
	tempo 90
	local tune=(
		F5:3 C5:1 A4:2 C5:2 Bb4:3 D5:1 C5:4
		A4:2 C5:2 F5:2 E5:1 D5:1 C5:2 G4:2 F4:3 r:1
		D5:3 A4:1 F4:2 A4:2 Bb4:3 G4:1 C5:4
		A4:2 F4:2 D5:2 C5:1 Bb4:1 G4:2 E4:2 F4:3 r:1)
	# a chord on beats 2 and 4, one chord per half bar
	local a_chords=(F Bb F F F Bb C F Dm Dm Bb C F Dm C F)
	track t2_a_tune melody "${tune[@]}"
	track t2_a_bass bass \
		F2:4 C3:4 Bb2:4 F2:4 F2:4 D3:4 C3:4 F2:4 \
		D3:4 A2:4 Bb2:4 C3:4 F2:4 D3:4 C3:4 F2:4
	halfbeats t2_a_chords "${a_chords[@]}"
	mix t2_a 0.6 t2_a_tune 0.45 t2_a_bass 0.3 t2_a_chords

	local b_chords=(Dm Bb F C Dm Bb Gm C)
	track t2_b_tune flute \
		A4:4 D5:2 F5:2 F5:3 D5:1 Bb4:4 \
		C5:4 A4:2 C5:2 G4:4 E4:2 G4:2 \
		A4:3 D5:1 F5:4 D5:3 C5:1 Bb4:2 D5:2 \
		Bb4:2 A4:2 G4:2 Bb4:2 C5:4 E5:2 G5:2
	local c bass=()
	for c in "${b_chords[@]}"; do bass+=("${ROOT[$c]}:8"); done
	track t2_b_bass bass "${bass[@]}"
	arpeggios t2_b_harp "${b_chords[@]}"
	mix t2_b 0.45 t2_b_tune 0.4 t2_b_bass 0.22 t2_b_harp

	track t2_a3_bell bell "${tune[@]}"
	mix t2_a3 0.55 t2_a_tune 0.45 t2_a_bass 0.3 t2_a_chords 0.16 t2_a3_bell

	chain t2_dry t2_a t2_b t2_a3
	emit_loop t2_dry "speaker tune 2"
}

# The upper floor's own tune: 32 bars of 4/4 at 105 BPM (73.1 s), a light
# gavotte in F written in C. A: the music box over an oom-pah bass and off-beat
# chords. A': the flute over the rocking harp. B: a bridge through A minor on
# the flute over held chords. A'': the music box again with a glockenspiel.
snd_upper_floor_music() {
	tempo 105
	TRANSPOSE=5
	local tune=(
		E5:2 G5:2 C6:2 G5:2 A5:3 G5:1 E5:4 F5:2 A5:2 D5:2 F5:2 E5:2 D5:2 C5:4
		E5:2 G5:2 C6:2 E6:2 D6:3 C6:1 A5:4 G5:2 F5:2 E5:2 D5:2 C5:6 r:2)
	local a_chords=(C Am F C C Am G C)
	track up_a_tune melody "${tune[@]}"
	oompah up_a_bass "${a_chords[@]}"
	offbeats up_a_chords "${a_chords[@]}"
	mix up_a 0.6 up_a_tune 0.45 up_a_bass 0.3 up_a_chords

	track up_a2_tune flute "${tune[@]}"
	arpeggios up_a2_harp "${a_chords[@]}"
	mix up_a2 0.45 up_a2_tune 0.45 up_a_bass 0.24 up_a2_harp

	local b_chords=(Am Em F C Dm Am F G)
	track up_b_tune flute \
		A5:4 C6:2 B5:2 G5:4 E5:4 F5:3 G5:1 A5:2 F5:2 E5:6 G5:2 \
		D5:2 F5:2 A5:2 D6:2 C6:4 A5:4 F5:2 A5:2 C6:2 A5:2 G5:4 B4:2 D5:2
	track up_b_bass bass A2:8 E2:8 F2:8 C3:8 D3:8 A2:8 F2:8 G2:4 D3:4
	pads up_b_pads 8 "${b_chords[@]}"
	mix up_b 0.4 up_b_tune 0.4 up_b_bass 0.3 up_b_pads

	track up_a3_bell bell "${tune[@]}"
	mix up_a3 0.55 up_a_tune 0.45 up_a_bass 0.3 up_a_chords 0.16 up_a3_bell

	chain up_dry up_a up_a2 up_b up_a3
	emit_loop up_dry "upper floor music"
}

# The roof garden's ambience: birdsong over soft held chords, 24 bars of 4/4 at
# 90 BPM (64 s) in G written in C, with a harp rocking through the middle
# eight bars. The birds sing short phrases at irregular moments.
snd_roof_garden_music() {
	tempo 90
	TRANSPOSE=7
	local chords=(C Am F G C Em F C C Am Dm G Em Am F G C Am F G C F G C)
	pads rg_pads 8 "${chords[@]}"
	arpeggios rg_harp Am F C G Am F G C
	gap rg_quiet "$((64 * EIGHTH))"
	chain rg_harp_mid rg_quiet rg_harp rg_quiet
	local len=$((24 * 8 * EIGHTH)) total=0 parts=() g k
	chirp rg_c1 2800 4200 0.08
	chirp rg_c2 3500 2500 0.1
	chirp rg_c3 3100 3900 0.05
	gap rg_g1 "$((RATE / 25))"
	chain rg_p0 rg_c1 rg_g1 rg_c2
	chain rg_p1 rg_c3 rg_g1 rg_c3 rg_g1 rg_c3 rg_g1 rg_c1
	chain rg_p2 rg_c2 rg_g1 rg_c1 rg_g1 rg_c1
	SEED=151
	while ((total < len)); do
		rnd; k=$((R % 3))
		rnd; g=$((RATE * 7 / 10 + R % (RATE * 3)))
		gap "rg_gap$g" "$g"
		parts+=("rg_p$k" "rg_gap$g")
		total=$((total + RATE / 2 + g))
	done
	chain rg_birds_raw "${parts[@]}"
	fx rg_birds rg_birds_raw trim 0 "${len}s" lowpass 8000
	mix rg_dry 0.35 rg_pads 0.2 rg_harp_mid 0.35 rg_birds
	emit_loop rg_dry "roof garden music"
}

# ---------------------------------------------------------------------------

snd_drop
snd_ground_hit
snd_trash
snd_character_pick_up
snd_pallete
snd_broom_swish
snd_tidy_whoosh
snd_eating
snd_eating_sound
snd_drinking
snd_drinking_juice_sound
snd_escalator
snd_lift_sound
snd_fridge_door_slider_open
snd_fridge_door_slider_close
snd_coffee_machine
snd_cash_machine
snd_atm_machine
snd_weight_machine
snd_barcode_scanner
snd_trolly
snd_light_tap
snd_gift_wrap_sound
snd_pick_up
snd_tap
snd_button
snd_shutter
snd_drum
snd_xylophone
snd_clock
snd_candle
snd_leaf_rustle
snd_paper_flap
snd_clock_tick
snd_glass_tap
snd_monster_giggle
snd_seed_drop
snd_watering
snd_grow_pop
snd_soil_tip
snd_bird_chirp
snd_pinwheel
snd_fabric_swish
snd_background_music
snd_start_music
snd_speaker_tune_1
snd_speaker_tune_2
snd_upper_floor_music
snd_roof_garden_music

# ---------------------------------------------------------------------------
# Check every file: it must exist, be audible, and have a sensible length.
# Effects stay under 2 s; the music loops and the speaker tunes last 60-90 s.

status=0
printf '%-28s %8s %9s %9s\n' "sound" "seconds" "peak dB" "RMS dB"
for name in "${EMITTED[@]}"; do
	f="$OUT/$name.ogg"
	if [[ ! -s $f ]]; then
		echo "make_sounds: missing $f" >&2
		status=1
		continue
	fi
	secs=$(soxi -D "$f")
	read -r peak rms < <(sox "$f" -n stat 2>&1 | awk '
		/^Maximum amplitude/ { mx = $3 } /^Minimum amplitude/ { mn = -$3 }
		/^RMS +amplitude/ { r = $3 }
		END { p = mx > mn ? mx : mn
		      printf "%.1f %.1f\n", 20 * log(p) / log(10), (r > 0 ? 20 * log(r) / log(10) : -999) }')
	printf '%-28s %8.3f %9s %9s\n' "$name" "$secs" "$peak" "$rms"
	if awk -v r="$rms" 'BEGIN { exit !(r < -45) }'; then
		echo "make_sounds: $name is (nearly) silent" >&2
		status=1
	fi
	if [[ $name == *music || $name == "speaker tune "* ]]; then
		awk -v s="$secs" 'BEGIN { exit !(s < 60 || s > 90) }' &&
			{ echo "make_sounds: $name should last 60-90 s" >&2; status=1; }
	else
		awk -v s="$secs" 'BEGIN { exit !(s > 2.05) }' &&
			{ echo "make_sounds: $name is longer than 2 s" >&2; status=1; }
	fi
done
exit "$status"
