#!/usr/bin/env python3
"""Draws the game's pictures as SVG files under assets/Sprites (run from anywhere).

The build rasterizes every SVG to a PNG of its drawn size (tools/assets, orvane-assets). One style
for all: flat shapes with soft gradients, rounded corners, the palette of the common widgets.
Re-run after changing a drawing:  python3 tools/assets/draw_sprites.py
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Sprites")

# Palette (the widgets' colours).
CARD_DARK_BLUE = "#0F0A5E"
CARD_BASE_BLUE = "#132E8D"
RAINBOW = ["#F45507", "#77D201", "#6835FD"]
SPELL_BLACK = "#262D30"
PLAYER_BLUE = "#1951BD"
OPPONENT_RED = "#BD2323"
LEVEL_YELLOW = "#D7B400"
GREEN = "#0FAA60"
PURPLE = "#772BD8"
BLUE = "#199FBD"
HEALTH_YELLOW = "#E4CF0E"
SAFE_GREEN = "#5CAA0F"
BUST_RED = "#D74651"


def write(rel, width, height, body, defs=""):
    path = os.path.join(ROOT, rel + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n'
    )
    if defs:
        text += f"<defs>{defs}</defs>\n"
    text += body + "\n</svg>\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def pct(v):
    # The rasterizer reads gradient coordinates as fractions of the shape only when written as
    # percentages.
    return f"{v * 100:g}%"


def linear(id_, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{pct(o)}" stop-color="{c}"/>' for o, c in stops)
    return (
        f'<linearGradient id="{id_}" x1="{pct(x1)}" y1="{pct(y1)}" x2="{pct(x2)}" y2="{pct(y2)}">'
        f"{s}</linearGradient>"
    )


def radial(id_, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(
        f'<stop offset="{pct(o)}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops
    )
    return f'<radialGradient id="{id_}" cx="{pct(cx)}" cy="{pct(cy)}" r="{pct(r)}">{s}</radialGradient>'


def star_points(cx, cy, outer, inner, points=5, rotation=-90):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def sparkle(cx, cy, r, fill="#FFFFFF", opacity=1):
    """A four-pointed sparkle."""
    k = r * 0.22
    d = (
        f"M{cx},{cy - r} Q{cx + k},{cy - k} {cx + r},{cy} Q{cx + k},{cy + k} {cx},{cy + r} "
        f"Q{cx - k},{cy + k} {cx - r},{cy} Q{cx - k},{cy - k} {cx},{cy - r} Z"
    )
    return f'<path d="{d}" fill="{fill}" opacity="{opacity}"/>'


# --------------------------------------------------------------------------------------------
# Number cards (240 x 336)

CW, CH = 240, 336


def cards():
    folder = "Match/Numbers/Cards/"
    write(
        folder + "front",
        CW,
        CH,
        f'<rect x="2" y="2" width="{CW-4}" height="{CH-4}" rx="24" fill="url(#paper)"/>'
        + "".join(
            f'<circle cx="{CW/2}" cy="{CH/2}" r="{r}" fill="none" stroke="#132E8D" '
            f'stroke-opacity="0.05" stroke-width="6"/>'
            for r in (40, 70, 100)
        ),
        linear("paper", [(0, "#FFFFFF"), (1, "#E9EEFB")]),
    )
    frame = (
        f'<rect x="7" y="7" width="{CW-14}" height="{CH-14}" rx="20" fill="none" '
        'stroke="{c}" stroke-width="12"/>'
        f'<rect x="20" y="20" width="{CW-40}" height="{CH-40}" rx="12" fill="none" '
        'stroke="{c}" stroke-opacity="0.45" stroke-width="3"/>'
    )
    write(folder + "stroke-base", CW, CH, frame.format(c=CARD_BASE_BLUE))
    write(
        folder + "stroke-rainbow",
        CW,
        CH,
        frame.format(c="url(#rainbow)"),
        linear("rainbow", [(0, RAINBOW[0]), (0.5, RAINBOW[1]), (1, RAINBOW[2])], 0, 0, 1, 1),
    )
    write(folder + "circle", 64, 64, '<circle cx="32" cy="32" r="30" fill="#FFFFFF"/>')
    lattice = "".join(
        f'<line x1="{x}" y1="0" x2="{x + CH}" y2="{CH}" stroke="#FFFFFF" stroke-opacity="0.08" stroke-width="3"/>'
        f'<line x1="{x + CH}" y1="0" x2="{x}" y2="{CH}" stroke="#FFFFFF" stroke-opacity="0.08" stroke-width="3"/>'
        for x in range(-CH, CW + 1, 28)
    )
    write(
        folder + "back",
        CW,
        CH,
        f'<rect x="2" y="2" width="{CW-4}" height="{CH-4}" rx="24" fill="url(#back)"/>'
        + lattice
        + f'<rect x="14" y="14" width="{CW-28}" height="{CH-28}" rx="16" fill="none" stroke="#FFFFFF" '
        'stroke-opacity="0.85" stroke-width="5"/>'
        f'<circle cx="{CW/2}" cy="{CH/2}" r="58" fill="{CARD_DARK_BLUE}" stroke="url(#ring)" stroke-width="9"/>'
        + sparkle(CW / 2, CH / 2, 40)
        + sparkle(CW / 2 + 30, CH / 2 - 30, 10, opacity=0.8),
        linear("back", [(0, CARD_BASE_BLUE), (1, CARD_DARK_BLUE)])
        + linear("ring", [(0, RAINBOW[0]), (0.5, RAINBOW[1]), (1, RAINBOW[2])], 0, 0, 1, 1),
    )
    write(
        folder + "glow",
        300,
        396,
        '<rect x="0" y="0" width="300" height="396" rx="60" fill="url(#glow)"/>',
        radial("glow", [(0, "#FFF6B0", 1), (0.6, "#FFE14D", 0.6), (1, "#FFD000", 0)], r=0.55),
    )


# --------------------------------------------------------------------------------------------
# Logo card, icons, button shapes

def common():
    w, h = 180, 252
    write(
        "Common/logo-card",
        w,
        h,
        f'<rect x="6" y="6" width="{w-12}" height="{h-12}" rx="20" fill="#FFFFFF" stroke="url(#rb)" stroke-width="10"/>'
        f'<circle cx="34" cy="34" r="16" fill="{RAINBOW[0]}"/>'
        f'<circle cx="{w-34}" cy="{h-34}" r="16" fill="{RAINBOW[2]}"/>'
        + sparkle(w / 2, h / 2, 62, "url(#rb)")
        + sparkle(w / 2 + 38, h / 2 - 52, 14, RAINBOW[1]),
        linear("rb", [(0, RAINBOW[0]), (0.5, RAINBOW[1]), (1, RAINBOW[2])], 0, 0, 1, 1),
    )
    s = 128
    speaker = 'M18,48 L42,48 L70,22 L70,106 L42,80 L18,80 Z'
    write(
        "Common/Icons/speaker-on",
        s,
        s,
        f'<path d="{speaker}" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="6" stroke-linejoin="round"/>'
        '<path d="M84,44 Q96,64 84,84" fill="none" stroke="#FFFFFF" stroke-width="9" stroke-linecap="round"/>'
        '<path d="M96,30 Q118,64 96,98" fill="none" stroke="#FFFFFF" stroke-width="9" stroke-linecap="round"/>',
    )
    write(
        "Common/Icons/speaker-off",
        s,
        s,
        f'<path d="{speaker}" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="6" stroke-linejoin="round"/>'
        '<path d="M84,46 L112,82 M112,46 L84,82" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round"/>',
    )
    write(
        "Common/Icons/mana",
        s,
        s,
        '<path d="M64,8 L106,56 L64,120 L22,56 Z" fill="url(#mana)" stroke="#FFFFFF" stroke-width="6" '
        'stroke-linejoin="round"/>'
        '<path d="M64,8 L78,56 L64,120 L50,56 Z" fill="#FFFFFF" fill-opacity="0.35"/>'
        '<path d="M22,56 L106,56" stroke="#FFFFFF" stroke-opacity="0.6" stroke-width="4"/>',
        linear("mana", [(0, "#7FE3FF"), (1, "#1E5BD8")]),
    )
    write(
        "Common/Icons/heart",
        s,
        s,
        '<path d="M64,112 C20,80 8,58 8,40 C8,22 22,10 38,10 C50,10 60,18 64,28 C68,18 78,10 90,10 '
        'C106,10 120,22 120,40 C120,58 108,80 64,112 Z" fill="url(#hp)" stroke="#FFFFFF" stroke-width="6"/>'
        '<ellipse cx="38" cy="36" rx="12" ry="8" fill="#FFFFFF" fill-opacity="0.5"/>',
        linear("hp", [(0, "#FF6B7A"), (1, OPPONENT_RED)]),
    )
    write(
        "Common/Icons/coin",
        s,
        s,
        '<circle cx="64" cy="64" r="56" fill="url(#gold)" stroke="#A67C00" stroke-width="6"/>'
        '<circle cx="64" cy="64" r="40" fill="none" stroke="#FFF3B0" stroke-width="5"/>'
        + sparkle(64, 64, 24, "#FFF3B0"),
        linear("gold", [(0, "#FFE066"), (1, "#E0A800")]),
    )
    gear = []
    for i in range(8):
        a = math.radians(i * 45)
        gear.append(
            f'<rect x="56" y="6" width="16" height="30" rx="4" fill="#FFFFFF" '
            f'transform="rotate({i * 45} 64 64)"/>'
        )
    write(
        "Common/Icons/settings",
        s,
        s,
        "".join(gear)
        + '<circle cx="64" cy="64" r="40" fill="#FFFFFF"/><circle cx="64" cy="64" r="16" fill="none" '
        'stroke="#000000" stroke-opacity="0.0"/>'
        f'<circle cx="64" cy="64" r="16" fill="{SPELL_BLACK}"/>',
    )
    write(
        "Common/Icons/crown",
        s,
        s,
        '<path d="M14,96 L22,36 L46,62 L64,22 L82,62 L106,36 L114,96 Z" fill="url(#gold)" '
        'stroke="#FFFFFF" stroke-width="6" stroke-linejoin="round"/>'
        '<rect x="14" y="96" width="100" height="16" rx="4" fill="#E0A800" stroke="#FFFFFF" stroke-width="5"/>'
        '<circle cx="64" cy="76" r="9" fill="#FF5A6E"/>',
        linear("gold", [(0, "#FFE066"), (1, "#E0A800")]),
    )
    write(
        "Common/Icons/edit",
        s,
        s,
        '<path d="M26,102 L34,72 L86,20 L108,42 L56,94 Z" fill="#FFFFFF"/>'
        '<path d="M26,102 L34,72 L56,94 Z" fill="#FFFFFF" fill-opacity="0.6"/>'
        '<path d="M20,114 L108,114" stroke="#FFFFFF" stroke-width="8" stroke-linecap="round"/>',
    )
    write(
        "Common/Icons/close",
        s,
        s,
        '<path d="M32,32 L96,96 M96,32 L32,96" stroke="#FFFFFF" stroke-width="16" stroke-linecap="round"/>',
    )
    write(
        "Common/Icons/community",
        s,
        s,
        '<path d="M20,20 L108,20 Q118,20 118,30 L118,80 Q118,90 108,90 L56,90 L32,112 L36,90 L20,90 '
        'Q10,90 10,80 L10,30 Q10,20 20,20 Z" fill="#FFFFFF"/>'
        f'<circle cx="42" cy="55" r="9" fill="{PURPLE}"/><circle cx="64" cy="55" r="9" fill="{PURPLE}"/>'
        f'<circle cx="86" cy="55" r="9" fill="{PURPLE}"/>',
    )
    write(
        "Common/Icons/trophy",
        s,
        s,
        '<path d="M34,14 L94,14 L94,46 Q94,78 64,82 Q34,78 34,46 Z" fill="url(#gold)" stroke="#FFFFFF" stroke-width="6"/>'
        '<path d="M34,26 Q12,26 14,44 Q18,62 38,62" fill="none" stroke="#FFFFFF" stroke-width="7"/>'
        '<path d="M94,26 Q116,26 114,44 Q110,62 90,62" fill="none" stroke="#FFFFFF" stroke-width="7"/>'
        '<rect x="56" y="80" width="16" height="18" fill="#E0A800"/>'
        '<rect x="34" y="98" width="60" height="18" rx="5" fill="#E0A800" stroke="#FFFFFF" stroke-width="5"/>',
        linear("gold", [(0, "#FFE066"), (1, "#E0A800")]),
    )
    # White shapes for sliced buttons and panels (tinted in code).
    write("Common/Buttons/rounded", 96, 96, '<rect x="0" y="0" width="96" height="96" rx="20" fill="#FFFFFF"/>')
    write("Common/Buttons/circle", 128, 128, '<circle cx="64" cy="64" r="62" fill="#FFFFFF"/>')
    write(
        "Common/speech-bubble",
        240,
        140,
        '<path d="M24,4 L216,4 Q236,4 236,24 L236,96 Q236,116 216,116 L70,116 L40,138 L46,116 L24,116 '
        'Q4,116 4,96 L4,24 Q4,4 24,4 Z" fill="#FFFFFF" stroke="#D8DCE8" stroke-width="3"/>',
    )


# --------------------------------------------------------------------------------------------
# Avatars (256 x 256): four characters on round badges.

def avatar_badge(color_a, color_b):
    return (
        f'<circle cx="128" cy="128" r="124" fill="url(#bg)"/>'
        f'<circle cx="128" cy="128" r="116" fill="none" stroke="#FFFFFF" stroke-opacity="0.6" stroke-width="6"/>',
        linear("bg", [(0, color_a), (1, color_b)]),
    )


def avatars():
    # 0: a young mage with a pointed hat.
    badge, defs = avatar_badge("#5B8CFF", PLAYER_BLUE)
    write(
        "Avatars/0",
        256,
        256,
        badge
        + '<ellipse cx="128" cy="150" rx="58" ry="56" fill="#FFE0C2"/>'
        '<path d="M58,122 L198,122 L168,110 L128,20 L88,110 Z" fill="#3B2A8F"/>'
        '<rect x="54" y="114" width="148" height="18" rx="9" fill="#2A1D6E"/>'
        + sparkle(128, 78, 14, "#FFE066")
        + '<circle cx="106" cy="152" r="8" fill="#2B2B3A"/><circle cx="150" cy="152" r="8" fill="#2B2B3A"/>'
        '<circle cx="103" cy="149" r="2.5" fill="#FFFFFF"/><circle cx="147" cy="149" r="2.5" fill="#FFFFFF"/>'
        '<path d="M112,178 Q128,190 144,178" fill="none" stroke="#B5584A" stroke-width="5" stroke-linecap="round"/>'
        '<circle cx="92" cy="172" r="9" fill="#FF9A9A" fill-opacity="0.55"/>'
        '<circle cx="164" cy="172" r="9" fill="#FF9A9A" fill-opacity="0.55"/>',
        defs,
    )
    # 1: a cat.
    badge, defs = avatar_badge("#5FD39A", GREEN)
    write(
        "Avatars/1",
        256,
        256,
        badge
        + '<path d="M70,110 L78,46 L118,86 Z" fill="#F2A444"/><path d="M186,110 L178,46 L138,86 Z" fill="#F2A444"/>'
        '<path d="M82,98 L86,64 L108,86 Z" fill="#FFD1A1"/><path d="M174,98 L170,64 L148,86 Z" fill="#FFD1A1"/>'
        '<ellipse cx="128" cy="146" rx="70" ry="62" fill="#F2A444"/>'
        '<ellipse cx="128" cy="170" rx="40" ry="28" fill="#FFE7CC"/>'
        '<ellipse cx="102" cy="138" rx="10" ry="13" fill="#2B2B3A"/><ellipse cx="154" cy="138" rx="10" ry="13" fill="#2B2B3A"/>'
        '<circle cx="99" cy="133" r="3" fill="#FFFFFF"/><circle cx="151" cy="133" r="3" fill="#FFFFFF"/>'
        '<path d="M120,160 L136,160 L128,170 Z" fill="#E86A7A"/>'
        '<path d="M128,170 Q118,182 110,176 M128,170 Q138,182 146,176" fill="none" stroke="#7A4A2A" '
        'stroke-width="4" stroke-linecap="round"/>'
        '<path d="M60,160 L92,164 M60,176 L92,172 M196,160 L164,164 M196,176 L164,172" stroke="#7A4A2A" '
        'stroke-width="3" stroke-linecap="round"/>',
        defs,
    )
    # 2: a friendly robot.
    badge, defs = avatar_badge("#B07BFF", PURPLE)
    write(
        "Avatars/2",
        256,
        256,
        badge
        + '<line x1="128" y1="48" x2="128" y2="78" stroke="#DDE3F0" stroke-width="6"/>'
        '<circle cx="128" cy="44" r="10" fill="#FF5A6E"/>'
        '<rect x="64" y="78" width="128" height="112" rx="28" fill="#DDE3F0"/>'
        '<rect x="80" y="98" width="96" height="56" rx="16" fill="#262D30"/>'
        '<circle cx="106" cy="126" r="11" fill="#5BE3FF"/><circle cx="150" cy="126" r="11" fill="#5BE3FF"/>'
        '<rect x="100" y="166" width="56" height="10" rx="5" fill="#9AA3B5"/>'
        '<rect x="50" y="112" width="14" height="40" rx="6" fill="#9AA3B5"/>'
        '<rect x="192" y="112" width="14" height="40" rx="6" fill="#9AA3B5"/>'
        '<rect x="96" y="190" width="64" height="24" rx="8" fill="#9AA3B5"/>',
        defs,
    )
    # 3: an owl.
    badge, defs = avatar_badge("#FFB25B", "#E0661B")
    write(
        "Avatars/3",
        256,
        256,
        badge
        + '<path d="M72,86 L92,56 L110,82 Z" fill="#7A4A2A"/><path d="M184,86 L164,56 L146,82 Z" fill="#7A4A2A"/>'
        '<ellipse cx="128" cy="146" rx="72" ry="76" fill="#9A6238"/>'
        '<ellipse cx="128" cy="176" rx="44" ry="40" fill="#E8C9A0"/>'
        '<circle cx="100" cy="124" r="26" fill="#FFFFFF"/><circle cx="156" cy="124" r="26" fill="#FFFFFF"/>'
        '<circle cx="100" cy="126" r="13" fill="#2B2B3A"/><circle cx="156" cy="126" r="13" fill="#2B2B3A"/>'
        '<circle cx="96" cy="121" r="4" fill="#FFFFFF"/><circle cx="152" cy="121" r="4" fill="#FFFFFF"/>'
        '<path d="M118,148 L138,148 L128,166 Z" fill="#FFB02E"/>'
        '<path d="M104,176 Q112,184 120,176 M136,176 Q144,184 152,176 M120,194 Q128,202 136,194" '
        'fill="none" stroke="#C49A6C" stroke-width="4" stroke-linecap="round"/>',
        defs,
    )


# --------------------------------------------------------------------------------------------
# Spells (256 x 256): a dark tile with a coloured glyph. Cards drawn small inside the glyphs.

def mini_card(x, y, w=58, h=80, fill="#FFFFFF", stroke=CARD_BASE_BLUE, rotate=0, opacity=1):
    t = f' transform="rotate({rotate} {x + w / 2} {y + h / 2})"' if rotate else ""
    return (
        f'<g{t} opacity="{opacity}"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10" fill="{fill}" '
        f'stroke="{stroke}" stroke-width="6"/>'
        f'<circle cx="{x + 14}" cy="{y + 14}" r="6" fill="{stroke}"/>'
        f'<circle cx="{x + w - 14}" cy="{y + h - 14}" r="6" fill="{stroke}"/></g>'
    )


def level_bars(which):
    """Three bars at the right edge; the lit one marks high (0), middle (1) or low (2)."""
    out = ""
    for i in range(3):
        lit = i == which
        out += (
            f'<rect x="206" y="{70 + i * 42}" width="22" height="30" rx="6" '
            f'fill="{LEVEL_YELLOW if lit else "#FFFFFF"}" fill-opacity="{1 if lit else 0.25}"/>'
        )
    return out


def arrow(x1, y1, x2, y2, color, width=14):
    ang = math.atan2(y2 - y1, x2 - x1)
    head = width * 1.9
    hx1 = x2 - head * math.cos(ang - 0.5)
    hy1 = y2 - head * math.sin(ang - 0.5)
    hx2 = x2 - head * math.cos(ang + 0.5)
    hy2 = y2 - head * math.sin(ang + 0.5)
    sx = x2 - head * 0.7 * math.cos(ang)
    sy = y2 - head * 0.7 * math.sin(ang)
    return (
        f'<path d="M{x1:.1f},{y1:.1f} L{sx:.1f},{sy:.1f}" stroke="{color}" stroke-width="{width}" '
        f'stroke-linecap="round"/>'
        f'<path d="M{x2:.1f},{y2:.1f} L{hx1:.1f},{hy1:.1f} L{hx2:.1f},{hy2:.1f} Z" fill="{color}" '
        f'stroke="{color}" stroke-width="4" stroke-linejoin="round"/>'
    )


def spell(name, accent, glyph, extra_defs=""):
    defs = (
        radial("halo", [(0, accent, 0.55), (1, accent, 0)], r=0.5)
        + linear("tile", [(0, "#3A4448"), (1, SPELL_BLACK)])
        + extra_defs
    )
    body = (
        '<rect x="4" y="4" width="248" height="248" rx="40" fill="url(#tile)"/>'
        f'<rect x="10" y="10" width="236" height="236" rx="34" fill="none" stroke="{accent}" '
        'stroke-opacity="0.7" stroke-width="5"/>'
        '<circle cx="128" cy="128" r="110" fill="url(#halo)"/>' + glyph
    )
    write("Match/Spells/" + name, 256, 256, body, defs)


def spells():
    for which, name in enumerate(["High", "Middle", "Low"]):
        spell(
            "Replicate" + name,
            "#3CCB7F",
            mini_card(58, 78, rotate=-10, opacity=0.6)
            + mini_card(98, 90)
            + '<circle cx="150" cy="166" r="24" fill="#3CCB7F" stroke="#FFFFFF" stroke-width="5"/>'
            '<path d="M150,152 L150,180 M136,166 L164,166" stroke="#FFFFFF" stroke-width="7" stroke-linecap="round"/>'
            + level_bars(which),
        )
        spell(
            "Eliminate" + name,
            BUST_RED,
            mini_card(76, 84)
            + f'<path d="M66,78 L150,178 M150,78 L66,178" stroke="{BUST_RED}" stroke-width="16" '
            'stroke-linecap="round"/>' + level_bars(which),
        )
    spell(
        "Replace",
        BLUE,
        mini_card(50, 92, rotate=-8)
        + mini_card(146, 92, rotate=8)
        + '<path d="M84,72 Q128,30 172,72" fill="none" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round"/>'
        '<path d="M164,56 L180,78 L156,82 Z" fill="#FFFFFF"/>'
        '<path d="M172,196 Q128,238 84,196" fill="none" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round"/>'
        '<path d="M92,212 L76,190 L100,186 Z" fill="#FFFFFF"/>',
    )
    spell(
        "DrawLow",
        "#5BC8FF",
        mini_card(70, 60, 80, 110) + arrow(190, 70, 190, 190, "#5BC8FF")
        + '<rect x="70" y="196" width="80" height="12" rx="6" fill="#5BC8FF"/>',
    )
    spell(
        "DrawHigh",
        "#FF9F43",
        mini_card(70, 86, 80, 110) + arrow(190, 190, 190, 70, "#FF9F43")
        + '<rect x="70" y="56" width="80" height="12" rx="6" fill="#FF9F43"/>',
    )
    spell(
        "PerfectDraw",
        LEVEL_YELLOW,
        mini_card(78, 58, 100, 140)
        + f'<polygon points="{star_points(128, 130, 46, 20)}" fill="#FFE066" stroke="{LEVEL_YELLOW}" stroke-width="5" '
        'stroke-linejoin="round"/>'
        + sparkle(190, 62, 18, "#FFE066")
        + sparkle(62, 196, 12, "#FFE066"),
    )
    spell(
        "Return",
        "#8FA8FF",
        mini_card(120, 100, 70, 96)
        + '<path d="M168,80 Q128,36 84,70 Q56,94 70,140" fill="none" stroke="#8FA8FF" stroke-width="14" '
        'stroke-linecap="round"/>'
        '<path d="M50,128 L72,160 L92,126 Z" fill="#8FA8FF" stroke="#8FA8FF" stroke-width="4" stroke-linejoin="round"/>',
    )
    spell(
        "Remove",
        "#C0C8D0",
        mini_card(60, 76, 80, 110, opacity=0.85)
        + '<circle cx="164" cy="160" r="40" fill="#C0C8D0" stroke="#FFFFFF" stroke-width="6"/>'
        '<path d="M144,160 L184,160" stroke="#262D30" stroke-width="12" stroke-linecap="round"/>',
    )
    spell(
        "Burn",
        "#FF6A2B",
        '<path d="M128,34 C150,76 196,96 188,156 C182,200 154,222 128,222 C100,222 70,200 68,160 '
        'C66,122 92,106 98,78 C112,100 112,116 122,126 C132,100 128,66 128,34 Z" fill="url(#fire)"/>'
        '<path d="M128,112 C142,136 164,150 156,182 C150,204 138,210 128,210 C116,210 102,202 100,182 '
        'C98,162 114,152 118,136 C124,150 128,156 132,158 C136,142 132,128 128,112 Z" fill="#FFE066"/>',
        linear("fire", [(0, "#FFB02E"), (1, "#E8381B")]),
    )
    spell(
        "Exchange",
        PURPLE,
        arrow(56, 98, 200, 98, "#C9A7FF") + arrow(200, 158, 56, 158, "#C9A7FF")
        + f'<circle cx="128" cy="128" r="16" fill="{PURPLE}" stroke="#FFFFFF" stroke-width="4"/>',
    )
    spell(
        "ChangeTheGoal",
        RAINBOW[1],
        '<circle cx="128" cy="128" r="84" fill="none" stroke="url(#rbs)" stroke-width="14"/>'
        '<circle cx="128" cy="128" r="54" fill="none" stroke="#FFFFFF" stroke-width="10"/>'
        '<circle cx="128" cy="128" r="22" fill="url(#rbs)"/>'
        + arrow(214, 44, 146, 112, "#FFFFFF", 10),
        linear("rbs", [(0, RAINBOW[0]), (0.5, RAINBOW[1]), (1, RAINBOW[2])], 0, 0, 1, 1),
    )
    spell(
        "BetUp",
        HEALTH_YELLOW,
        '<path d="M112,200 C66,168 50,140 50,114 C50,90 68,74 88,74 C100,74 108,80 112,90 C116,80 124,74 136,74 '
        'C156,74 174,90 174,114 C174,140 158,168 112,200 Z" fill="#FF5A6E" stroke="#FFFFFF" stroke-width="6"/>'
        + arrow(196, 200, 196, 60, HEALTH_YELLOW, 16),
    )
    spell(
        "ReCast",
        "#FF7AD9",
        '<path d="M186,110 A62,62 0 1 0 180,168" fill="none" stroke="#FF7AD9" stroke-width="14" stroke-linecap="round"/>'
        '<path d="M200,80 L192,128 L160,98 Z" fill="#FF7AD9" stroke="#FF7AD9" stroke-width="4" stroke-linejoin="round"/>'
        + sparkle(124, 132, 40, "#FFFFFF")
        + sparkle(150, 96, 12, "#FFD6F4"),
    )
    write(
        "Match/Spells/Frame/frame",
        256,
        256,
        '<rect x="4" y="4" width="248" height="248" rx="44" fill="#FFFFFF"/>'
        '<rect x="10" y="10" width="236" height="236" rx="38" fill="none" stroke="#D8DCE8" stroke-width="4"/>',
    )


# --------------------------------------------------------------------------------------------
# Backgrounds (1080 x 1920)

def backgrounds():
    w, h = 1080, 1920
    floating = "".join(
        f'<rect x="{x}" y="{y}" width="240" height="336" rx="26" fill="#FFFFFF" fill-opacity="{o}" '
        f'transform="rotate({r} {x + 120} {y + 168})"/>'
        for x, y, r, o in [(-60, 160, -18, 0.06), (820, 420, 14, 0.05), (120, 1300, 10, 0.05),
                           (760, 1500, -12, 0.06), (420, 760, 4, 0.03)]
    )
    sparkles = "".join(
        sparkle(x, y, r, "#FFFFFF", o)
        for x, y, r, o in [(180, 120, 26, 0.5), (940, 260, 18, 0.4), (880, 1180, 30, 0.35),
                           (120, 980, 16, 0.4), (560, 1780, 22, 0.35), (620, 330, 12, 0.5)]
    )
    write(
        "Backgrounds/opening",
        w,
        h,
        f'<rect width="{w}" height="{h}" fill="url(#sky)"/>'
        f'<circle cx="540" cy="820" r="620" fill="url(#halo)"/>' + floating + sparkles,
        linear("sky", [(0, "#2A1F8F"), (0.55, CARD_BASE_BLUE), (1, CARD_DARK_BLUE)])
        + radial("halo", [(0, "#6835FD", 0.45), (1, "#6835FD", 0)]),
    )
    write(
        "Backgrounds/home",
        w,
        h,
        f'<rect width="{w}" height="{h}" fill="url(#sky)"/>'
        + "".join(
            f'<circle cx="{x}" cy="{y}" r="{r}" fill="#FFFFFF" fill-opacity="{o}"/>'
            for x, y, r, o in [(120, 260, 220, 0.35), (980, 620, 300, 0.3), (300, 1500, 340, 0.25),
                               (900, 1780, 200, 0.3)]
        ),
        linear("sky", [(0, "#EAF1FF"), (1, "#C8D6F5")]),
    )
    write(
        "Backgrounds/match",
        w,
        h,
        f'<rect width="{w}" height="{h}" fill="url(#felt)"/>'
        f'<rect x="40" y="560" width="1000" height="800" rx="80" fill="#FFFFFF" fill-opacity="0.05" '
        'stroke="#FFFFFF" stroke-opacity="0.12" stroke-width="6"/>'
        f'<circle cx="540" cy="960" r="300" fill="url(#halo)"/>'
        + sparkles,
        linear("felt", [(0, "#1B2A6B"), (0.5, "#13205A"), (1, "#0B1240")])
        + radial("halo", [(0, "#77D201", 0.12), (1, "#77D201", 0)]),
    )


def feature_sprites():
    """Runs draw() of every sprites_<feature>.py beside this file (one module per screen feature,
    so that features add pictures without editing this file); each gets this module's helpers."""
    import importlib.util
    import sys

    here = os.path.dirname(os.path.abspath(__file__))
    for name in sorted(os.listdir(here)):
        if name.startswith("sprites_") and name.endswith(".py"):
            spec = importlib.util.spec_from_file_location(name[:-3], os.path.join(here, name))
            module = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(module)
            module.draw(sys.modules[__name__])


if __name__ == "__main__":
    cards()
    common()
    avatars()
    spells()
    backgrounds()
    feature_sprites()
    count = sum(len(files) for _, _, files in os.walk(ROOT))
    print(f"draw_sprites: {count} pictures under {os.path.normpath(ROOT)}")
