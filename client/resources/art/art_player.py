# Pictures of the players and their overlay. The drawings were made by hand
# in svg/ (player_*.svg); this only lists them. Run through make_art.py.

out("images/player/nostart.png", "player_nostart.svg", 360, 150)
out("images/player/startsoon.png", "player_startsoon.svg", 144, 144)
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
