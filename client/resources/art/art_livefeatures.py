#!/usr/bin/env python3
"""Writes our own SVG drawings of the live room's people lists and fan medals
(member status icons, badges, VIP ranking badges and buttons, medal wings,
level digits, the medal popup's frames) into svg/ and their manifest
images_livefeatures.txt, which the build renders like images.txt. Every
picture is drawn here from plain shapes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "svg")
os.makedirs(SVG, exist_ok=True)
manifest = []
FONT = "DejaVu Sans, sans-serif"
CJK = "Noto Sans CJK SC, sans-serif"


def svg(name, w, h, body):
    with open(os.path.join(SVG, name), "w", encoding="utf-8") as f:
        f.write(
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n'
        )
    return name


def out(target, source, w, h):
    manifest.append(f"{target} {source} {w} {h}")


# --- member rows: status icons (16 x 16) and badges (16 x 16) -------------------
out("images/live/status_live.png", svg("lf_status_live.svg", 16, 16, """
<rect x="1" y="3" width="10" height="10" rx="2" fill="#ec6941"/>
<path d="M11 8 L15 4.5 L15 11.5 Z" fill="#ec6941"/>
"""), 16, 16)
out("images/live/status_disabled.png", svg("lf_status_disabled.svg", 16, 16, """
<rect x="5.5" y="1.5" width="5" height="8" rx="2.5" fill="#afbdcc"/>
<path d="M3.5 7.5 Q3.5 12 8 12 Q12.5 12 12.5 7.5 M8 12 L8 15" stroke="#afbdcc" stroke-width="1.3" fill="none"/>
<path d="M2 2 L14 14" stroke="#e54839" stroke-width="1.6"/>
"""), 16, 16)
out("images/live/status_mic_talk.png", svg("lf_status_mic_talk.svg", 16, 16, """
<rect x="5.5" y="1.5" width="5" height="8" rx="2.5" fill="#22bf1f"/>
<path d="M3.5 7.5 Q3.5 12 8 12 Q12.5 12 12.5 7.5 M8 12 L8 15" stroke="#22bf1f" stroke-width="1.3" fill="none"/>
"""), 16, 16)
out("images/live/status_handsup.png", svg("lf_status_handsup.svg", 16, 16, """
<path d="M5 15 L5 7 L3.5 5 L3.5 3 Q4.5 2.5 5.5 3.5 L6.5 5 L6.5 1.5 Q7.5 0.8 8.5 1.5 L8.5 5 L8.5 2 Q9.5 1.3 10.5 2
 L10.5 5.5 L10.5 3 Q11.5 2.3 12.5 3 L12.5 10 Q12.5 15 9 15 Z" fill="#f5a623"/>
"""), 16, 16)
out("images/live/room/admin.png", svg("lf_badge_admin.svg", 16, 16, f"""
<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="#e54839"/>
<text x="8" y="12" font-family="{CJK}" font-size="11" font-weight="bold" fill="#ffffff" text-anchor="middle">管</text>
"""), 16, 16)
out("images/live/room/assistant.png", svg("lf_badge_assistant.svg", 16, 16, f"""
<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="#31afff"/>
<text x="8" y="12" font-family="{CJK}" font-size="11" font-weight="bold" fill="#ffffff" text-anchor="middle">助</text>
"""), 16, 16)
out("images/tools/line.png", svg("lf_line.svg", 100, 1, """
<rect width="100" height="1" fill="#d5dde5"/>
"""), 100, 1)

# --- VIP ranking ---------------------------------------------------------------------
for rank, colour in ((1, "#b121ff"), (2, "#fa6555"), (3, "#f59b52")):
    out(f"images/live/vipRanking_{rank}.png", svg(f"lf_vipRanking_{rank}.svg", 66, 18, f"""
<path d="M0 9 L8 0 L58 0 L66 9 L58 18 L8 18 Z" fill="{colour}"/>
<path d="M8 2 L58 2" stroke="#ffffff" stroke-opacity="0.35" stroke-width="1"/>
"""), 66, 18)
for name, fill in (("buttonThisWeek", "#31afff"), ("buttonBackToVip", "#f59b52")):
    out(f"images/live/{name}.png", svg(f"lf_{name}.svg", 28, 186, f"""
<path d="M28 0 L6 0 Q0 0 0 6 L0 180 Q0 186 6 186 L28 186 Z" fill="{fill}"/>
"""), 28, 186)

# --- fan medals ----------------------------------------------------------------------
BANDS = ["#afbdcc", "#22bf1f", "#31afff", "#ff9600", "#c600ff"]


def wing(w, colour):
    # A plate between two small wings.
    return f"""
<path d="M0 4 L6 10 L0 16 L6 14 L8 10 L6 6 Z" fill="{colour}" fill-opacity="0.7"/>
<path d="M{w} 4 L{w - 6} 10 L{w} 16 L{w - 6} 14 L{w - 8} 10 L{w - 6} 6 Z" fill="{colour}" fill-opacity="0.7"/>
<rect x="6" y="2" width="{w - 12}" height="16" rx="8" fill="#ffffff" stroke="{colour}" stroke-width="1.5"/>
"""


for band, colour in enumerate(BANDS):
    out(f"images/live/fansMedal/wing_{band}.png", svg(f"lf_wing_{band}.svg", 62, 20, wing(62, colour)), 62, 20)
    if band > 0:
        out(f"images/live/fansMedal/wingSmall_{band}.png", svg(f"lf_wingSmall_{band}.svg", 50, 20, wing(50, colour)),
            50, 20)

# Level digits 0..10, 5 x 5 pixels: drawn as a dot ring whose filled part
# grows with the level (a 5-pixel digit would not read).
for level in range(11):
    colour = BANDS[0 if level == 0 else (level - 1) // 3 + 1 if level < 10 else 4]
    out(f"images/live/fansMedal/{level}.png", svg(f"lf_level_{level}.svg", 5, 5, f"""
<circle cx="2.5" cy="2.5" r="2.5" fill="{colour}"/>
<rect x="1" y="{4 - level * 3 / 10:.2f}" width="3" height="{level * 3 / 10:.2f}" fill="#ffffff"/>
"""), 5, 5)

out("images/live/fansMedal/FansMedalSelectForm.png", svg("lf_medal_form.svg", 234, 300, """
<rect x="7" y="6" width="220" height="287" rx="3" fill="#ffffff"/>
"""), 234, 300)
out("images/live/fansMedal/FansMedalSelectRect.png", svg("lf_medal_rect.svg", 100, 30, """
<rect x="1" y="1" width="98" height="28" rx="4" fill="none" stroke="#31afff" stroke-width="1.5"/>
<path d="M88 29 L99 18 L99 29 Z" fill="#31afff"/>
"""), 100, 30)
out("images/live/fansMedal/FansMedalSelectRectHover.png", svg("lf_medal_rect_hover.svg", 100, 30, """
<rect x="1" y="1" width="98" height="28" rx="4" fill="none" stroke="#afbdcc" stroke-width="1.2"
 stroke-dasharray="3 2"/>
"""), 100, 30)
for state, fill in ((1, "none"), (2, "#ffffff33"), (3, "#00000022")):
    back = "" if fill == "none" else f'<rect width="40" height="40" fill="{fill[:7]}" fill-opacity="0.2"/>'
    out(f"images/live/fansMedal/button_close_{state}.png", svg(f"lf_medal_close_{state}.svg", 40, 40, back + """
<path d="M15 15 L25 25 M25 15 L15 25" stroke="#ffffff" stroke-width="1.6"/>
"""), 40, 40)

# --- microphone desks and treasure draws -----------------------------------------------
for name, colour, slash in (("up_mic", "#22bf1f", False), ("down_mic", "#e54839", True)):
    cross = '<path d="M2 2 L14 14" stroke="#ffffff" stroke-width="2.4"/><path d="M2 2 L14 14" stroke="#e54839" stroke-width="1.4"/>' if slash else ""
    out(f"images/live/top/{name}.png", svg(f"lf_desk_{name}.svg", 16, 16, f"""
<circle cx="8" cy="8" r="7.5" fill="#ffffff" fill-opacity="0.85"/>
<rect x="6" y="2.5" width="4" height="7" rx="2" fill="{colour}"/>
<path d="M4.2 7.5 Q4.2 11.3 8 11.3 Q11.8 11.3 11.8 7.5 M8 11.3 L8 13.8" stroke="{colour}" stroke-width="1.2" fill="none"/>
{cross}
"""), 16, 16)
for state, alpha in ((1, "0.85"), (2, "1"), (3, "0.6")):
    out(f"images/live/white_close_{state}.png", svg(f"lf_white_close_{state}.svg", 12, 12, f"""
<path d="M1.5 1.5 L10.5 10.5 M10.5 1.5 L1.5 10.5" stroke="#ffffff" stroke-opacity="{alpha}" stroke-width="1.6"/>
"""), 12, 12)
CHEST = """
<rect x="19" y="38" width="44" height="28" rx="3" fill="#b5651d" stroke="#7a3f0e" stroke-width="2"/>
<path d="M19 40 Q19 24 41 24 Q63 24 63 40 Z" fill="#d2822f" stroke="#7a3f0e" stroke-width="2"/>
<rect x="19" y="38" width="44" height="5" fill="#ffcf4a"/>
<rect x="37" y="36" width="8" height="11" rx="2" fill="#ffdb86" stroke="#7a3f0e" stroke-width="1.2"/>
"""
out("images/live/treasureLightting.png", svg("lf_treasure_lighting.svg", 82, 82, """
<circle cx="41" cy="41" r="38" fill="#fff3c4" fill-opacity="0.55"/>
<circle cx="41" cy="41" r="28" fill="#ffe27a" fill-opacity="0.6"/>
""" + CHEST), 82, 82)
out("images/live/treasureWaitDig.png", svg("lf_treasure_wait.svg", 82, 82, """
<circle cx="41" cy="41" r="38" fill="#cb32fd"/>
<circle cx="41" cy="41" r="34" fill="none" stroke="#ffdb86" stroke-width="2"/>
"""), 82, 82)
out("images/live/treasure_dig_score_bg.png", svg("lf_treasure_score.svg", 82, 82, """
<circle cx="41" cy="41" r="38" fill="#ff9600"/>
<circle cx="41" cy="41" r="34" fill="none" stroke="#ffffff" stroke-width="2" stroke-dasharray="4 3"/>
"""), 82, 82)
out("images/live/CYnTreasureToastBack.png", svg("lf_treasure_toast.svg", 232, 100, """
<rect x="1" y="1" width="230" height="82" rx="8" fill="#ffffff" stroke="#e6d2f0" stroke-width="1.5"/>
<path d="M156 82 L166 97 L176 82 Z" fill="#ffffff" stroke="#e6d2f0" stroke-width="1.5"/>
<rect x="157" y="80" width="18" height="3" fill="#ffffff"/>
"""), 232, 100)
out("template/img/no-data.png", svg("lf_treasure_nodata.svg", 120, 90, """
<ellipse cx="60" cy="80" rx="44" ry="6" fill="#eef0f2"/>
<rect x="34" y="34" width="52" height="38" rx="4" fill="#dcdfe3"/>
<path d="M34 40 Q34 20 60 20 Q86 20 86 40 Z" fill="#e8ebee"/>
<rect x="56" y="38" width="8" height="12" rx="2" fill="#c3c9cf"/>
"""), 120, 90)
# --- the user panel: search button and field, notice strip -------------------------
for state, colour in (("normal", "#848e99"), ("hover", "#009aff"), ("pressed", "#0079c8")):
    out(f"images/live/search_{state}.png", svg(f"lf_search_{state}.svg", 32, 32, f"""
<circle cx="14.5" cy="14.5" r="5.5" fill="none" stroke="{colour}" stroke-width="1.8"/>
<path d="M18.5 18.5 L23 23" stroke="{colour}" stroke-width="2" stroke-linecap="round"/>
"""), 32, 32)
out("images/live/search_bg.png", svg("lf_search_bg.svg", 40, 28, """
<rect x="0.5" y="0.5" width="39" height="27" rx="13.5" fill="#ffffff" stroke="#cfdbe6"/>
<circle cx="13" cy="13" r="4.5" fill="none" stroke="#afbdcc" stroke-width="1.4"/>
<path d="M16.3 16.3 L19.5 19.5" stroke="#afbdcc" stroke-width="1.6" stroke-linecap="round"/>
"""), 40, 28)
out("images/tools/clear_normal.png", svg("lf_clear_normal.svg", 16, 16, """
<circle cx="8" cy="8" r="7" fill="#c3cdd7"/>
<path d="M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="#ffffff" stroke-width="1.5" stroke-linecap="round"/>
"""), 16, 16)
out("images/live/noticelogo.png", svg("lf_noticelogo.svg", 12, 12, """
<path d="M1.5 4.5 L4.5 4.5 L8.5 1.5 L8.5 10.5 L4.5 7.5 L1.5 7.5 Z" fill="#f5a623"/>
<path d="M10 4 Q11.5 6 10 8" stroke="#f5a623" stroke-width="1" fill="none"/>
"""), 12, 12)
out("images/live/expand.png", svg("lf_expand.svg", 36, 18, f"""
<text x="4" y="13" font-family="{CJK}" font-size="11" fill="#009aff">展开</text>
<path d="M29 7 L32 10.5 L35 7" stroke="#009aff" stroke-width="1.3" fill="none"/>
"""), 36, 18)
for state, colour in (("normal", "#848e99"), ("hover", "#009aff")):
    out(f"images/live/collapse_{state}.png", svg(f"lf_collapse_{state}.svg", 16, 16, f"""
<path d="M4 10 L8 6 L12 10" stroke="{colour}" stroke-width="1.5" fill="none" stroke-linecap="round"/>
"""), 16, 16)

# --- room popups: the cards' close button, name icon and rocket; the big rocket's page
for state, colour in ((1, "#afbdcc"), (2, "#31afff"), (3, "#1a9be8")):
    out(f"images/live/popup_close_{state}.png", svg(f"lf_popup_close_{state}.svg", 24, 24, f"""
<path d="M7 7 L17 17 M17 7 L7 17" stroke="{colour}" stroke-width="1.8" stroke-linecap="round"/>
"""), 24, 24)
out("images/live/popup_name_icon.png", svg("lf_popup_name_icon.svg", 16, 16, """
<rect x="1" y="3" width="14" height="10" rx="2" fill="#31afff"/>
<path d="M6 5.5 L11 8 L6 10.5 Z" fill="#ffffff"/>
"""), 16, 16)
ROCKET = """
<path d="M60 10 Q82 40 80 110 L40 110 Q38 40 60 10 Z" fill="#f1f9ff" stroke="#31afff" stroke-width="3"/>
<circle cx="60" cy="60" r="14" fill="#31afff"/>
<path d="M40 85 L22 120 L40 110 Z M80 85 L98 120 L80 110 Z" fill="#ec6941"/>
<path d="M48 112 Q60 160 72 112 Z" fill="#f5a623"/>
"""
out("images/live/popup_rocket_icon.png", svg("lf_popup_rocket_icon.svg", 200, 154,
    '<g transform="translate(40,0) scale(1.0)">' + ROCKET + '</g>'
    + '<ellipse cx="150" cy="120" rx="40" ry="14" fill="#e6f0f7"/>'), 200, 154)
out("template/livePopup/rocket.png", svg("lf_page_rocket.svg", 120, 200, ROCKET), 120, 200)
out("template/livePopup/bg.png", svg("lf_page_bg.svg", 430, 300, """
<circle cx="60" cy="40" r="2" fill="#ffffff"/><circle cx="380" cy="60" r="2.5" fill="#ffffff"/>
<circle cx="300" cy="260" r="1.5" fill="#ffffff"/><circle cx="120" cy="250" r="2" fill="#ffffff"/>
<circle cx="220" cy="30" r="1.5" fill="#ffffff"/>
"""), 430, 300)
out("template/livePopup/cloud.png", svg("lf_page_cloud.svg", 240, 150, """
<path d="M30 130 Q0 130 8 100 Q0 60 45 62 Q55 20 105 30 Q140 0 175 35 Q235 30 225 85 Q245 130 205 130 Z"
 fill="#ffffff" stroke="#cfe6fb" stroke-width="2"/>
"""), 240, 150)
out("template/livePopup/loading.png", svg("lf_page_loading.svg", 80, 80, """
<path d="M15 60 Q0 60 5 45 Q2 28 22 30 Q28 12 45 18 Q62 8 68 30 Q80 35 74 50 Q80 62 65 62 Z" fill="#ffffff"/>
<circle cx="30" cy="45" r="3" fill="#31afff"/><circle cx="42" cy="45" r="3" fill="#31afff"/>
<circle cx="54" cy="45" r="3" fill="#31afff"/>
"""), 80, 80)

with open(os.path.join(HERE, "images_livefeatures.txt"), "w", encoding="utf-8") as f:
    f.write("# <resource path under resources/> <drawing in svg/> <width> <height> [rotation]\n")
    f.write("# Written by art_livefeatures.py.\n")
    for line in manifest:
        f.write(line + "\n")
