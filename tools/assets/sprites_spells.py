"""Pictures of the spell inventory and the spell cut-in (run through draw_sprites.py).

- Match/Spells/UI/mana: the mana gem shown inline in the inventory's labels (sprite 0).
- Match/Spells/UI/lock: the padlock on the header of a group that is not unlocked yet.
- Match/Spells/UI/banner: the cut-in banner, white with lighter and darker slanted streaks, so
  that tinting it in the caster's colour keeps the streaks.
"""


def mana(base):
    defs = (
        base.linear("gem", [(0, "#8FE3FF"), (0.5, base.BLUE), (1, base.PURPLE)], x1=0, y1=0, x2=1, y2=1)
        + base.linear("facet", [(0, "#FFFFFF"), (1, "#C9F1FF")])
    )
    body = (
        '<path d="M32,3 L58,24 L32,61 L6,24 Z" fill="url(#gem)" stroke="#FFFFFF" stroke-width="3" '
        'stroke-linejoin="round"/>'
        '<path d="M32,7 L45,24 L32,24 L19,24 Z" fill="url(#facet)" opacity="0.75"/>'
        '<path d="M19,24 L32,56 L45,24" fill="none" stroke="#FFFFFF" stroke-opacity="0.6" stroke-width="2"/>'
    )
    base.write("Match/Spells/UI/mana", 64, 64, body, defs)


def lock(base):
    body = (
        '<path d="M20,30 L20,22 A12,12 0 0 1 44,22 L44,30" fill="none" stroke="#FFFFFF" '
        'stroke-width="7" stroke-linecap="round"/>'
        '<rect x="12" y="28" width="40" height="30" rx="7" fill="#FFFFFF"/>'
        f'<circle cx="32" cy="41" r="5" fill="{base.SPELL_BLACK}"/>'
        f'<rect x="30" y="42" width="4" height="9" rx="2" fill="{base.SPELL_BLACK}"/>'
    )
    base.write("Match/Spells/UI/lock", 64, 64, body)


def banner(base):
    defs = base.linear("shade", [(0, "#FFFFFF"), (0.5, "#E6E6E6"), (1, "#B8B8B8")])
    streaks = ""
    for i, x in enumerate(range(-200, 1200, 90)):
        width = 28 if i % 3 else 54
        colour = "#FFFFFF" if i % 2 else "#9A9A9A"
        opacity = 0.55 if i % 2 else 0.35
        streaks += (
            f'<path d="M{x},0 L{x + width},0 L{x + width - 160},400 L{x - 160},400 Z" '
            f'fill="{colour}" fill-opacity="{opacity}"/>'
        )
    body = (
        '<rect x="0" y="0" width="1080" height="400" fill="url(#shade)"/>'
        + streaks
        + '<rect x="0" y="0" width="1080" height="10" fill="#FFFFFF"/>'
        '<rect x="0" y="390" width="1080" height="10" fill="#FFFFFF"/>'
    )
    base.write("Match/Spells/UI/banner", 1080, 400, body, defs)


def draw(base):
    mana(base)
    lock(base)
    banner(base)
