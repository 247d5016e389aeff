# Pictures of the gift bar, its pop-ups and the gift and reward pages. Run
# through make_art.py (svg() and out() come from there).

def ring(name, fill, stroke):
    return svg(name, 42, 42, f"""
<circle cx="21" cy="21" r="19" fill="{fill}" stroke="{stroke}" stroke-width="2"/>
""")

for i, (fill, stroke) in enumerate([("#ffffff", "#e6eaec"), ("#fff3f1", "#fa6555"), ("#ffe3df", "#ed5140")], 1):
    out(f"images/live/liveButtonCircle_{i}.png", ring(f"gift_ring_{i}.svg", fill, stroke), 42, 42)

FLOWER = """
<g transform="translate(16 13)">
  <circle cx="0" cy="-6" r="5" fill="#ff6f91"/>
  <circle cx="6" cy="-1" r="5" fill="#ff6f91"/>
  <circle cx="4" cy="6" r="5" fill="#ff6f91"/>
  <circle cx="-4" cy="6" r="5" fill="#ff6f91"/>
  <circle cx="-6" cy="-1" r="5" fill="#ff6f91"/>
  <circle cx="0" cy="1" r="3.5" fill="#ffd54a"/>
</g>
<path d="M16 21 L16 31" stroke="#4caf50" stroke-width="2"/>
<path d="M16 27 Q21 23 24 25 Q20 29 16 28 Z" fill="#4caf50"/>
"""
MIC = """
<rect x="11" y="3" width="10" height="16" rx="5" fill="#f5b301" stroke="#c98c00" stroke-width="1"/>
<path d="M12 8 H20 M12 11 H20 M12 14 H20" stroke="#c98c00" stroke-width="1"/>
<path d="M8 14 Q8 23 16 23 Q24 23 24 14" fill="none" stroke="#c98c00" stroke-width="2"/>
<path d="M16 23 V28 M11 29 H21" stroke="#c98c00" stroke-width="2" stroke-linecap="round"/>
"""
BIG_FIREWORK = "".join(
    f'<path d="M16 16 L{16 + 13 * math.cos(a):.1f} {16 + 13 * math.sin(a):.1f}" stroke="{c}" '
    f'stroke-width="2" stroke-linecap="round"/>'
    f'<circle cx="{16 + 14 * math.cos(a):.1f}" cy="{16 + 14 * math.sin(a):.1f}" r="1.8" fill="{c}"/>'
    for a, c in ((k * math.pi / 6, ("#fa6555", "#ffb300", "#33a8ff")[k % 3]) for k in range(12))
) + '<circle cx="16" cy="16" r="3" fill="#ffb300"/>'
SMALL_FIREWORK = "".join(
    f'<path d="M16 16 L{16 + 9 * math.cos(a):.1f} {16 + 9 * math.sin(a):.1f}" stroke="{c}" '
    f'stroke-width="2" stroke-linecap="round"/>'
    for a, c in ((k * math.pi / 4 + 0.3, ("#fa6555", "#ffb300")[k % 2]) for k in range(8))
) + '<circle cx="16" cy="16" r="2.5" fill="#fa6555"/>'
PACKET = """
<rect x="7" y="4" width="18" height="25" rx="2" fill="#e53935"/>
<path d="M7 10 Q16 17 25 10" fill="#c62828"/>
<circle cx="16" cy="14" r="3.5" fill="#ffd54a"/>
<text x="16" y="25" font-family="DejaVu Sans, sans-serif" font-size="8" font-weight="bold" fill="#ffd54a" text-anchor="middle">¥</text>
"""

for target, name, body in (("liveButtonFlower", "gift_flower", FLOWER), ("liveButtonGoldMic", "gift_mic", MIC),
                           ("liveButtonFirework", "gift_firework_big", BIG_FIREWORK),
                           ("liveButtonReward", "gift_reward", PACKET),
                           ("FireworkLabelBitmapSmall", "gift_firework_small", SMALL_FIREWORK)):
    out(f"images/live/{target}.png", svg(f"{name}.svg", 32, 32, body), 32, 32)

# The fireworks panel's frame: a soft rim around a white card, stretched.
out("images/live/FireworkFrame.png", svg("gift_frame.svg", 40, 40, """
<rect x="1" y="1" width="38" height="38" rx="5" fill="#000000" fill-opacity="0.06"/>
<rect x="3" y="2" width="34" height="34" rx="4" fill="#ffffff"/>
"""), 40, 40)

# The pages' own pictures.
out("template/img/ehall-flower.png", "gift_flower.svg", 32, 32)
out("template/img/ehall-mic.png", "gift_mic.svg", 32, 32)
out("template/img/ehall-times.png", svg("gift_times.svg", 12, 12, """
<path d="M2 2 L10 10 M10 2 L2 10" stroke="#a9b0b7" stroke-width="2" stroke-linecap="round"/>
"""), 12, 12)
out("template/img/reward-avatar.png", svg("gift_avatar.svg", 64, 64, """
<circle cx="32" cy="32" r="32" fill="#dbe9f7"/>
<circle cx="32" cy="25" r="11" fill="#8fb3d9"/>
<path d="M12 54 Q32 30 52 54 Q32 66 12 54 Z" fill="#8fb3d9"/>
"""), 64, 64)
