# Pictures of the live room's chat parts: the gift marks in the chat page, the
# rating page's stars and default teacher, the rating result card, the mention
# bar's close mark and the treasure banner. Run through make_art.py (which
# supplies svg() and out()).

# --- gift marks of the chat page: 20 x 20 ------------------------------------------
out("template/img/live-flower.png", svg("livechat_flower.svg", 20, 20, """
<circle cx="10" cy="6" r="3.2" fill="#ff5a7a"/>
<circle cx="6.4" cy="8.6" r="3.2" fill="#ff5a7a"/>
<circle cx="13.6" cy="8.6" r="3.2" fill="#ff5a7a"/>
<circle cx="8" cy="12" r="3.2" fill="#ff5a7a"/>
<circle cx="12" cy="12" r="3.2" fill="#ff5a7a"/>
<circle cx="10" cy="9.4" r="2.2" fill="#ffd24a"/>
<path d="M10 14 V19" stroke="#3fae5a" stroke-width="1.6"/>
"""), 20, 20)
out("template/img/live-mic.png", svg("livechat_mic.svg", 20, 20, """
<rect x="6.5" y="1.5" width="7" height="11" rx="3.5" fill="#f5b400"/>
<path d="M4.5 9 Q4.5 15 10 15 Q15.5 15 15.5 9" fill="none" stroke="#c98a00" stroke-width="1.5"/>
<path d="M10 15 V18.5 M6.5 18.5 H13.5" stroke="#c98a00" stroke-width="1.5"/>
"""), 20, 20)
for kind, colour, rays in (("small", "#ff9f2e", 6), ("big", "#e8453c", 10)):
    body = "".join(
        f'<path d="M10 10 L{10 + 8 * __import__("math").cos(6.2832 * k / rays):.2f} '
        f'{10 + 8 * __import__("math").sin(6.2832 * k / rays):.2f}" stroke="{colour}" stroke-width="1.6" '
        f'stroke-linecap="round"/>'
        for k in range(rays))
    out(f"template/img/live-{kind}-firework.png",
        svg(f"livechat_firework_{kind}.svg", 20, 20, body + f'<circle cx="10" cy="10" r="2.4" fill="#ffd24a"/>'),
        20, 20)

# --- rating page: stars (22 x 22) and the default teacher (75 x 75) ------------------
STAR = ("M11 1.5 L13.8 7.6 L20.4 8.3 L15.4 12.8 L16.8 19.4 L11 16 L5.2 19.4 L6.6 12.8 "
        "L1.6 8.3 L8.2 7.6 Z")
out("template/img/star-on-big.png", svg("livechat_star_on.svg", 22, 22,
                                        f'<path d="{STAR}" fill="#ffb400"/>'), 22, 22)
out("template/img/star-off-big.png", svg("livechat_star_off.svg", 22, 22,
                                         f'<path d="{STAR}" fill="#e3e7eb" stroke="#ccd3da" stroke-width="0.8"/>'),
    22, 22)
out("template/img/star-half-big.png", svg("livechat_star_half.svg", 22, 22, f"""
<defs><clipPath id="l"><rect width="11" height="22"/></clipPath></defs>
<path d="{STAR}" fill="#e3e7eb" stroke="#ccd3da" stroke-width="0.8"/>
<path d="{STAR}" fill="#ffb400" clip-path="url(#l)"/>
"""), 22, 22)
out("template/img/user_img.png", svg("livechat_user_img.svg", 75, 75, """
<circle cx="37.5" cy="37.5" r="37.5" fill="#d6e2f4"/>
<circle cx="37.5" cy="29" r="12" fill="#ffffff"/>
<path d="M14 64 Q16 44 37.5 44 Q59 44 61 64 Q50 73 37.5 73 Q25 73 14 64 Z" fill="#ffffff"/>
"""), 75, 75)

# --- rating result card -------------------------------------------------------------
out("images/live/mark/main_bg.png", svg("livechat_mark_bg.svg", 40, 40, """
<rect x="0.5" y="0.5" width="39" height="39" fill="#000000" fill-opacity="0.45" stroke="#ffffff"
      stroke-opacity="0.3"/>
"""), 40, 40)
out("images/live/mark/arrow_point.png", svg("livechat_mark_arrow.svg", 60, 40, """
<path d="M4 36 Q20 8 50 8" fill="none" stroke="#ffd24a" stroke-width="3" stroke-linecap="round"/>
<path d="M44 2 L54 8 L44 14" fill="none" stroke="#ffd24a" stroke-width="3" stroke-linecap="round"/>
"""), 60, 40)

# --- rating window: its close cross, grey on the white title bar ---------------------
out("images/live/mark/close_normal.png", svg("livechat_mark_close.svg", 30, 30, """
<path d="M10.5 10.5 L19.5 19.5 M19.5 10.5 L10.5 19.5" stroke="#8a949e" stroke-width="1.6" stroke-linecap="round"/>
"""), 30, 30)

# --- mention bar ----------------------------------------------------------------------
for state, colour in (("normal", "#8a949e"), ("hover", "#575e65")):
    out(f"images/live/at_close_{state}.png", svg(f"livechat_at_close_{state}.svg", 14, 14, f"""
<path d="M3.5 3.5 L10.5 10.5 M10.5 3.5 L3.5 10.5" stroke="{colour}" stroke-width="1.5" stroke-linecap="round"/>
"""), 14, 14)

# --- treasure banner -------------------------------------------------------------------
out("images/live/barrage/banner_bg.png", svg("livechat_banner_bg.svg", 428, 78, """
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">
<stop offset="0" stop-color="#5a2d8c" stop-opacity="0.92"/><stop offset="1" stop-color="#b8327a" stop-opacity="0.92"/>
</linearGradient></defs>
<rect x="1" y="1" width="426" height="76" rx="38" fill="url(#g)"/>
"""), 428, 78)
out("images/live/barrage/goto_bg.png", svg("livechat_goto_bg.svg", 140, 46, """
<rect x="1" y="1" width="138" height="44" rx="22" fill="#ffd24a"/>
<rect x="1" y="1" width="138" height="22" rx="11" fill="#ffe58a" fill-opacity="0.6"/>
"""), 140, 46)
out("images/live/barrage/light.png", svg("livechat_light.svg", 30, 30, """
<rect x="6" y="12" width="18" height="13" rx="2" fill="#b86e00"/>
<path d="M5 12 Q15 2 25 12 Z" fill="#e89a1c"/>
<rect x="13" y="14" width="4" height="5" fill="#ffd24a"/>
<path d="M15 1 V4 M4 6 L6 8 M26 6 L24 8" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round"/>
"""), 30, 30)
out("images/live/barrage/direction.png", svg("livechat_direction.svg", 24, 8, """
<path d="M1 4 H21 M17 1 L22 4 L17 7" fill="none" stroke="#7a3a00" stroke-width="1.6" stroke-linecap="round"/>
"""), 24, 8)

# --- quick-reply rows ---------------------------------------------------------------
out("images/live/reply_add.png", svg("livechat_reply_add.svg", 64, 28, """
<rect x="0.5" y="0.5" width="63" height="27" rx="3" fill="#31afff"/>
"""), 64, 28)
