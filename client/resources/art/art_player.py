# Pictures of the players and their overlay. The drawings were made by hand
# in svg/ (player_*.svg); this only lists them. Run through make_art.py.

out("images/player/nostart.png", "player_nostart.svg", 360, 150)
out("images/player/startsoon.png", "player_startsoon.svg", 144, 144)

# "Starting soon", animated: a quarter arc going round the ring under the
# still text, 12 frames joined into images/player/startsoon.gif by the build.
for frame in range(12):
    a0 = math.radians(frame * 30)
    a1 = a0 + math.radians(90)
    x0, y0 = 72 + 52 * math.sin(a0), 72 - 52 * math.cos(a0)
    x1, y1 = 72 + 52 * math.sin(a1), 72 - 52 * math.cos(a1)
    out(f"images/player/startsoon/{frame:02d}.png", svg(f"player_startsoon_{frame:02d}.svg", 144, 144, f"""
<circle cx="72" cy="72" r="52" fill="none" stroke="#3a4256" stroke-width="10"/>
<path d="M{x0:.2f} {y0:.2f} A52 52 0 0 1 {x1:.2f} {y1:.2f}" fill="none" stroke="#009aff" stroke-width="10" stroke-linecap="round"/>
<text x="72" y="79" font-size="18" fill="#c9ced8" text-anchor="middle" font-family="sans-serif">即将开始</text>"""), 144, 144)
out("images/player/pushinterrupt.png", "player_pushinterrupt.svg", 360, 150)
out("images/player/networkdelayed.png", "player_networkdelayed.svg", 360, 150)
out("images/player/camera.png", "player_camera.svg", 48, 48)
out("images/player/shareswitch.png", "player_shareswitch.svg", 70, 70)
out("images/player/swap.png", "player_swap.svg", 28, 28)
out("images/player/close.png", "player_close.svg", 28, 28)
out("images/player/xwindow.png", "player_xwindow.svg", 16, 16)
out("images/player/xwindow_restore.png", "player_xwindow_restore.svg", 16, 16)
out("images/player/fullscreen.png", "player_fullscreen.svg", 16, 16)
out("images/player/fullscreen_restore.png", "player_fullscreen_restore.svg", 16, 16)
out("images/player/pause.png", "player_pause.svg", 16, 16)
out("images/player/play.png", "player_play.svg", 16, 16)
out("images/player/bigplay.png", "player_bigplay.svg", 108, 108)
