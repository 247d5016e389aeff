#!/usr/bin/env python3
"""Writes our own SVG drawings of the chat window's pictures into svg/ and
their manifest images_chat.txt, which the build renders like images.txt.
Every picture is drawn here from plain shapes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "svg")
os.makedirs(SVG, exist_ok=True)
manifest = []


def svg(name, w, h, body):
    with open(os.path.join(SVG, name), "w", encoding="utf-8") as f:
        f.write(
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n'
        )
    return name


def out(target, source, w, h):
    manifest.append(f"{target} {source} {w} {h}")


# --- window buttons of the title bar: 36 x 36, three states --------------------
STATES = {"normal": ("none", "#8a949e"), "hover": ("#e8eef4", "#575e65"), "pressed": ("#d6e2f4", "#31afff")}
GLYPHS = {
    "close": '<path d="M13 13 L23 23 M23 13 L13 23" stroke="{c}" stroke-width="1.6" fill="none"/>',
    "minisize": '<path d="M12 18 L24 18" stroke="{c}" stroke-width="1.6"/>',
    "maximize": '<rect x="12.5" y="12.5" width="11" height="11" stroke="{c}" stroke-width="1.4" fill="none"/>',
    "restore": '<rect x="11.5" y="14.5" width="9" height="9" stroke="{c}" stroke-width="1.4" fill="none"/>'
               '<path d="M14.5 14.5 L14.5 11.5 L24.5 11.5 L24.5 20.5 L20.5 20.5" stroke="{c}" '
               'stroke-width="1.4" fill="none"/>',
}
for glyph, body in GLYPHS.items():
    for state, (bg, colour) in STATES.items():
        back = "" if bg == "none" else f'<rect width="36" height="36" fill="{bg}"/>'
        if glyph == "close" and state != "normal":
            back = f'<rect width="36" height="36" fill="{"#e84c3d" if state == "hover" else "#c0392b"}"/>'
            colour = "#ffffff"
        name = f"chat_{glyph}_{state}.svg"
        out(f"images/chatwin/{glyph}_button_{state}.png", svg(name, 36, 36, back + body.format(c=colour)), 36, 36)

# --- the title bar's action buttons -------------------------------------------
out("images/chatwin/addfriend.png", svg("chat_addfriend.svg", 16, 16, """
<circle cx="6.5" cy="5" r="3" fill="#31afff"/>
<path d="M1 14 Q1 9 6.5 9 Q12 9 12 14 Z" fill="#31afff"/>
<path d="M12 3 L12 9 M9 6 L15 6" stroke="#31afff" stroke-width="1.6"/>
"""), 16, 16)
out("images/chatwin/shieldmsg.png", svg("chat_shieldmsg.svg", 16, 16, """
<path d="M8 1 L14 3.5 L14 8 Q14 12.5 8 15 Q2 12.5 2 8 L2 3.5 Z" fill="#8a949e"/>
<path d="M5 8 L11 8" stroke="#ffffff" stroke-width="1.8"/>
"""), 16, 16)

# --- conversation list ---------------------------------------------------------
out("images/chatwin/left_bg.png", svg("chat_left_bg.svg", 8, 64, """
<rect width="8" height="64" fill="#2f3e4e"/>
<rect width="8" height="1" fill="#3a4b5d"/>
"""), 8, 64)
for state, fill in (("normal", "#6b7a8a"), ("hover", "#e84c3d"), ("press", "#c0392b")):
    out(f"images/chatwin/talk_close_{state}.png", svg(f"chat_talk_close_{state}.svg", 16, 16, f"""
<circle cx="8" cy="8" r="7" fill="{fill}"/>
<path d="M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="#ffffff" stroke-width="1.5"/>
"""), 16, 16)

# --- right panel ---------------------------------------------------------------
out("images/chatwin/right_bg.png", svg("chat_right_bg.svg", 180, 362, """
<rect width="180" height="362" fill="#f7f9fb"/>
<rect width="180" height="70" fill="#f0f4f8"/>
"""), 180, 362)
for letter, colour, key in (("L", "#31afff", "live"), ("Q", "#22b573", "question"), ("V", "#f5a623", "vip")):
    out(f"images/chatwin/course_{key}.png", svg(f"chat_course_{key}.svg", 28, 18, f"""
<rect x="1" y="1" width="26" height="16" rx="3" fill="{colour}"/>
<text x="14" y="13.5" font-family="DejaVu Sans, sans-serif" font-size="11" font-weight="bold" fill="#ffffff"
 text-anchor="middle">{letter}</text>
"""), 28, 18)
out("images/main/im/member.png", svg("chat_member.svg", 16, 16, """
<circle cx="5.5" cy="5" r="2.6" fill="#8a949e"/><circle cx="11" cy="6" r="2.2" fill="#b4bcc4"/>
<path d="M1 14 Q1 9 5.5 9 Q10 9 10 14 Z" fill="#8a949e"/>
<path d="M9 14 Q9.5 10 11 10 Q15 10 15 14 Z" fill="#b4bcc4"/>
"""), 16, 16)
out("images/main/im/creator.png", svg("chat_creator.svg", 16, 16, """
<path d="M2 12 L3 5 L6 8 L8 3 L10 8 L13 5 L14 12 Z" fill="#f5a623"/>
<rect x="2" y="12.5" width="12" height="2" fill="#e08e0b"/>
"""), 16, 16)
out("images/main/im/manager.png", svg("chat_manager.svg", 16, 16, """
<path d="M8 1 L14 3.5 L14 8 Q14 12.5 8 15 Q2 12.5 2 8 L2 3.5 Z" fill="#31afff"/>
<path d="M5 8 L7.2 10.2 L11 6" stroke="#ffffff" stroke-width="1.6" fill="none"/>
"""), 16, 16)
out("images/main/im/forbid.png", svg("chat_forbid.svg", 16, 16, """
<circle cx="8" cy="8" r="6.5" fill="none" stroke="#e13d30" stroke-width="1.8"/>
<path d="M3.5 12.5 L12.5 3.5" stroke="#e13d30" stroke-width="1.8"/>
"""), 16, 16)
out("images/main/im/course_info.png", svg("chat_course_info.svg", 16, 16, """
<rect x="2" y="2" width="12" height="12" rx="2" fill="#31afff"/>
<path d="M5 6 L11 6 M5 9 L11 9 M5 12 L9 12" stroke="#ffffff" stroke-width="1.2"/>
"""), 16, 16)

# --- history -------------------------------------------------------------------
out("images/tools/tip_icon_offline.png", svg("chat_tip_offline.svg", 16, 16, """
<circle cx="8" cy="8" r="7" fill="#f5a623"/>
<rect x="7" y="3.5" width="2" height="6" fill="#ffffff"/><rect x="7" y="11" width="2" height="2" fill="#ffffff"/>
"""), 16, 16)

# --- input area: 30 x 30 tool buttons in three states ----------------------------
TOOLS = {
    "emoji": '<circle cx="15" cy="15" r="8" fill="none" stroke="{c}" stroke-width="1.5"/>'
             '<circle cx="12" cy="13" r="1.2" fill="{c}"/><circle cx="18" cy="13" r="1.2" fill="{c}"/>'
             '<path d="M11 17 Q15 21 19 17" stroke="{c}" stroke-width="1.5" fill="none"/>',
    "pic": '<rect x="7" y="8" width="16" height="14" rx="1.5" fill="none" stroke="{c}" stroke-width="1.5"/>'
           '<path d="M8 20 L13 14 L17 18 L19 16 L22 20" stroke="{c}" stroke-width="1.4" fill="none"/>'
           '<circle cx="18.5" cy="12" r="1.5" fill="{c}"/>',
    "screenshot": '<path d="M10 6 L10 20 L24 20 M6 10 L20 10 L20 24" stroke="{c}" stroke-width="1.6" fill="none"/>',
}
for tool, body in TOOLS.items():
    for state, colour in (("normal", "#8a949e"), ("hover", "#31afff"), ("pressed", "#007dcf")):
        out(f"images/chatwin/{tool}_{state}.png", svg(f"chat_{tool}_{state}.svg", 30, 30, body.format(c=colour)),
            30, 30)
out("images/chatwin/menu_arrow.png", svg("chat_menu_arrow.svg", 10, 6, """
<path d="M1 1 L5 5 L9 1" stroke="#8a949e" stroke-width="1.4" fill="none"/>
"""), 10, 6)
out("images/chatwin/menu_arrow_white.png", svg("chat_menu_arrow_white.svg", 10, 6, """
<path d="M1 1 L5 5 L9 1" stroke="#ffffff" stroke-width="1.4" fill="none"/>
"""), 10, 6)

with open(os.path.join(HERE, "images_chat.txt"), "w", encoding="utf-8") as f:
    f.write("# <resource path under resources/> <drawing in svg/> <width> <height> [rotation]\n")
    f.write("# Written by art_chat.py.\n")
    for line in manifest:
        f.write(line + "\n")
