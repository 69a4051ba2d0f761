# Helpers of the screenshot scripts (scripts/shots, match-shots, mode-shots,
# menu-shots), sourced after `set -euo pipefail`:
#   . "$(dirname "$0")/lib/shots.sh"
# Each headless run writes a screenshot of frame F to FOLDER/frame_00000F.png;
# a run is 60 frames a second.

# shots_need_bin PROG BIN: ends the script unless BIN is an executable.
shots_need_bin() {
  if [ ! -x "$2" ]; then
    echo "$1: no executable at $2 (build it first)" >&2
    exit 1
  fi
}

# shots_begin PROG BIN OUT: names the script (PROG) and its executable (bin), makes the
# work folder $work (gone when the script ends) and the output folder (out).
shots_begin() {
  shots_prog=$1
  bin=$2
  out=$3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$out"
  shots_n=0
  # SHOTS_ARGS: more flags for every run ("--size 1024x768 --lang en").
  read -r -a shots_args <<< "${SHOTS_ARGS:-}"
}

# shots_png FRAME: the file name of FRAME's screenshot.
shots_png() {
  printf 'frame_%06d.png' "$1"
}

# shots_every FRAME: the --every period, in seconds, that puts a shot on FRAME.
shots_every() {
  awk -v f="$1" 'BEGIN { printf "%.12f", f / 60 }'
}

# shots_first_frame EVENTS PATTERN: the frame of the first event of the log
# EVENTS matching PATTERN, or nothing.
shots_first_frame() {
  grep -m1 -- "$2" "$1" | sed 's/.*"frame":\([0-9]*\).*/\1/' || true
}

# frame_of NAME PATTERN: the frame of the first event of NAME's log ($work/NAME.jsonl)
# matching PATTERN; the script ends when there is none.
frame_of() {
  local f
  f=$(shots_first_frame "$work/$1.jsonl" "$2")
  if [ -z "$f" ]; then
    echo "$shots_prog: no $2 in the $1 run" >&2
    exit 1
  fi
  echo "$f"
}

# shots_keep FOLDER FRAME FILE: FRAME's screenshot in FOLDER kept as $out/FILE.
shots_keep() {
  cp "$1/$(shots_png "$2")" "$out/$3"
  echo "$shots_prog: $out/$3 (frame $2)"
}

# shots_run NAME SEED ARGS...: a headless run on a fresh data folder with its events in $work/NAME.jsonl.
shots_run() {
  local name=$1 seed=$2
  shift 2
  rm -rf "$work/$name"
  "$bin" --headless --seed "$seed" --data-dir "$work/$name" --events "$work/$name.jsonl" "${shots_args[@]}" "$@" >/dev/null
}

# shots_shot FILE SEED FRAME ARGS...: the run again on a fresh data folder, up to FRAME, kept as $out/FILE.
shots_shot() {
  local file=$1 seed=$2 frame=$3
  shift 3
  rm -rf "$work/shot"
  "$bin" --headless --seed "$seed" --data-dir "$work/shot-data-$shots_n" --frames "$frame" --screenshots "$work/shot" "${shots_args[@]}" \
    --every "$(shots_every "$frame")" "$@" >/dev/null
  shots_keep "$work/shot" "$frame" "$file"
  shots_n=$((shots_n + 1))
}
