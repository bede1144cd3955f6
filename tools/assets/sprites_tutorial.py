"""Pictures of the tutorial's overlay: the arrow that points at what a stage asks the player to
tap. It is drawn pointing down; the overlay turns it for the other sides."""


def draw(base):
    # A thick yellow arrow with a dark outline and a soft highlight down its shaft.
    w, h = 96, 120
    arrow = "M30,6 L66,6 L66,58 L88,58 L48,114 L8,58 L30,58 Z"
    base.write(
        "Tutorial/arrow",
        w,
        h,
        f'<path d="{arrow}" fill="url(#fill)" stroke="{base.CARD_DARK_BLUE}" stroke-width="6" '
        'stroke-linejoin="round"/>'
        '<rect x="38" y="14" width="10" height="40" rx="5" fill="#FFFFFF" fill-opacity="0.55"/>',
        base.linear("fill", [(0, "#FFE45C"), (1, base.LEVEL_YELLOW)]),
    )
