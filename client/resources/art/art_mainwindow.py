# Pictures of the main window: header band, search field, tab icons, bottom
# bar buttons, list arrows, the create-troop button, VIP and medal badges and
# the animated on-air marker (frames joined into a GIF by the build). Run
# through make_art.py (which supplies svg(), out(), text() and the fonts).
import math

MW_BLUE = "#31afff"
MW_CHECKED = "#009aff"
MW_GREY = "#848e99"
MW_DARK = "#575e65"

# --- header ---------------------------------------------------------------------
# Wide enough for the widest window (600 pixels of content); not repeated.
out("images/main/header_bg.png", svg("main_header_bg.svg", 600, 162, """
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#2b8ef0"/><stop offset="1" stop-color="#4cc3ff"/></linearGradient></defs>
<rect width="600" height="162" fill="url(#g)"/>
<circle cx="520" cy="30" r="70" fill="#ffffff" fill-opacity="0.06"/>
<circle cx="250" cy="150" r="50" fill="#ffffff" fill-opacity="0.05"/>
"""), 600, 162)

# Search field: translucent band, magnifier in the right 40 pixels
# (border image 1 40 1 1).
out("images/main/search_button.png", svg("main_search_button.svg", 120, 32, """
<rect x="0" y="0" width="120" height="32" fill="#000000" fill-opacity="0.12"/>
<rect x="0" y="0" width="120" height="1" fill="#ffffff" fill-opacity="0.15"/>
<circle cx="97" cy="15" r="5.5" fill="none" stroke="#cee4fa" stroke-width="1.6"/>
<path d="M101 19 L105 23" stroke="#cee4fa" stroke-width="1.8" stroke-linecap="round"/>
"""), 120, 32)

# --- bottom bar -------------------------------------------------------------------
# Join button: an outlined field with a "+" in the left 28 pixels
# (border image 1 1 1 28).
for state, edge, fill, plus in (("normal", "#d6dee6", "#ffffff", MW_GREY), ("hover", MW_BLUE, "#ffffff", MW_BLUE),
                                ("pressed", "#007dcf", "#eaf6ff", "#007dcf")):
    out(f"images/main/join_button_{state}.png", svg(f"main_join_button_{state}.svg", 120, 30, f"""
<rect x="0.5" y="0.5" width="119" height="29" rx="3" fill="{fill}" stroke="{edge}"/>
<path d="M14 9 L14 21 M8 15 L20 15" stroke="{plus}" stroke-width="2" stroke-linecap="round"/>
"""), 120, 30)

person = """<circle cx="13" cy="11" r="4.2" fill="none" stroke="{c}" stroke-width="1.6"/>
<path d="M5.5 23 Q6 16.5 13 16.5 Q17 16.5 18.6 18.6" fill="none" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>
<path d="M21 17 L21 25 M17 21 L25 21" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>"""
gear_teeth = " ".join(
    f'<rect x="13.6" y="5" width="2.8" height="4" rx="0.8" fill="{{c}}" transform="rotate({a} 15 15)"/>'
    for a in range(0, 360, 45))
gear = gear_teeth + """<circle cx="15" cy="15" r="6.3" fill="none" stroke="{c}" stroke-width="1.8"/>
<circle cx="15" cy="15" r="2.2" fill="{c}"/>"""
for state, colour in (("normal", MW_GREY), ("hover", MW_BLUE), ("pressed", "#007dcf")):
    out(f"images/main/add_friend_{state}.png", svg(f"main_add_friend_{state}.svg", 30, 30, person.format(c=colour)),
        30, 30)
    out(f"images/main/setting_button_{state}.png",
        svg(f"main_setting_button_{state}.svg", 30, 30, gear.format(c=colour)), 30, 30)

# Clear button of the search edit.
for state, disc in (("normal", "#c3ccd6"), ("hover", MW_BLUE), ("pressed", "#007dcf")):
    out(f"images/main/clear_button_{state}.png", svg(f"main_clear_button_{state}.svg", 14, 14, f"""
<circle cx="7" cy="7" r="7" fill="{disc}"/>
<path d="M4.6 4.6 L9.4 9.4 M9.4 4.6 L4.6 9.4" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round"/>
"""), 14, 14)

# --- tabs ---------------------------------------------------------------------------
tab_glyphs = {
    "session": """<path d="M4 6 H20 Q21 6 21 7 V16 Q21 17 20 17 H11 L7 20.5 V17 H4 Q3 17 3 16 V7 Q3 6 4 6 Z"
 fill="none" stroke="{c}" stroke-width="1.7" stroke-linejoin="round"/>
<circle cx="8" cy="11.5" r="1.2" fill="{c}"/><circle cx="12" cy="11.5" r="1.2" fill="{c}"/>
<circle cx="16" cy="11.5" r="1.2" fill="{c}"/>""",
    "contact": """<circle cx="12" cy="8.5" r="4" fill="none" stroke="{c}" stroke-width="1.7"/>
<path d="M4.5 20.5 Q5 13.8 12 13.8 Q19 13.8 19.5 20.5" fill="none" stroke="{c}" stroke-width="1.7" stroke-linecap="round"/>""",
    "course": """<rect x="3" y="5" width="18" height="12" rx="1.5" fill="none" stroke="{c}" stroke-width="1.7"/>
<path d="M10 8.3 L14.8 11 L10 13.7 Z" fill="{c}"/>
<path d="M8 20.5 H16" stroke="{c}" stroke-width="1.7" stroke-linecap="round"/>""",
    "troop": """<circle cx="9" cy="9" r="3.3" fill="none" stroke="{c}" stroke-width="1.6"/>
<circle cx="16.5" cy="10" r="2.7" fill="none" stroke="{c}" stroke-width="1.5"/>
<path d="M3 19.5 Q3.5 14 9 14 Q14.5 14 15 19.5" fill="none" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>
<path d="M16 14.2 Q20.5 14.4 21 19" fill="none" stroke="{c}" stroke-width="1.5" stroke-linecap="round"/>""",
}
for name, glyph in tab_glyphs.items():
    for state, colour in (("unchecked", MW_GREY), ("checked", MW_CHECKED)):
        out(f"images/main/im/{name}2_{state}.png", svg(f"main_{name}2_{state}.svg", 24, 24, glyph.format(c=colour)),
            24, 24)

# --- list pictures -------------------------------------------------------------------------
out("images/main/arrows_expand.png", svg("main_arrows_expand.svg", 9, 9, f"""
<path d="M0.5 2 L8.5 2 L4.5 7.5 Z" fill="{MW_GREY}"/>
"""), 9, 9)
out("images/main/arrows_collapse.png", svg("main_arrows_collapse.svg", 9, 9, f"""
<path d="M2 0.5 L7.5 4.5 L2 8.5 Z" fill="{MW_GREY}"/>
"""), 9, 9)

for state, fill, ink in (("normal", "#ffffff", MW_BLUE), ("hover", MW_BLUE, "#ffffff")):
    out(f"images/main/im/troop_create_{state}.png", svg(f"main_troop_create_{state}.svg", 46, 16, f"""
<rect x="0.5" y="0.5" width="45" height="15" rx="7.5" fill="{fill}" stroke="{MW_BLUE}"/>
<path d="M8 4.5 L8 11.5 M4.5 8 L11.5 8" stroke="{ink}" stroke-width="1.5" stroke-linecap="round"/>
<text x="28" y="12" font-family="{CJK}" font-size="10" font-weight="normal" fill="{ink}" text-anchor="middle">建群</text>
"""), 46, 16)

# VIP badges: a gold tag for people, an orange one for VIP troops.
for target, source, colour in (("images/main/vip.png", "main_vip.svg", "#f5a623"),
                               ("images/main/im/vip.png", "main_im_vip.svg", "#ff7a45")):
    out(target, svg(source, 25, 16, f"""
<rect x="0.5" y="1.5" width="24" height="13" rx="3" fill="{colour}"/>
<text x="12.5" y="12" font-family="{FONT}" font-size="9" font-weight="bold" fill="#ffffff" text-anchor="middle">VIP</text>
"""), 25, 16)

# Student medals: a ribbon with a star, red-gold for excellent, blue for good.
for name, ribbon, star in (("excellent_student", "#e8453c", "#f5c04a"), ("good_student", "#2b8ef0", "#ffffff")):
    out(f"images/ident/{name}.png", svg(f"ident_{name}.svg", 20, 18, f"""
<path d="M6 0 L9 7 L6.5 8 L4 1 Z" fill="{ribbon}"/>
<path d="M14 0 L11 7 L13.5 8 L16 1 Z" fill="{ribbon}"/>
<circle cx="10" cy="11.5" r="6" fill="#f0b429"/>
<path d="M10 7.8 L11.1 10.3 L13.7 10.4 L11.7 12.1 L12.4 14.7 L10 13.2 L7.6 14.7 L8.3 12.1 L6.3 10.4 L8.9 10.3 Z"
 fill="{star}"/>
"""), 20, 18)

# On-air marker: three bars rising and falling, 8 frames joined into
# images/main/living.gif by the build.
for frame in range(8):
    bars = []
    for k, x in enumerate((3, 7, 11)):
        h = 4 + 8 * (0.5 + 0.5 * math.sin(2 * math.pi * (frame / 8.0 + k / 3.0)))
        bars.append(f'<rect x="{x}" y="{14 - h:.1f}" width="2.6" height="{h:.1f}" rx="1" fill="{MW_CHECKED}"/>')
    out(f"images/main/living/{frame:02d}.png", svg(f"main_living_{frame:02d}.svg", 16, 16, "\n".join(bars)), 16, 16)
