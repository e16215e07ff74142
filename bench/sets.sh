# The generated material that the benches share; sourced by them.

# signal SECONDS SEED [AMPLITUDE]: pink noise whose level sways slowly, a lavfi source.
signal() {
  printf "anoisesrc=color=pink:amplitude=%s:duration=%s:seed=%s,volume='0.6+0.4*sin(t/3)':eval=frame" \
    "${3:-0.2}" "$1" "$2"
}

# folder_sets LOSSLESS LOSSY: the folders of bench/folder.sh, 48 WAVs of 10 s and 4 FLACs of 5 min
# in LOSSLESS, and the same signals as 128 kb/s MP3s in LOSSY.
folder_sets() {
  mkdir -p "$1" "$2"
  local n
  for n in $(seq 48); do
    ffmpeg -nostdin -loglevel error -f lavfi -i "$(signal 10 "$n")" -ar 44100 "$1/short-$n.wav"
    ffmpeg -nostdin -loglevel error -i "$1/short-$n.wav" -c:a libmp3lame -b:a 128k \
      "$2/short-$n.mp3"
  done
  for n in 1 2 3 4; do
    ffmpeg -nostdin -loglevel error -f lavfi -i "$(signal 300 "$((100 + n))")" -ar 44100 \
      "$1/long-$n.flac"
    ffmpeg -nostdin -loglevel error -i "$1/long-$n.flac" -c:a libmp3lame -b:a 128k \
      "$2/long-$n.mp3"
  done
}
