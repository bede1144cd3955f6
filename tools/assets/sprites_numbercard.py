"""Pictures of the match screen's card area: the table under the deck and the hands, and the
show-deck button (three fanned card backs under an eye)."""


def draw(base):
    # The table: a translucent rounded plate with a soft light in the middle and a thin rim.
    w, h = 1048, 1100
    base.write(
        "Match/Numbers/table",
        w,
        h,
        f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="48" fill="url(#felt)" fill-opacity="0.45"/>'
        f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="48" fill="url(#light)"/>'
        f'<rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="48" fill="none" stroke="#FFFFFF" '
        f'stroke-opacity="0.35" stroke-width="4"/>'
        f'<rect x="150" y="{h / 2 - 3}" width="{w - 300}" height="6" rx="3" fill="#FFFFFF" fill-opacity="0.10"/>',
        base.linear("felt", [(0, "#2A3C8F"), (0.5, "#3A55B8"), (1, "#2A3C8F")])
        + base.radial("light", [(0, "#FFFFFF", 0.18), (1, "#FFFFFF", 0)], r=0.6),
    )
    # The show-deck button: a white rounded plate, three fanned card backs and an eye.
    w, h = 150, 110
    cards = ""
    for angle, dx in ((-14, -22), (0, 0), (14, 22)):
        cards += (
            f'<rect x="{61 + dx}" y="16" width="28" height="40" rx="5" fill="{base.CARD_BASE_BLUE}" '
            f'stroke="#FFFFFF" stroke-width="2" transform="rotate({angle} {75 + dx} 56)"/>'
        )
    base.write(
        "Match/Numbers/show-deck",
        w,
        h,
        f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="26" fill="#FFFFFF"/>'
        f'<rect x="3" y="{h - 20}" width="{w - 6}" height="17" rx="8" fill="{base.CARD_BASE_BLUE}" fill-opacity="0.12"/>'
        + cards
        + '<path d="M45,78 Q75,56 105,78 Q75,100 45,78 Z" fill="#FFFFFF" stroke="#0F0A5E" stroke-width="4"/>'
        '<circle cx="75" cy="78" r="9" fill="url(#iris)"/>',
        base.radial("iris", [(0, "#77D201", 1), (0.6, "#199FBD", 1), (1, "#0F0A5E", 1)]),
    )
