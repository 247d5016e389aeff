# Pictures of the live window's stage: the teacher's ident badges, the desk
# strip's scroll buttons, the student buttons (raise hand, lower hand, leave
# the microphone), the rating invitation's mark and the ranking ceremony
# card. Run through make_art.py (which supplies svg() and out()).

# --- teacher ident badges: 44 x 18 ---------------------------------------------
for name, colour, label in (("superfine", "#ff7a2e", "金牌"), ("five_star", "#f5b400", "五星"),
                            ("popular", "#ff4d6d", "人气")):
    out(f"images/ident/{name}_ident.png", svg(f"stage_ident_{name}.svg", 44, 18, f"""
<rect x="0.5" y="0.5" width="43" height="17" rx="8.5" fill="{colour}"/>
<path d="M9 3.5 L10.6 7 L14.4 7.3 L11.5 9.8 L12.4 13.5 L9 11.5 L5.6 13.5 L6.5 9.8 L3.6 7.3 L7.4 7 Z" fill="#ffffff"/>
{text(29, 13, label, 10, "#ffffff", CJK)}
"""), 44, 18)

# --- desk strip scroll buttons: 16 x 80 ----------------------------------------
for side, path in (("left", "M10 32 L5 40 L10 48"), ("right", "M6 32 L11 40 L6 48")):
    for state, fill, stroke in (("", "#eef1f4", "#848e99"), ("_disable", "#f5f6f7", "#c8cdd2")):
        out(f"images/live/top/{side}{state}.png", svg(f"stage_{side}{state}.svg", 16, 80, f"""
<rect x="0.5" y="0.5" width="15" height="79" rx="3" fill="{fill}"/>
<path d="{path}" fill="none" stroke="{stroke}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
"""), 16, 80)

# --- student buttons: 70 x 70, three states each -------------------------------
HAND = ("M29 50 L29 28 Q29 25 31.5 25 Q34 25 34 28 L34 38 L34 22 Q34 19 36.5 19 Q39 19 39 22 L39 38 "
        "L39 24 Q39 21 41.5 21 Q44 21 44 24 L44 40 L44 29 Q44 26 46.5 26 Q49 26 49 29 L49 44 "
        "Q49 56 39 56 L35 56 Q31 56 28 52 L21 42 Q19.5 39.5 22 38.5 Q24.5 37.5 26 40 Z")
MIC = ("M30 18 Q30 14 35 14 Q40 14 40 18 L40 34 Q40 38 35 38 Q30 38 30 34 Z")
for name, colour, mark in (
        ("raisehandon", "#45a1fa", f'<path d="{HAND}" fill="#ffffff"/>'),
        ("raisehandoff", "#ff8a3d", f'<path d="{HAND}" fill="#ffffff"/>'
         '<path d="M18 18 L52 52" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>'),
        ("shieldmic", "#ef5350", f'<path d="{MIC}" fill="#ffffff"/>'
         '<path d="M25 30 Q25 44 35 44 Q45 44 45 30" fill="none" stroke="#ffffff" stroke-width="3"/>'
         '<path d="M35 44 V52 M29 52 H41" stroke="#ffffff" stroke-width="3"/>'
         '<path d="M20 20 L50 50" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>')):
    for state, opacity, ring in (("normal", "1", "none"), ("hover", "0.85", "#ffffff"), ("pressed", "0.7", "none")):
        out(f"images/live/{name}_{state}.png", svg(f"stage_{name}_{state}.svg", 70, 70, f"""
<circle cx="35" cy="35" r="32" fill="{colour}" fill-opacity="{opacity}" stroke="{ring}" stroke-width="2"/>
{mark}
"""), 70, 70)

# --- rating invitation mark: 16 x 16 -------------------------------------------
out("images/live/scorelogo.png", svg("stage_scorelogo.svg", 16, 16, """
<path d="M8 1 L10 5.6 L15 6 L11.2 9.3 L12.4 14.2 L8 11.6 L3.6 14.2 L4.8 9.3 L1 6 L6 5.6 Z" fill="#009aff"/>
"""), 16, 16)

# --- ranking ceremony card -----------------------------------------------------
out("images/live/ceremony/ceremonybg.png", svg("stage_ceremonybg.svg", 350, 47, """
<rect x="0" y="0" width="350" height="47" fill="#ff7043"/>
<path d="M0 47 L0 30 Q90 10 180 28 Q270 46 350 22 L350 47 Z" fill="#ff8a65"/>
<circle cx="300" cy="14" r="4" fill="#ffd54f"/>
<circle cx="318" cy="30" r="3" fill="#ffe082"/>
<circle cx="280" cy="34" r="2.5" fill="#ffe082"/>
"""), 350, 47)
for state, fill in (("normal", "#ffffff"), ("hover", "#ffe0b2"), ("pressed", "#ffcc80")):
    out(f"images/live/ceremony/ceremony-close-{state}.png", svg(f"stage_ceremony_close_{state}.svg", 40, 40, f"""
<path d="M15 15 L25 25 M25 15 L15 25" stroke="{fill}" stroke-width="2.4" stroke-linecap="round"/>
"""), 40, 40)
