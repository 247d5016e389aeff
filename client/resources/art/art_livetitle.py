# Pictures of the live window's title bar (white glyphs on a clear 36 x 36
# square; the sheet colours the button behind them), its network-state marks,
# and the share ticket's card. Run through make_art.py (which supplies svg()
# and out()).

GLYPH = 'stroke="#f2faff" stroke-width="1.8" fill="none" stroke-linecap="round" stroke-linejoin="round"'
TITLE_BUTTONS = {
    # The left column back / away: a panel with an arrow.
    "showleft": f'<rect x="10" y="11" width="16" height="14" rx="1.5" {GLYPH}/>'
                f'<path d="M15 11 V25" {GLYPH}/><path d="M19 15 L22 18 L19 21" {GLYPH}/>',
    "hideleft": f'<rect x="10" y="11" width="16" height="14" rx="1.5" {GLYPH}/>'
                f'<path d="M15 11 V25" {GLYPH}/><path d="M22 15 L19 18 L22 21" {GLYPH}/>',
    # A ticket with a notch on either side.
    "ticket": f'<path d="M9 13 H27 V16 A2 2 0 0 0 27 20 V23 H9 V20 A2 2 0 0 0 9 16 Z" {GLYPH}/>'
              f'<path d="M21 13.5 V22.5" stroke="#f2faff" stroke-width="1.2" stroke-dasharray="1.5 1.5"/>',
    # A loudspeaker: the room notice.
    "notice": f'<path d="M10 16 H14 L21 11 V25 L14 20 H10 Z" {GLYPH}/><path d="M24 15 Q26 18 24 21" {GLYPH}/>',
    # A cog: the host's commands.
    "setting": "".join(
        f'<path d="M18 18 L{18 + 8 * __import__("math").cos(a * 0.7854):.2f} '
        f'{18 + 8 * __import__("math").sin(a * 0.7854):.2f}" stroke="#f2faff" stroke-width="3" '
        f'stroke-linecap="round"/>' for a in range(8))
        + '<circle cx="18" cy="18" r="5.5" fill="#f2faff"/><circle cx="18" cy="18" r="2.2" fill="#222b36"/>',
    # Two speech bubbles: interaction.
    "interaction": f'<path d="M9 12 H21 V19 H14 L11 22 V19 H9 Z" {GLYPH}/>'
                   f'<path d="M23 16 H27 V23 H25 V26 L22 23 H16 V21" {GLYPH}/>',
    "min": f'<path d="M12 18.5 H24" {GLYPH}/>',
    "max": f'<rect x="12.5" y="12.5" width="11" height="11" {GLYPH}/>',
    "restore": f'<rect x="11.5" y="14.5" width="9" height="9" {GLYPH}/>'
               f'<path d="M14.5 14.5 V11.5 H23.5 V20.5 H20.5" {GLYPH}/>',
    "close": f'<path d="M13 13 L23 23 M23 13 L13 23" {GLYPH}/>',
}
for name, body in TITLE_BUTTONS.items():
    out(f"images/live/title/{name}.png", svg(f"livetitle_{name}.svg", 36, 36, body), 36, 36)

# Network state: three bars, as many lit as the line is good.
for name, lit, colour in (("smooth", 3, "#5fc54b"), ("normal", 2, "#f5b400"), ("slack", 1, "#f25f5c")):
    bars = "".join(
        f'<rect x="{2 + 4.5 * k}" y="{11 - 3.5 * k}" width="3" height="{3 + 3.5 * k}" rx="0.8" '
        f'fill="{colour if k < lit else "#6b7785"}"/>' for k in range(3))
    out(f"images/live/title/{name}.png", svg(f"livetitle_net_{name}.svg", 16, 16, bars), 16, 16)

# The share ticket's card: white with a pointer up at the ticket button.
out("images/live/title/ticketbg.png", svg("livetitle_ticketbg.svg", 370, 208, """
<path d="M4 10 H306 L314 2 L322 10 H366 Q369 10 369 13 V204 Q369 207 366 207 H4 Q1 207 1 204 V13 Q1 10 4 10 Z"
      fill="#ffffff" stroke="#d6dde4" stroke-width="1"/>
<rect x="16" y="18" width="4" height="14" rx="1" fill="#009aff"/>
"""), 370, 208)
