# Pictures of the live window's screen-share selector and control bar. Run
# through make_art.py (which supplies svg(), out(), text() and the fonts).

SHARE_GREEN = "#76b600"

# --- selector: see-through tint, corner grips, size label, frame ---------------
out("images/live/sharedesktop/sharebg.png", svg("share_bg.svg", 16, 16, """
<rect x="0" y="0" width="16" height="16" fill="#000000" fill-opacity="0.18"/>
"""), 16, 16)
out("images/live/sharedesktop/basepoint.png", svg("share_basepoint.svg", 12, 12, f"""
<rect x="1" y="1" width="10" height="10" fill="#ffffff" stroke="{SHARE_GREEN}" stroke-width="2"/>
"""), 12, 12)
out("images/live/sharedesktop/sizearea.png", svg("share_sizearea.svg", 142, 22, """
<rect x="0" y="0" width="142" height="22" rx="11" fill="#000000" fill-opacity="0.6"/>
"""), 142, 22)
# A nine-patch with 8-pixel margins: a 2-pixel line 6 pixels in.
out("images/live/sharedesktop/shardrectangle.png", svg("share_frame.svg", 24, 24, f"""
<rect x="1" y="1" width="22" height="22" fill="none" stroke="{SHARE_GREEN}" stroke-width="2"/>
"""), 24, 24)
out("images/live/sharedesktop/fullscreen.png", svg("share_fullscreen.svg", 48, 48, """
<circle cx="24" cy="24" r="22" fill="#000000" fill-opacity="0.5"/>
<path d="M13 20 L13 13 L20 13 M28 13 L35 13 L35 20 M35 28 L35 35 L28 35 M20 35 L13 35 L13 28"
      fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>
"""), 48, 48)
out("images/live/sharedesktop/cancel_fullscreen.png", svg("share_cancel_fullscreen.svg", 48, 48, """
<circle cx="24" cy="24" r="22" fill="#000000" fill-opacity="0.5"/>
<path d="M20 13 L20 20 L13 20 M28 13 L28 20 L35 20 M35 28 L28 28 L28 35 M13 28 L20 28 L20 35"
      fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>
"""), 48, 48)

# --- control bar: the vote button ------------------------------------------------
out("images/live/CYnVoteButton.png", svg("live_vote_button.svg", 28, 28, """
<rect x="4" y="3" width="20" height="22" rx="3" fill="#f5a623"/>
<path d="M9 14 L12.5 17.5 L19 10" fill="none" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>
"""), 28, 28)
