# Talking frames of the live room's avatar label: the teacher card's (64 x 64
# around a 56-pixel avatar) and a microphone desk's (44 x 44 around a
# 30-pixel avatar). Each is eleven frames of rings swelling out from the
# avatar's edge and fading. Run through make_art.py (which supplies svg() and
# out()).


def talk_frames(folder, prefix, edge, inner, colour):
    centre = edge / 2
    base = inner / 2
    room = centre - base - 0.5
    for k in range(1, 12):
        rings = []
        # Three rings a third of a cycle apart; frame 1 is the resting one.
        for lag in (0.0, 1.0 / 3, 2.0 / 3):
            phase = ((k - 1) / 11.0 + lag) % 1.0
            r = base + room * phase
            alpha = 0.85 * (1.0 - phase)
            width = 1.2 + 1.6 * (1.0 - phase)
            rings.append(
                f'<circle cx="{centre}" cy="{centre}" r="{r:.2f}" fill="none" stroke="{colour}" '
                f'stroke-opacity="{alpha:.3f}" stroke-width="{width:.2f}"/>'
            )
        glow = (f'<circle cx="{centre}" cy="{centre}" r="{base + 1:.2f}" fill="{colour}" '
                f'fill-opacity="{0.18 + 0.12 * math.sin(math.pi * (k - 1) / 11.0):.3f}"/>')
        out(f"images/live/{folder}/{k}.png", svg(f"{prefix}_{k}.svg", edge, edge, glow + "\n" + "\n".join(rings)),
            edge, edge)


talk_frames("talk", "live_talk", 64, 56, "#5fc54b")
talk_frames("avatarstudenttalk", "live_desk_talk", 44, 30, "#45a1fa")
