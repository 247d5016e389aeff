#!/usr/bin/env python3
"""Writes our own SVG drawings of the interface pictures into svg/ and the
manifest images.txt that the build renders into PNG resources.

Run it again after changing a drawing here; its output is committed so the
build needs no Python. Every picture is drawn here from plain shapes: none is
taken from another product.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = os.path.join(HERE, "svg")
os.makedirs(SVG, exist_ok=True)

manifest = []
FONT = "DejaVu Sans, Noto Sans CJK SC, sans-serif"
CJK = "Noto Sans CJK SC, sans-serif"


def svg(name, w, h, body):
    path = os.path.join(SVG, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}\n</svg>\n'
        )
    return name


def out(target, source, w, h, rotation=None):
    line = f"{target} {source} {w} {h}"
    if rotation is not None:
        line += f" {rotation}"
    manifest.append(line)


def text(x, y, s, size, fill="#ffffff", family=FONT, weight="bold"):
    return (
        f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="{weight}" '
        f'fill="{fill}" text-anchor="middle">{s}</text>'
    )


# --- window frame -----------------------------------------------------------
# Application logo: a blue rounded square with a white "play" over a book.
out("images/winlogo.png", svg("winlogo.svg", 64, 64, """
<rect x="2" y="2" width="60" height="60" rx="12" fill="#45A1FA"/>
<path d="M12 44 L32 50 L52 44 L52 18 L32 24 L12 18 Z" fill="#ffffff" fill-opacity="0.35"/>
<path d="M26 20 L44 31 L26 42 Z" fill="#ffffff"/>
"""), 64, 64)

# Nine-patch drop shadow: 16-pixel soft border around a white body.
rings = []
for i in range(16):
    inset = i
    alpha = 0.004 + 0.0021 * i
    rings.append(
        f'<rect x="{inset}" y="{inset}" width="{64 - 2 * inset}" height="{64 - 2 * inset}" '
        f'rx="{max(3, 18 - i)}" fill="#000000" fill-opacity="{alpha:.4f}"/>'
    )
out("images/shadow.png", svg("shadow.svg", 64, 64, "\n".join(rings) + """
<rect x="16" y="16" width="32" height="32" fill="#ffffff"/>
"""), 64, 64)

# Title bar buttons: white glyphs, the style sheet colours their background.
out("images/frame/btn_close.png", svg("btn_close.svg", 30, 30, """
<path d="M10 10 L20 20 M20 10 L10 20" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>
"""), 30, 30)
out("images/frame/btn_min.png", svg("btn_min.svg", 30, 30, """
<path d="M9 15.5 L21 15.5" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>
"""), 30, 30)
out("images/frame/btn_max.png", svg("btn_max.svg", 30, 30, """
<rect x="9.5" y="9.5" width="11" height="11" fill="none" stroke="#ffffff" stroke-width="1.6"/>
"""), 30, 30)
out("images/frame/btn_restore.png", svg("btn_restore.svg", 30, 30, """
<rect x="8.5" y="11.5" width="9" height="9" fill="none" stroke="#ffffff" stroke-width="1.5"/>
<path d="M11.5 11.5 L11.5 8.5 L20.5 8.5 L20.5 17.5 L17.5 17.5" fill="none" stroke="#ffffff" stroke-width="1.5"/>
"""), 30, 30)

# Check box, radio button and combo arrow of the default sheet.
out("images/frame/checkbox_off.png", svg("checkbox_off.svg", 14, 14, """
<rect x="0.5" y="0.5" width="13" height="13" rx="2" fill="#ffffff" stroke="#b7c3cf"/>
"""), 14, 14)
out("images/frame/checkbox_on.png", svg("checkbox_on.svg", 14, 14, """
<rect x="0.5" y="0.5" width="13" height="13" rx="2" fill="#45A1FA" stroke="#3b8fe0"/>
<path d="M3.5 7 L6 9.5 L10.5 4.5" fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>
"""), 14, 14)
out("images/frame/radio_off.png", svg("radio_off.svg", 14, 14, """
<circle cx="7" cy="7" r="6.3" fill="#ffffff" stroke="#b7c3cf"/>
"""), 14, 14)
out("images/frame/radio_on.png", svg("radio_on.svg", 14, 14, """
<circle cx="7" cy="7" r="6.3" fill="#ffffff" stroke="#45A1FA"/>
<circle cx="7" cy="7" r="3.2" fill="#45A1FA"/>
"""), 14, 14)
out("images/frame/arrow_down.png", svg("arrow_down.svg", 10, 6, """
<path d="M1 1 L5 5 L9 1" fill="none" stroke="#7a8896" stroke-width="1.5" stroke-linecap="round"/>
"""), 10, 6)

# --- close animation ----------------------------------------------------------
out("images/main/TVLine.png", svg("tvline.svg", 400, 8, """
<rect x="0" y="2" width="400" height="4" rx="2" fill="#dff1ff" fill-opacity="0.6"/>
<rect x="0" y="3" width="400" height="2" fill="#ffffff"/>
"""), 400, 8)
out("images/main/TVPoint.png", svg("tvpoint.svg", 24, 24, """
<circle cx="12" cy="12" r="11" fill="#dff1ff" fill-opacity="0.35"/>
<circle cx="12" cy="12" r="7" fill="#eef8ff" fill-opacity="0.7"/>
<circle cx="12" cy="12" r="3.5" fill="#ffffff"/>
"""), 24, 24)

# --- web view form: loading animation and error picture -----------------------
dots = []
for i in range(12):
    a = math.radians(i * 30 - 90)
    cx, cy = 20 + 14 * math.cos(a), 20 + 14 * math.sin(a)
    op = 0.15 + 0.85 * (i / 11.0)
    dots.append(f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="3" fill="#45A1FA" fill-opacity="{op:.3f}"/>')
spinner = svg("spinner.svg", 40, 40, "\n".join(dots))
for i in range(36):
    out(f"images/common/webView/{i:05d}.png", spinner, 40, 40, i * 10)

out("images/common/webView/loaderror.png", svg("loaderror.svg", 139, 123, """
<path d="M34 92 C14 92 10 66 28 60 C26 40 50 30 62 44 C70 24 104 26 106 52 C126 52 130 92 106 92 Z"
      fill="#e8f2fc" stroke="#a9c8e8" stroke-width="3"/>
<circle cx="69" cy="70" r="16" fill="#f5a623"/>
<rect x="66.5" y="60" width="5" height="13" rx="2" fill="#ffffff"/>
<circle cx="69" cy="79" r="2.8" fill="#ffffff"/>
"""), 139, 123)

# --- message box logo -----------------------------------------------------------
out("images/tools/logo_fail.png", svg("logo_fail.svg", 76, 76, """
<circle cx="38" cy="38" r="34" fill="#f25f5c"/>
<circle cx="38" cy="38" r="34" fill="none" stroke="#ffffff" stroke-opacity="0.35" stroke-width="4"/>
<path d="M27 27 L49 49 M49 27 L27 49" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>
"""), 76, 76)

# --- balloon tips ----------------------------------------------------------------
def tip_icon(name, colour, glyph, line):
    if line:
        body = f'<circle cx="8" cy="8" r="6.8" fill="none" stroke="{colour}" stroke-width="1.4"/>'
        stroke = colour
    else:
        body = f'<circle cx="8" cy="8" r="7.5" fill="{colour}"/>'
        stroke = "#ffffff"
    if glyph == "ok":
        g = f'<path d="M4.5 8.2 L7 10.6 L11.5 5.6" fill="none" stroke="{stroke}" stroke-width="1.6" stroke-linecap="round"/>'
    elif glyph == "warn":
        g = (f'<rect x="7.2" y="3.8" width="1.6" height="5.6" rx="0.8" fill="{stroke}"/>'
             f'<circle cx="8" cy="11.6" r="1" fill="{stroke}"/>')
    else:
        g = f'<path d="M5.3 5.3 L10.7 10.7 M10.7 5.3 L5.3 10.7" stroke="{stroke}" stroke-width="1.6" stroke-linecap="round"/>'
    out(f"images/frame/balloon/{name}.png", svg(f"{name}.svg", 16, 16, body + g), 16, 16)


tip_icon("tip_icon_ok", "#3cb371", "ok", False)
tip_icon("tip_icon_ok_line", "#3cb371", "ok", True)
tip_icon("tip_icon_warn", "#f5a623", "warn", False)
tip_icon("tip_icon_warn_line", "#f5a623", "warn", True)
tip_icon("tip_icon_fail", "#f25f5c", "fail", False)
tip_icon("tip_icon_fail_line", "#f25f5c", "fail", True)

# Pointer up at the top left (nine-patch margins 23, 11, 8, 13).
out("images/frame/balloon/balloon_bg_up.png", svg("balloon_bg_up.svg", 48, 40, """
<path d="M4 9.5 L10 9.5 L15 1.5 L20 9.5 L44 9.5 Q46.5 9.5 46.5 12 L46.5 35 Q46.5 37.5 44 37.5 L4 37.5
         Q1.5 37.5 1.5 35 L1.5 12 Q1.5 9.5 4 9.5 Z" fill="#fffaf0" stroke="#f0c78a" stroke-width="1"/>
"""), 48, 40)
# Pointer down at the bottom right, 15 pixels in from the right edge
# (margins 8, 8, 19, 13).
out("images/frame/balloon/balloon_bg_down.png", svg("balloon_bg_down.svg", 48, 40, """
<path d="M4 1.5 L44 1.5 Q46.5 1.5 46.5 4 L46.5 29 Q46.5 31.5 44 31.5 L38 31.5 L33 39.5 L28 31.5 L4 31.5
         Q1.5 31.5 1.5 29 L1.5 4 Q1.5 1.5 4 1.5 Z" fill="#fffaf0" stroke="#f0c78a" stroke-width="1"/>
"""), 48, 40)
out("images/frame/balloon/balloon_tost_bg.png", svg("balloon_tost_bg.svg", 48, 48, """
<rect x="1" y="1" width="46" height="46" rx="10" fill="#000000" fill-opacity="0.72"/>
"""), 48, 48)

# --- volume buttons -----------------------------------------------------------------
STATES = {"normal": "#8a97a5", "hover": "#45A1FA", "pressed": "#2f7fd0"}
for level, waves in (("low", 1), ("medium", 2), ("high", 3), ("disabled", 0)):
    for state, colour in STATES.items():
        body = f'<path d="M3 8 L6 8 L10 4.5 L10 15.5 L6 12 L3 12 Z" fill="{colour}"/>'
        for i in range(waves):
            r = 3 + 2.6 * i
            body += (f'<path d="M{12 + 0.4 * i:.1f} {10 - r:.1f} A{r:.1f} {r:.1f} 0 0 1 {12 + 0.4 * i:.1f} {10 + r:.1f}" '
                     f'fill="none" stroke="{colour}" stroke-width="1.4" stroke-linecap="round"/>')
        if level == "disabled":
            body += f'<path d="M12.5 7.5 L17 12 M17 7.5 L12.5 12" stroke="{colour}" stroke-width="1.5" stroke-linecap="round"/>'
        name = f"volume_{level}_{state}"
        out(f"images/live/{name}.png", svg(f"{name}.svg", 20, 20, body), 20, 20)

# --- identity badges (16 x 16) ---------------------------------------------------------
IDENT = {
    "id_trial_student": ("#9aa7b4", "试"),
    "id_admin": ("#e85d4a", "管"),
    "id_headmaster": ("#8e6bd8", "班"),
    "id_dean": ("#c0392b", "院"),
    "id_vip_student": ("#f5a623", "V"),
    "id_teacher": ("#2f9e6e", "师"),
    "id_moderator": ("#3c8dde", "版"),
    "id_super_admin": ("#b03a2e", "超"),
    "id_super_vip": ("#e67e22", "S"),
    "id_monitor": ("#16a085", "长"),
}
for name, (colour, glyph) in IDENT.items():
    body = f'<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="{colour}"/>' + text(8, 12.2, glyph, 10.5, family=CJK)
    out(f"images/ident/{name}.png", svg(f"{name}.svg", 16, 16, body), 16, 16)

out("images/ident/gender_male.png", svg("gender_male.svg", 14, 14, """
<circle cx="5.5" cy="8.5" r="3.8" fill="none" stroke="#3c8dde" stroke-width="1.6"/>
<path d="M8.3 5.7 L12.5 1.5 M9 1.5 L12.5 1.5 L12.5 5" fill="none" stroke="#3c8dde" stroke-width="1.6" stroke-linecap="round"/>
"""), 14, 14)
out("images/ident/gender_female.png", svg("gender_female.svg", 14, 14, """
<circle cx="7" cy="5" r="3.8" fill="none" stroke="#e8578d" stroke-width="1.6"/>
<path d="M7 8.8 L7 13 M4.8 11 L9.2 11" fill="none" stroke="#e8578d" stroke-width="1.6" stroke-linecap="round"/>
"""), 14, 14)
out("images/ident/gender_unknow.png", svg("gender_unknow.svg", 14, 14, """
<circle cx="7" cy="7" r="6" fill="none" stroke="#9aa7b4" stroke-width="1.4"/>
""" + text(7, 10.5, "?", 9, fill="#9aa7b4")), 14, 14)

# --- live-room role labels (36 x 16) ------------------------------------------------------
ROLES = {
    "role_tryStudent": ("#9aa7b4", "学员"),
    "role_admin": ("#e85d4a", "管理"),
    "role_classAdmin": ("#8e6bd8", "班主任"),
    "role_dean": ("#c0392b", "院长"),
    "role_groupLeader": ("#d35400", "组长"),
    "role_vip": ("#f5a623", "VIP"),
    "role_teacher": ("#2f9e6e", "老师"),
    "role_master": ("#3c8dde", "版主"),
    "role_svip": ("#e67e22", "SVIP"),
    "role_classLeader": ("#16a085", "班长"),
}
for name, (colour, label) in ROLES.items():
    size = 8.5 if len(label) >= 3 else 9.5
    body = f'<rect x="0.5" y="0.5" width="35" height="15" rx="7.5" fill="{colour}"/>' + text(18, 11.5, label, size, family=CJK)
    out(f"images/live/role/{name}.png", svg(f"{name}.svg", 36, 16, body), 36, 16)

# --- course categories (40 x 40) ----------------------------------------------------------
CATEGORIES = [
    ("website", "#3c8dde", "网"), ("graphic", "#e85d4a", "图"), ("movie", "#8e44ad", "影"),
    ("machine", "#7f8c8d", "机"), ("business", "#2c3e50", "商"), ("office", "#27ae60", "办"),
    ("game", "#e67e22", "游"), ("building", "#a0522d", "建"), ("interest", "#e8578d", "趣"),
    ("industrial", "#34495e", "工"), ("interior", "#16a085", "室"), ("education", "#2f9e6e", "教"),
    ("visualsense", "#d35400", "视"), ("program", "#2980b9", "码"), ("languages", "#c0392b", "语"),
    ("mobile", "#1abc9c", "移"), ("uidesign", "#9b59b6", "UI"), ("videoeffect", "#f39c12", "特"),
    ("accountant", "#16a085", "会"), ("cultivate", "#45A1FA", "培"), ("default", "#9aa7b4", "课"),
]
for name, colour, glyph in CATEGORIES:
    body = f'<rect x="1" y="1" width="38" height="38" rx="9" fill="{colour}"/>' + text(20, 27.5, glyph, 20, family=CJK)
    out(f"images/main/{name}.png", svg(f"cat_{name}.svg", 40, 40, body), 40, 40)

# --- avatars, badges and panels of the lists, controls and emoji picker -------
# The avatar shape: opaque outside a circle, transparent inside it.
out("images/avatar_mask.png", svg("avatar_mask.svg", 48, 48, """
<path d="M0 0 H48 V48 H0 Z M24 2 A22 22 0 1 0 24 46 A22 22 0 1 0 24 2 Z" fill="#ffffff" fill-rule="evenodd"/>
"""), 48, 48)
# The border ring just outside that circle.
out("images/circle_mask.png", svg("circle_mask.svg", 48, 48, """
<path d="M24 0 A24 24 0 1 0 24 48 A24 24 0 1 0 24 0 Z M24 2 A22 22 0 1 1 24 46 A22 22 0 1 1 24 2 Z"
      fill="#ffffff" fill-rule="evenodd"/>
"""), 48, 48)
out("images/main/list_avatar_empty.png", svg("list_avatar_empty.svg", 48, 48, """
<rect width="48" height="48" fill="#dfe7ef"/>
<circle cx="24" cy="19" r="8" fill="#a9b8c7"/>
<path d="M9 44 C10 32 17 29 24 29 C31 29 38 32 39 44 Z" fill="#a9b8c7"/>
"""), 48, 48)
out("images/main/im/troop.png", svg("troop.svg", 48, 48, """
<rect width="48" height="48" fill="#5aaefc"/>
<circle cx="17" cy="20" r="6" fill="#dff0ff"/>
<path d="M6 40 C7 31 11 28 17 28 C23 28 27 31 28 40 Z" fill="#dff0ff"/>
<circle cx="31" cy="18" r="7" fill="#ffffff"/>
<path d="M19 40 C20 30 25 27 31 27 C37 27 42 30 43 40 Z" fill="#ffffff"/>
"""), 48, 48)
out("images/main/logomask.png", svg("logomask.svg", 40, 40, """
<rect width="40" height="40" fill="#1d2733" fill-opacity="0.75"/>
"""), 40, 40)
out("images/main/logolock.png", svg("logolock.svg", 24, 24, """
<path d="M8 11 V8 A4 4 0 0 1 16 8 V11" fill="none" stroke="#ffffff" stroke-width="2.2"/>
<rect x="5" y="11" width="14" height="10" rx="2" fill="#ffffff"/>
<circle cx="12" cy="16" r="1.6" fill="#1d2733"/>
"""), 24, 24)
out("images/chatwin/unread_bg.png", svg("unread_bg.svg", 16, 16, """
<rect x="0" y="0" width="16" height="16" rx="8" fill="#f25f5c"/>
"""), 16, 16)
# The emoji picker's pictures and sheet come with the emoticons (emotions/).
# Volume pop-up: a dark panel with its pointer at the bottom (margins 19, 19, 19, 24).
out("images/live/sliderbg.png", svg("sliderbg.svg", 58, 80, """
<path d="M6 1 H52 Q57 1 57 6 V66 Q57 71 52 71 H35 L29 79 L23 71 H6 Q1 71 1 66 V6 Q1 1 6 1 Z"
      fill="#26313d" fill-opacity="0.92"/>
"""), 58, 80)
# Group header of the lists: an expand arrow in the left 40 pixels.
out("images/main/titlebar_bg.png", svg("titlebar_bg.svg", 120, 30, """
<rect width="120" height="30" fill="#f4f7fa"/>
<path d="M15 11 L25 11 L20 18 Z" fill="#8a97a5"/>
<rect x="0" y="29" width="120" height="1" fill="#e6ebf0"/>
"""), 120, 30)
out("template/img/icon_redPaper.png", svg("icon_redPaper.svg", 20, 20, """
<rect x="3" y="1.5" width="14" height="17" rx="2" fill="#e8453c"/>
<path d="M3 6 Q10 11 17 6" fill="none" stroke="#b8322b" stroke-width="1.2"/>
<circle cx="10" cy="9" r="2.6" fill="#f5c04a"/>
"""), 20, 20)

# --- login, settings and tray windows: art_main.py --------------------------
exec(open(os.path.join(HERE, "art_main.py"), encoding="utf-8").read())
exec(open(os.path.join(HERE, "art_profile.py"), encoding="utf-8").read())
# --- friend and troop windows: art_friends.py -------------------------------
exec(open(os.path.join(HERE, "art_friends.py"), encoding="utf-8").read())

# --- main window: art_mainwindow.py ---------------------------------------------
exec(open(os.path.join(HERE, "art_mainwindow.py"), encoding="utf-8").read())

# --- live window: share selector and control bar: art_liveshare.py -------------
exec(open(os.path.join(HERE, "art_liveshare.py"), encoding="utf-8").read())
# --- live room chat parts: art_livechat.py -------------------------------------
exec(open(os.path.join(HERE, "art_livechat.py"), encoding="utf-8").read())
# --- live window: players and their overlay: art_player.py ---------------------
exec(open(os.path.join(HERE, "art_player.py"), encoding="utf-8").read())
# --- live window: the avatar label's talking frames: art_liveavatar.py ----------
exec(open(os.path.join(HERE, "art_liveavatar.py"), encoding="utf-8").read())

with open(os.path.join(HERE, "images.txt"), "w", encoding="utf-8") as f:
    f.write("# <resource path under resources/> <drawing in svg/> <width> <height> [rotation]\n")
    f.write("# Written by make_art.py.\n")
    f.write("\n".join(manifest) + "\n")
print(f"{len(manifest)} pictures")
