# shellcheck shell=bash
# arguments.sh - sourced, not run.  The command line every script shares
# with the repo's programs and argparse: -h or --help prints the usage and
# exits 0; a wrong argument prints the usage and one line naming it, exit 2.
# The script sets USAGE (one line) and HELP (what it does) first.
#
#   show_help        the usage and HELP on standard output, exit 0
#   refuse MESSAGE   the usage and "<script>: error: MESSAGE", exit 2
#   no_arguments "$@"  help on -h or --help, any other argument refused

show_help() {
  printf '%s\n\n%s\n' "$USAGE" "$HELP"
  exit 0
}

refuse() {
  printf '%s\n%s: error: %s\n' "$USAGE" "${0##*/}" "$1" >&2
  exit 2
}

no_arguments() {
  case "${1-}" in
    -h | --help) show_help ;;
  esac
  if (($# > 0)); then
    refuse "unrecognized argument: $1"
  fi
}
