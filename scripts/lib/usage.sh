# The command line of a shell script of scripts/, sourced first thing:
#   . "$(dirname "$0")/lib/usage.sh"
#   usage_args PROG MAX "$@"
# -h or --help prints the script's usage (its opening comment, after the first
# line) on stdout and ends it (exit 0); an option it does not take, or more than
# MAX arguments, is refused with one line naming it (exit 2).

# usage_print: the opening comment of the running script, without its '#'.
usage_print() {
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
}

# usage_args PROG MAX ARGS...: handles -h/--help; refuses an option and more than MAX arguments.
usage_args() {
  local prog=$1 max=$2 a
  shift 2
  for a in "$@"; do
    case "$a" in
      -h | --help) usage_print; exit 0 ;;
    esac
  done
  for a in "$@"; do
    case "$a" in
      -*) echo "$prog: unknown option '$a' (see scripts/$prog --help)" >&2; exit 2 ;;
    esac
  done
  if [ $# -gt "$max" ]; then
    echo "$prog: unexpected argument '${*:max+1:1}' (takes at most $max; see scripts/$prog --help)" >&2
    exit 2
  fi
}
