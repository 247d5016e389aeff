# Pictures of the live window's screen-share selector and control bar. Run
# through make_art.py (which supplies svg(), out(), text() and the fonts).

SHARE_GREEN = "#76b600"

# --- selector: see-through tint, corner grips, size label, frame ---------------
out("images/live/sharedesktop/sharebg.png", svg("share_bg.svg", 16, 16, """
<rect x="0" y="0" width="16" height="16" fill="#000000" fill-opacity="0.18"/>
"""), 16, 16)
out("images/live/sharedesktop/basepoint.png", svg("share_basepoint.svg", 12, 12, f"""
<rect x="1" y="1" width="10" height="10" fill="#ffffff" stroke="{SHARE_GREEN}" stroke-width="2"/>
"""), 12, 12)
out("images/live/sharedesktop/sizearea.png", svg("share_sizearea.svg", 142, 22, """
<rect x="0" y="0" width="142" height="22" rx="11" fill="#000000" fill-opacity="0.6"/>
"""), 142, 22)
# A nine-patch with 8-pixel margins: a 2-pixel line 6 pixels in.
out("images/live/sharedesktop/shardrectangle.png", svg("share_frame.svg", 24, 24, f"""
<rect x="1" y="1" width="22" height="22" fill="none" stroke="{SHARE_GREEN}" stroke-width="2"/>
"""), 24, 24)
out("images/live/sharedesktop/fullscreen.png", svg("share_fullscreen.svg", 48, 48, """
<circle cx="24" cy="24" r="22" fill="#000000" fill-opacity="0.5"/>
<path d="M13 20 L13 13 L20 13 M28 13 L35 13 L35 20 M35 28 L35 35 L28 35 M20 35 L13 35 L13 28"
      fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>
"""), 48, 48)
out("images/live/sharedesktop/cancel_fullscreen.png", svg("share_cancel_fullscreen.svg", 48, 48, """
<circle cx="24" cy="24" r="22" fill="#000000" fill-opacity="0.5"/>
<path d="M20 13 L20 20 L13 20 M28 13 L28 20 L35 20 M35 28 L28 28 L28 35 M13 28 L20 28 L20 35"
      fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>
"""), 48, 48)

# --- control bar: the vote button ------------------------------------------------
out("images/live/CYnVoteButton.png", svg("live_vote_button.svg", 28, 28, """
<rect x="4" y="3" width="20" height="22" rx="3" fill="#f5a623"/>
<path d="M9 14 L12.5 17.5 L19 10" fill="none" stroke="#ffffff" stroke-width="2.6" stroke-linecap="round"/>
"""), 28, 28)

# --- control bar: the device buttons (20 x 20) ------------------------------------
# Grey when off, light grey under the pointer, green when on, dark when the
# device is missing. The microphone's checked state means closed: a red bar.
DEVICE_INK = {"normal": "#8a97a5", "hover": "#c9d1da", "on": SHARE_GREEN, "onhover": "#93d41a",
              "disabled": "#4a5058"}
DEVICE_SLASH = '<path d="M4 3 L16.5 17" stroke="#e0464e" stroke-width="1.8" stroke-linecap="round"/>'


def device_mic(c):
    return (f'<rect x="7" y="2.5" width="6" height="9.5" rx="3" fill="{c}"/>'
            f'<path d="M4.5 9.5 A5.5 5.5 0 0 0 15.5 9.5" fill="none" stroke="{c}" stroke-width="1.5" '
            f'stroke-linecap="round"/>'
            f'<path d="M10 15.2 L10 17.5 M7 17.5 L13 17.5" stroke="{c}" stroke-width="1.5" stroke-linecap="round"/>')


def device_hand(c):
    return (f'<path d="M6.2 10.5 L6.2 5.2 A1 1 0 0 1 8.2 5.2 L8.2 9.2 L8.2 3.4 A1 1 0 0 1 10.2 3.4 L10.2 9.2 '
            f'L10.2 4.2 A1 1 0 0 1 12.2 4.2 L12.2 9.6 L12.2 6.2 A1 1 0 0 1 14.2 6.2 L14.2 12.5 '
            f'A5 5 0 0 1 9.2 17.5 A5 5 0 0 1 4.9 14.8 L3.3 11.4 A1 1 0 0 1 5.1 10.5 Z" fill="{c}"/>')


def device_camera(c):
    return (f'<rect x="2" y="5.5" width="11.5" height="9" rx="2" fill="{c}"/>'
            f'<path d="M14.2 9 L18.2 6.4 L18.2 13.6 L14.2 11 Z" fill="{c}"/>')


def device_note(c):
    return (f'<path d="M7.6 14.6 L7.6 4.6 L16 2.8 L16 12.8" fill="none" stroke="{c}" stroke-width="1.7" '
            f'stroke-linejoin="round"/>'
            f'<ellipse cx="5.6" cy="14.8" rx="2.5" ry="2" fill="{c}"/>'
            f'<ellipse cx="14" cy="13" rx="2.5" ry="2" fill="{c}"/>')


for name, draw in (("mic", device_mic), ("handup", device_hand), ("camera", device_camera),
                   ("accompany", device_note)):
    for state, ink in DEVICE_INK.items():
        if name == "mic" and state in ("normal", "hover"):
            continue  # an open microphone is green; its grey look is the closed one below
        body = draw(ink)
        out(f"images/live/control/{name}_{state}.png", svg(f"control_{name}_{state}.svg", 20, 20, body), 20, 20)
# The closed microphone (its checked look), with and without the pointer.
for state in ("normal", "hover"):
    out(f"images/live/control/mic_closed_{state}.png",
        svg(f"control_mic_closed_{state}.svg", 20, 20, device_mic(DEVICE_INK[state]) + DEVICE_SLASH), 20, 20)

# --- control bar: the course buttons' marks (left of their text) -------------------
COURSE_MARK = {
    "download": '<path d="M12 6 L12 15 M8 11.5 L12 15.5 L16 11.5" fill="none" stroke="#ffffff" stroke-width="1.8" '
                'stroke-linecap="round" stroke-linejoin="round"/>'
                '<path d="M7 18.5 L17 18.5" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round"/>',
    "vipcourse": '<path d="M6 17.5 L5 9 L9.2 12 L12 7 L14.8 12 L19 9 L18 17.5 Z" fill="#f5c242"/>',
    "join": '<circle cx="12" cy="13" r="6.5" fill="none" stroke="#ffffff" stroke-width="1.6"/>'
            '<path d="M12 10 L12 16 M9 13 L15 13" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>',
}
for name, body in COURSE_MARK.items():
    out(f"images/live/control/course_{name}.png", svg(f"control_course_{name}.svg", 24, 26, body), 24, 26)
