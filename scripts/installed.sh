# shellcheck shell=bash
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
#
# One listing of /proc is not enough: a program listed there may hand over
# and end before it is looked at, while the program it started came after
# the listing. So the look goes on over every process that appears while it
# runs, until a listing shows none it has not seen: a program of the
# installation alive then was seen, and was alive when it was looked at.
# Each further listing follows one more handover; on a machine that starts
# processes all the time listings may never run dry, so ten are the most.
installed_running() {
  local dir="${1%/}" exe pid target fresh pass
  local -A seen=()
  for ((pass = 0; pass < 10; pass++)); do
    fresh=0
    for exe in /proc/[0-9]*/exe; do
      pid="${exe#/proc/}"
      pid="${pid%/exe}"
      [ -n "${seen[$pid]:-}" ] && continue
      seen[$pid]=1
      fresh=1
      target="$(readlink "$exe" 2>/dev/null)" || continue
      case "$target" in
        "$dir"/*) return 0 ;;
      esac
    done
    [ "$fresh" -eq 1 ] || return 1
  done
  return 1
}

# wait_for_installed DIR: returns once no program of DIR runs.
wait_for_installed() {
  while installed_running "$1"; do sleep 0.5; done
}
