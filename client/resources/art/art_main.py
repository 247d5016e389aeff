# Pictures of the login, offline, verification and settings windows, the
# tray icon, its menu page and the new-message box. Run through make_art.py
# (which supplies svg(), out(), text() and the fonts).
import math

BLUE = "#31afff"
DARK_BLUE = "#007dcf"
GREY = "#848e99"


def glyph_buttons(prefix, path, w, h, body_fn, states):
    for state, colours in states.items():
        out(f"{path}{prefix}_{state}.png", svg(f"{prefix}_{state}.svg", w, h, body_fn(*colours)), w, h)


# --- window chrome ------------------------------------------------------------
def title_button(glyph):
    def body(bg, opacity):
        back = f'<rect width="30" height="30" fill="{bg}" fill-opacity="{opacity}"/>' if opacity else ""
        return back + glyph
    return body


x_glyph = '<path d="M10.5 10.5 L19.5 19.5 M19.5 10.5 L10.5 19.5" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>'
min_glyph = '<path d="M10 15.5 L20 15.5" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>'
glyph_buttons("close_button", "images/", 30, 30, title_button(x_glyph),
              {"normal": ("#000000", 0), "hover": ("#f25f5c", 0.9), "pressed": ("#c9413e", 1)})
glyph_buttons("minisize_button", "images/", 30, 30, title_button(min_glyph),
              {"normal": ("#000000", 0), "hover": ("#ffffff", 0.2), "pressed": ("#000000", 0.15)})

# Framed panel with a 30-pixel title band (nine-patch 30 1 1 1).
out("images/commonbg.png", svg("commonbg.svg", 64, 64, """
<rect width="64" height="64" fill="#f1f9ff"/>
<rect width="64" height="30" fill="#45a1fa"/>
<rect x="0.5" y="0.5" width="63" height="63" fill="none" stroke="#3c8ede" stroke-width="1"/>
"""), 64, 64)

# Rounded shadow of the verification window and the treasure forms
# (nine-patch 16 on every side). The body fills the whole middle piece, which
# is stretched over the window: a rounded corner there would grow into a grey
# blob in each corner of the body.
rings = []
for i in range(16):
    rings.append(f'<rect x="{i}" y="{i}" width="{64 - 2 * i}" height="{64 - 2 * i}" rx="{max(4, 20 - i)}" '
                 f'fill="#000000" fill-opacity="{0.004 + 0.0024 * i:.4f}"/>')
out("images/shadow_radius.png", svg("shadow_radius.svg", 64, 64, "\n".join(rings) + """
<rect x="16" y="16" width="32" height="32" fill="#ffffff"/>
"""), 64, 64)

out("images/image_bk_hover.png", svg("image_bk_hover.svg", 68, 68, """
<circle cx="34" cy="34" r="33" fill="none" stroke="#31afff" stroke-width="2"/>
"""), 68, 68)

# The big default avatar of the login window.
out("images/avatar_empty.png", svg("avatar_empty.svg", 100, 100, """
<rect width="100" height="100" fill="#e3ecf5"/>
<circle cx="50" cy="39" r="17" fill="#a9bdd1"/>
<path d="M17 96 C19 71 33 63 50 63 C67 63 81 71 83 96 Z" fill="#a9bdd1"/>
"""), 100, 100)

# --- login window ---------------------------------------------------------------
# Background: a blue band for the header (214 pixels), white below
# (nine-patch 1 214 1 1).
out("images/login/upbg.png", svg("login_upbg.svg", 320, 460, """
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#2b8ef0"/><stop offset="1" stop-color="#4cc3ff"/></linearGradient></defs>
<rect width="320" height="460" fill="#ffffff"/>
<rect width="320" height="214" fill="url(#g)"/>
<rect x="0.5" y="0.5" width="319" height="459" fill="none" stroke="#b9cfe3"/>
"""), 320, 460)

out("images/login/titlelogo.png", svg("login_titlelogo.svg", 120, 22, f"""
<rect x="1" y="3" width="16" height="16" rx="4" fill="#ffffff"/>
<path d="M6.5 7 L13 11 L6.5 15 Z" fill="#2b8ef0"/>
<text x="22" y="16" font-family="{FONT}" font-size="13" font-weight="bold" fill="#ffffff">LiveClass</text>
"""), 120, 22)

for state, colour in {"normal": "#31afff", "hover": "#4bbcff", "pressed": "#1c94e0"}.items():
    out(f"images/login/button_{state}.png", svg(f"login_button_{state}.svg", 24, 24, f"""
<rect x="0" y="0" width="24" height="24" rx="3" fill="{colour}"/>
"""), 24, 24)

for state, colour in {"normal": GREY, "hover": BLUE, "pressed": DARK_BLUE}.items():
    out(f"images/login/down_arrow_{state}.png", svg(f"login_down_arrow_{state}.svg", 14, 14, f"""
<path d="M3 5 L7 9 L11 5" fill="none" stroke="{colour}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
"""), 14, 14)

out("images/login/checkbox_green_normal.png", svg("login_checkbox_normal.svg", 14, 14, """
<rect x="0.5" y="0.5" width="13" height="13" rx="2" fill="#ffffff" stroke="#c3ccd6"/>
"""), 14, 14)
out("images/login/checkbox_green_hover.png", svg("login_checkbox_hover.svg", 14, 14, """
<rect x="0.5" y="0.5" width="13" height="13" rx="2" fill="#ffffff" stroke="#31afff"/>
"""), 14, 14)
out("images/login/checkbox_green_pressed.png", svg("login_checkbox_pressed.svg", 14, 14, """
<rect x="0" y="0" width="14" height="14" rx="2" fill="#2ec27e"/>
<path d="M3.5 7 L6 9.5 L10.5 4.5" fill="none" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>
"""), 14, 14)

# Spinner of the logging-in page: 12 turned copies, joined into a GIF by the build.
svg("login_loading.svg", 20, 20, "\n".join(
    f'<circle cx="{10 + 7 * math.sin(math.radians(a)):.2f}" cy="{10 - 7 * math.cos(math.radians(a)):.2f}" r="1.8" '
    f'fill="#31afff" fill-opacity="{0.15 + 0.85 * (k / 11):.2f}"/>'
    for k, a in enumerate(range(0, 360, 30))))
for k in range(12):
    out(f"images/login/loading/{k:02d}.png", "login_loading.svg", 20, 20, k * 30)

# The logging-in animation: 71 frames of light circles drifting up through the
# header band (the lower part stays clear, the window's white shows there).
bubbles = [(40, 0.0, 18, 0.20), (95, 0.33, 11, 0.25), (150, 0.66, 24, 0.14), (210, 0.15, 14, 0.22),
           (265, 0.5, 20, 0.17), (300, 0.85, 9, 0.3), (20, 0.75, 12, 0.2), (180, 0.9, 8, 0.35)]
for frame in range(1, 72):
    t = (frame - 1) / 71.0
    parts = []
    for x, phase, r, alpha in bubbles:
        p = (t + phase) % 1.0
        y = 224 - p * 250
        dx = 8 * math.sin(2 * math.pi * (p + phase))
        fade = math.sin(math.pi * p)
        parts.append(f'<circle cx="{x + dx:.1f}" cy="{y:.1f}" r="{r}" fill="#ffffff" '
                     f'fill-opacity="{alpha * fade:.3f}"/>')
    wave = " ".join(f"L{xx} {200 + 6 * math.sin(2 * math.pi * (xx / 160.0 + t)):.1f}" for xx in range(0, 321, 10))
    parts.append(f'<path d="M0 214 {wave} L320 214 Z" fill="#ffffff" fill-opacity="0.18"/>')
    out(f"images/animation/ani{frame:02d}.png", svg(f"ani{frame:02d}.svg", 320, 460, "\n".join(parts)), 320, 460)

# --- account drop-down delete button -------------------------------------------------
for name, colour, back in (("del_normal", "#b4bec8", None), ("clear_hover", "#ffffff", "#31afff"),
                           ("clear_pressed", "#ffffff", "#007dcf")):
    disc = f'<circle cx="8" cy="8" r="7" fill="{back}"/>' if back else ""
    out(f"images/tools/{name}.png", svg(f"tools_{name}.svg", 16, 16, disc + f"""
<path d="M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="{colour}" stroke-width="1.5" stroke-linecap="round"/>
"""), 16, 16)

# --- verification window ------------------------------------------------------------
for k, colour in ((1, "#afbdcc"), (2, "#31afff"), (3, "#007dcf")):
    out(f"images/verify/close_{k}.png", svg(f"verify_close_{k}.svg", 10, 10, f"""
<path d="M1 1 L9 9 M9 1 L1 9" stroke="{colour}" stroke-width="1.4" stroke-linecap="round"/>
"""), 10, 10)

# --- settings window ------------------------------------------------------------------
out("images/setting/line.png", svg("setting_line.svg", 400, 2, """
<rect width="400" height="1" fill="#d6dee6"/><rect y="1" width="400" height="1" fill="#ffffff"/>
"""), 400, 2)
box_states = {
    "checkbox_uncheck_normal": ("#ffffff", "#c3ccd6", False), "checkbox_uncheck_hover": ("#ffffff", BLUE, False),
    "checkbox_uncheck_disable": ("#eef1f4", "#d6dee6", False), "checkbox_check_normal": (BLUE, BLUE, True),
    "checkbox_check_hover": ("#4bbcff", "#4bbcff", True), "checkbox_check_disable": ("#b8dcf5", "#b8dcf5", True),
}
for name, (fill, stroke, tick) in box_states.items():
    mark = ('<path d="M3.5 7 L6 9.5 L10.5 4.5" fill="none" stroke="#ffffff" stroke-width="1.8" '
            'stroke-linecap="round" stroke-linejoin="round"/>') if tick else ""
    out(f"images/setting/{name}.png", svg(f"setting_{name}.svg", 14, 14, f"""
<rect x="0.5" y="0.5" width="13" height="13" rx="2" fill="{fill}" stroke="{stroke}"/>{mark}
"""), 14, 14)
radio_states = {
    "raidobox_uncheck_normal": ("#c3ccd6", False), "raidobox_uncheck_hover": (BLUE, False),
    "raidobox_uncheck_disable": ("#d6dee6", False), "raidobox_check_normal": (BLUE, True),
    "raidobox_check_disable": ("#b8dcf5", True),
}
for name, (stroke, dot) in radio_states.items():
    centre = f'<circle cx="7" cy="7" r="3.5" fill="{stroke}"/>' if dot else ""
    out(f"images/setting/{name}.png", svg(f"setting_{name}.svg", 14, 14, f"""
<circle cx="7" cy="7" r="6.3" fill="#ffffff" stroke="{stroke}" stroke-width="1.2"/>{centre}
"""), 14, 14)

# --- tray ------------------------------------------------------------------------------------
for name, back in (("online", "#2b8ef0"), ("offline", "#9aa5b1")):
    out(f"images/tray/{name}.png", svg(f"tray_{name}.svg", 32, 32, f"""
<rect x="1" y="1" width="30" height="30" rx="7" fill="{back}"/>
<path d="M6 22 L16 25 L26 22 L26 9 L16 12 L6 9 Z" fill="#ffffff" fill-opacity="0.35"/>
<path d="M13 10 L22 16 L13 22 Z" fill="#ffffff"/>
"""), 32, 32)

out("template/img/logo.png", svg("tray_menu_logo.svg", 48, 56, """
<circle cx="24" cy="28" r="22" fill="#ffffff"/>
<circle cx="24" cy="28" r="19" fill="#2b8ef0"/>
<path d="M12 37 L24 41 L36 37 L36 20 L24 24 L12 20 Z" fill="#ffffff" fill-opacity="0.35"/>
<path d="M20 21 L31 28.5 L20 36 Z" fill="#ffffff"/>
"""), 48, 56)
for state, colour in (("normal", "#848e99"), ("hover", "#009aff")):
    out(f"template/img/setting_{state}.png", svg(f"tray_setting_{state}.svg", 16, 16, f"""
<circle cx="8" cy="8" r="5" fill="none" stroke="{colour}" stroke-width="2" stroke-dasharray="2.6 1.3"/>
<circle cx="8" cy="8" r="2" fill="{colour}"/>
"""), 16, 16)
    out(f"template/img/exit_{state}.png", svg(f"tray_exit_{state}.svg", 16, 16, f"""
<path d="M5 3.8 A5.5 5.5 0 1 0 11 3.8" fill="none" stroke="{colour}" stroke-width="1.6" stroke-linecap="round"/>
<path d="M8 1.5 L8 8" stroke="{colour}" stroke-width="1.6" stroke-linecap="round"/>
"""), 16, 16)

# --- new-message box -----------------------------------------------------------------------------
out("images/msgbox/notice.png", svg("msgbox_notice.svg", 16, 16, """
<path d="M3 6 H6 L10 3 V13 L6 10 H3 Z" fill="#f5a623"/>
<path d="M12 5.5 Q14 8 12 10.5" fill="none" stroke="#f5a623" stroke-width="1.3" stroke-linecap="round"/>
"""), 16, 16)
out("images/friendbox/msg.png", svg("friendbox_msg.svg", 30, 30, """
<rect width="30" height="30" rx="15" fill="#2ec27e"/>
<circle cx="13" cy="11" r="4.2" fill="#ffffff"/>
<path d="M5.5 23 C6 17.5 9 15.5 13 15.5 C17 15.5 20 17.5 20.5 23 Z" fill="#ffffff"/>
<path d="M22 10 V16 M19 13 H25" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>
"""), 30, 30)
for state, colour in (("normal", "#afbdcc"), ("hover", "#31afff"), ("press", "#007dcf")):
    out(f"images/msgbox/ignore_{state}.png", svg(f"msgbox_ignore_{state}.svg", 24, 24, f"""
<circle cx="12" cy="12" r="8" fill="none" stroke="{colour}" stroke-width="1.5"/>
<path d="M9 9 L15 15 M15 9 L9 15" stroke="{colour}" stroke-width="1.5" stroke-linecap="round"/>
"""), 24, 24)
