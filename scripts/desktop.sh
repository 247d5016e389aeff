# shellcheck shell=bash
# The virtual desktop run.sh gives the client when there is no display: Xvfb,
# openbox as the window manager and trayer as the notification area (XEmbed;
# with no session bus Qt docks its tray icon there). Sourced, not run.

# start_virtual_desktop [bound-seconds]: starts the desktop, exports DISPLAY
# and adds the programs' process ids to the array PIDS (which the caller ends
# when it exits). Xvfb picks a free display itself, so runs side by side
# never share one. Returns once openbox owns the screen and answers, and
# trayer's selection has an owner; fails with the reason on standard error
# when either takes longer than the bound (30 s by default). Xvfb itself may
# take 30 s to open its display (or the bound, when longer): on a busy
# machine it often needs several.
start_virtual_desktop() {
  local bound="${1:-30}" number="" here python xbound=30
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  # The system's interpreter: a version manager's shim found first on PATH
  # starts dozens of processes per call, seconds on a busy machine.
  python="$(command -v /usr/bin/python3 || command -v python3 || echo python3)"
  [[ "$bound" =~ ^[0-9]+$ ]] && [ "$bound" -gt "$xbound" ] && xbound="$bound"
  # Xvfb writes the number of the display it took once it accepts
  # connections (-displayfd).
  coproc LC_XVFB { exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null; }
  PIDS+=("$LC_XVFB_PID")
  read -r -t "$xbound" -u "${LC_XVFB[0]}" number || true
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "run: Xvfb did not open a display within $xbound s" >&2
    return 1
  fi
  export DISPLAY=":$number"
  unset DBUS_SESSION_BUS_ADDRESS
  # trayer comes once openbox answers: what is asked of openbox while it
  # starts (the panel's place) is dropped.
  if command -v openbox >/dev/null 2>&1; then
    openbox >/dev/null 2>&1 &
    PIDS+=($!)
    if ! "$python" "$here/desktop-ready.py" --bound "$bound" --window-manager $!; then
      echo "run: the virtual desktop on $DISPLAY has no window manager" >&2
      return 1
    fi
  fi
  if command -v trayer >/dev/null 2>&1; then
    # A panel of a fixed width: one growing for each icon places itself at
    # the right edge first and, on a busy machine, may stay there.
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 --SetDockType true \
      --SetPartialStrut true --expand true --transparent false --tint 0x2b3a4a >/dev/null 2>&1 &
    PIDS+=($!)
    if ! "$python" "$here/desktop-ready.py" --bound "$bound" --tray $!; then
      echo "run: the virtual desktop on $DISPLAY has no notification area" >&2
      return 1
    fi
  fi
}
