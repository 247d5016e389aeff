# What of an installation laid out by scripts/run.sh still runs. Sourced.
#
# A client hands over to the next one through other programs of the
# installation: 切换帐号 starts the launcher, which starts the new client; the
# forced-offline notice starts the client again; a crash starts the report
# tool, which may start the client again. Every such start returns only once
# the new program runs, so at each moment some program of the installation
# runs until the last one has ended: watching for the client alone would end
# the run in the moment between two of them (and take the display away from
# the client that comes next).

# installed_running DIR: true while a process runs a program lying in DIR
# (a physical path, as /proc shows programs).
installed_running() {
  local dir="${1%/}" exe target
  for exe in /proc/[0-9]*/exe; do
    target="$(readlink "$exe" 2>/dev/null)" || continue
    case "$target" in
      "$dir"/*) return 0 ;;
    esac
  done
  return 1
}

# wait_for_installed DIR: returns once no program of DIR runs.
wait_for_installed() {
  while installed_running "$1"; do sleep 0.5; done
}
