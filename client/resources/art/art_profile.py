# --- profile windows: the cards' header, tabs, medals and strip marks ---------
# Executed by make_art.py with its helpers (svg, out, text) in scope.
out("images/data/header_bg.png", svg("data_header_bg.svg", 416, 150, """
<defs><linearGradient id="hb" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#2f86dc"/><stop offset="1" stop-color="#55aaf5"/></linearGradient></defs>
<rect width="416" height="150" fill="url(#hb)"/>
<circle cx="360" cy="20" r="70" fill="#ffffff" fill-opacity="0.06"/>
<circle cx="400" cy="120" r="50" fill="#ffffff" fill-opacity="0.05"/>
"""), 416, 150)
for state, colour in (("normal", "#009aff"), ("hover", "#31afff"), ("pressed", "#007dcf")):
    out(f"images/data/edit_remark_{state}.png", svg(f"data_edit_remark_{state}.svg", 16, 16, f"""
<path d="M3 13 L3.6 10 L10.8 2.8 L13.2 5.2 L6 12.4 Z" fill="none" stroke="{colour}" stroke-width="1.4"
      stroke-linejoin="round"/>
<path d="M9.4 4.2 L11.8 6.6" stroke="{colour}" stroke-width="1.2"/>
"""), 16, 16)
out("images/data/home.png", svg("data_home.svg", 16, 16, """
<path d="M2 8 L8 2.5 L14 8" fill="none" stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"/>
<path d="M4 7.5 V13.5 H7 V10 H9 V13.5 H12 V7.5" fill="none" stroke="#ffffff" stroke-width="1.4"/>
"""), 16, 16)
for name, colour in (("data_unckecked", "#e5e5e5"), ("data_checked", "#009aff")):
    out(f"images/data/{name}.png", svg(f"{name}.svg", 16, 16, f"""
<rect x="2" y="3" width="12" height="10" rx="1.5" fill="none" stroke="{colour}" stroke-width="1.4"/>
<circle cx="6" cy="7" r="1.6" fill="{colour}"/>
<path d="M3.8 11.5 Q6 8.8 8.2 11.5" fill="{colour}"/>
<path d="M9.5 6.5 H12.5 M9.5 9 H12.5" stroke="{colour}" stroke-width="1.2"/>
"""), 16, 16)
for name, colour in (("extend_unchecked", "#e5e5e5"), ("extend_checked", "#009aff")):
    out(f"images/data/{name}.png", svg(f"{name}.svg", 16, 16, f"""
<circle cx="4" cy="8" r="2" fill="{colour}"/>
<circle cx="12" cy="4" r="2" fill="{colour}"/>
<circle cx="12" cy="12" r="2" fill="{colour}"/>
<path d="M4 8 L12 4 M4 8 L12 12" stroke="{colour}" stroke-width="1.3"/>
"""), 16, 16)
for name, colour, glyph in (("excellent_student_ident", "#f5a623", "优"), ("good_student_ident", "#4cb050", "良")):
    out(f"images/ident/{name}.png", svg(f"{name}.svg", 18, 18, f"""
<path d="M9 1 L16 5 V11 Q16 15 9 17 Q2 15 2 11 V5 Z" fill="{colour}"/>
""" + text(9, 13, glyph, 9, family=CJK)), 18, 18)
out("images/card/label_more.png", svg("card_label_more.svg", 50, 50, """
<circle cx="25" cy="25" r="21" fill="#e2eef7"/>
<circle cx="16" cy="25" r="3" fill="#848e99"/>
<circle cx="25" cy="25" r="3" fill="#848e99"/>
<circle cx="34" cy="25" r="3" fill="#848e99"/>
"""), 50, 50)
# The VIP mark (images/main/im/vip.png) is the main window's drawing.
out("images/image_bk_hover_small.png", svg("image_bk_hover_small.svg", 50, 50, """
<circle cx="25" cy="25" r="23" fill="none" stroke="#31afff" stroke-width="2"/>
"""), 50, 50)
