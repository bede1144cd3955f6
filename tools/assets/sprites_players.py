"""Pictures of the match screen's players area: the turn banner, the time-limit flash, the level
pips, the health bar's divider mark, the mana-gain badge and the clock icon. White shapes are
tinted in code (the banner blue or red, the pips in their level's colour)."""


def draw(base):
    # The turn banner: a white band whose ends fade out, with a brighter stripe through it.
    w, h = 1080, 220
    base.write(
        "Match/Players/turn-banner",
        w,
        h,
        f'<rect x="0" y="10" width="{w}" height="{h - 20}" fill="url(#band)"/>'
        f'<rect x="0" y="24" width="{w}" height="6" fill="url(#edge)"/>'
        f'<rect x="0" y="{h - 30}" width="{w}" height="6" fill="url(#edge)"/>',
        base.linear("band", [(0, "#FFFFFF00"), (0.18, "#FFFFFF"), (0.82, "#FFFFFF"), (1, "#FFFFFF00")], 0, 0, 1, 0)
        .replace('stop-color="#FFFFFF00"', 'stop-color="#FFFFFF" stop-opacity="0"')
        + base.linear("edge", [(0, "#FFFFFF00"), (0.5, "#FFFFFF"), (1, "#FFFFFF00")], 0, 0, 1, 0)
        .replace('stop-color="#FFFFFF00"', 'stop-color="#FFFFFF" stop-opacity="0"'),
    )
    # The flash behind the large number of the last seconds: a soft round glow (stretched wide).
    base.write(
        "Match/Players/shine",
        128,
        128,
        '<circle cx="64" cy="64" r="64" fill="url(#glow)"/>',
        base.radial("glow", [(0, "#FFFFFF", 1), (0.35, "#FFF6C0", 0.8), (1, "#FFE066", 0)]),
    )
    # A level pip: a faceted gem, white, tinted with the level's colour.
    base.write(
        "Match/Players/level-pip",
        64,
        64,
        '<path d="M32,4 L58,24 L32,60 L6,24 Z" fill="#FFFFFF"/>'
        '<path d="M32,4 L42,24 L32,60 L22,24 Z" fill="#000000" fill-opacity="0.12"/>'
        '<path d="M6,24 L58,24" stroke="#000000" stroke-opacity="0.18" stroke-width="3"/>'
        '<path d="M20,14 L30,10" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round"/>',
    )
    # The health bar's divider mark.
    base.write(
        "Match/Players/health-mark",
        12,
        64,
        '<rect x="2" y="0" width="8" height="64" rx="4" fill="#FFFFFF"/>',
    )
    # The mana-gain badge: a rounded plate with a soft top light.
    base.write(
        "Match/Players/badge",
        300,
        120,
        '<rect x="4" y="4" width="292" height="112" rx="28" fill="url(#plate)" stroke="#FFFFFF" stroke-width="6"/>'
        '<rect x="22" y="12" width="256" height="30" rx="15" fill="#FFFFFF" fill-opacity="0.25"/>',
        base.linear("plate", [(0, "#2C6BE0"), (1, base.PLAYER_BLUE)]),
    )
    # A clock for the time limit (white, tinted).
    base.write(
        "Match/Players/clock",
        96,
        96,
        '<circle cx="48" cy="52" r="38" fill="none" stroke="#FFFFFF" stroke-width="9"/>'
        '<rect x="40" y="2" width="16" height="10" rx="3" fill="#FFFFFF"/>'
        '<path d="M48,52 L48,30 M48,52 L62,60" stroke="#FFFFFF" stroke-width="8" stroke-linecap="round"/>',
    )
