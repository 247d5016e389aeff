# Pictures of the friend and troop windows: the friend-request box, the
# find-friend, notice and remove-friend windows, the student picker, its
# filter popup and the create-troop wizard. Run through make_art.py (which
# supplies svg(), out(), text() and the fonts).

BLUE = "#009aff"
LIGHT = "#31afff"
PRESS = "#007dcf"
GREY = "#848e99"
LINE = "#cad2e1"

# --- friend-request box title icon: two heads and a check ---------------------
out("images/friendbox/icon.png", svg("friendbox_icon.svg", 16, 16, """
<circle cx="6" cy="5" r="3" fill="#f2faff"/>
<path d="M1 14 Q1 9 6 9 Q11 9 11 14 Z" fill="#f2faff"/>
<path d="M10 7 L12 9 L15.5 4.5" fill="none" stroke="#f2faff" stroke-width="1.6" stroke-linecap="round"/>
"""), 16, 16)

# --- notice icons ---------------------------------------------------------------
out("images/tools/tips_icon_ok.png", svg("tips_icon_ok.svg", 28, 28, """
<circle cx="14" cy="14" r="13" fill="#3cc37a"/>
<path d="M8 14.5 L12.5 19 L20.5 10" fill="none" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
"""), 28, 28)
out("images/tools/icon_error.png", svg("icon_error.svg", 28, 28, """
<circle cx="14" cy="14" r="13" fill="#f25f5c"/>
<path d="M14 7 L14 16" stroke="#ffffff" stroke-width="2.8" stroke-linecap="round"/>
<circle cx="14" cy="20.5" r="1.7" fill="#ffffff"/>
"""), 28, 28)

# --- find friend: a plus beside a head, three states ----------------------------
for state, colour in (("", BLUE), ("_hover", LIGHT), ("_press", PRESS)):
    out(f"images/findfriend/add_friend{state}.png", svg(f"add_friend{state}.svg", 16, 16, f"""
<circle cx="6" cy="5" r="3" fill="{colour}"/>
<path d="M1 14.5 Q1 9.5 6 9.5 Q11 9.5 11 14.5 Z" fill="{colour}"/>
<path d="M13 5 L13 11 M10 8 L16 8" stroke="{colour}" stroke-width="1.6" stroke-linecap="round"/>
"""), 16, 16)

# --- student picker -------------------------------------------------------------
def chevron(name, d, colour=BLUE, w=10, h=10):
    out(f"images/createtroop/{name}.png", svg(f"ct_{name}.svg", w, h, f"""
<path d="{d}" fill="none" stroke="{colour}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
"""), w, h)

chevron("to_up", "M2 7 L5 3.5 L8 7")
chevron("to_down", "M2 3.5 L5 7 L8 3.5")
chevron("arrowhead_toup", "M2 7 L5 3.5 L8 7 M5 3.5 L5 9")
chevron("arrowhead_todown", "M2 3.5 L5 7 L8 3.5 M5 1 L5 7")
chevron("arrowhead_toright", "M5 3 L10 8 L5 13", GREY, 16, 16)

# Filter popup panel: white with a soft border and a pointer at the top left
# (nine-patch margins 23, 11, 8, 13).
out("images/createtroop/filter_bk.png", svg("ct_filter_bk.svg", 60, 60, """
<path d="M4 10 H14 L19 3 L24 10 H54 Q57 10 57 13 V53 Q57 56 54 56 H4 Q1 56 1 53 V13 Q1 10 4 10 Z"
      fill="#ffffff" stroke="#b9c6d3" stroke-width="1"/>
"""), 60, 60)

# --- wizard ---------------------------------------------------------------------
def step(name, glyph, colour):
    out(f"images/createtroop/{name}.png", svg(f"ct_{name}.svg", 24, 24, f"""
<circle cx="12" cy="12" r="11" fill="{colour}"/>
{glyph}
"""), 24, 24)

book = '<path d="M6 7 L12 9 L18 7 L18 17 L12 19 L6 17 Z" fill="none" stroke="#ffffff" stroke-width="1.4"/>'
pen = '<path d="M7 17 L8 13.5 L15 6.5 L17.5 9 L10.5 16 Z" fill="#ffffff"/>'
people = ('<circle cx="9.5" cy="9" r="2.4" fill="#ffffff"/><circle cx="15" cy="9.5" r="2" fill="#ffffff"/>'
          '<path d="M5 17 Q5 12.5 9.5 12.5 Q14 12.5 14 17 Z M13 17 Q13.5 13 15.5 13 Q19 13 19 17 Z" fill="#ffffff"/>')
for name, glyph in (("step_course", book), ("step_info", pen), ("step_member", people)):
    step(name, glyph, "#b7c2cc")
    step(name + "_highlight", glyph, BLUE)

out("images/createtroop/select_image.png", svg("ct_select_image.svg", 96, 96, f"""
<rect x="1" y="1" width="94" height="94" rx="3" fill="#e2eef7" stroke="{LINE}" stroke-dasharray="4 3"/>
<path d="M48 30 L48 66 M30 48 L66 48" stroke="#9fb3c6" stroke-width="4" stroke-linecap="round"/>
"""), 96, 96)

out("images/createtroop/list_unselected.png", svg("ct_list_unselected.svg", 16, 16, f"""
<circle cx="8" cy="8" r="6.5" fill="#ffffff" stroke="{LINE}" stroke-width="1.2"/>
"""), 16, 16)
out("images/createtroop/list_hover.png", svg("ct_list_hover.svg", 16, 16, f"""
<circle cx="8" cy="8" r="6.5" fill="#ffffff" stroke="{LIGHT}" stroke-width="1.2"/>
"""), 16, 16)
out("images/createtroop/list_selected.png", svg("ct_list_selected.svg", 16, 16, f"""
<circle cx="8" cy="8" r="7" fill="{BLUE}"/>
<path d="M4.5 8.2 L7 10.6 L11.5 5.6" fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>
"""), 16, 16)

out("images/createtroop/prompt.png", svg("ct_prompt.svg", 16, 16, f"""
<circle cx="8" cy="8" r="7" fill="{BLUE}"/>
<circle cx="8" cy="4.6" r="1.2" fill="#ffffff"/>
<path d="M8 7 L8 12" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>
"""), 16, 16)

out("images/createtroop/create_success.png", svg("ct_create_success.svg", 28, 28, """
<circle cx="14" cy="14" r="13" fill="#3cc37a"/>
<path d="M8 14.5 L12.5 19 L20.5 10" fill="none" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>
"""), 28, 28)
out("images/createtroop/create_failed.png", svg("ct_create_failed.svg", 28, 28, """
<circle cx="14" cy="14" r="13" fill="#f25f5c"/>
<path d="M9.5 9.5 L18.5 18.5 M18.5 9.5 L9.5 18.5" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>
"""), 28, 28)
out("images/createtroop/success_head.png", svg("ct_success_head.svg", 560, 20, f"""
<rect x="0" y="9" width="560" height="2" fill="{LINE}"/>
<circle cx="280" cy="10" r="5" fill="{BLUE}"/>
"""), 560, 20)
out("images/createtroop/marks.png", svg("ct_marks.svg", 22, 22, """
<path d="M3 15 Q3 6 10 4 L10 7 Q6 8.5 6 11 L9 11 L9 17 L3 17 Z M12 15 Q12 6 19 4 L19 7 Q15 8.5 15 11 L18 11 L18 17 L12 17 Z"
      fill="#b7c2cc"/>
"""), 22, 22)
