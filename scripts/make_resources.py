#!/usr/bin/env python3
"""Writes the files that ship beside Tolvanex into resources/.

    scripts/make_resources.py

Everything is drawn or written here, from our own invented contacts and shapes, with the
standard library only, and the output is the same on every run: the sample vCards (their
exact bytes matter: code pages, quoted-printable, UTF-16LE, folding), the hand pointer
HAND-M.CUR, the drag pointer drag.ico, and the program icon as SVG and PNG. The outputs
are committed; run the script again after changing it and commit what changed.
"""

import base64
import math
import struct
import zlib
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent / "resources"

# --------------------------------------------------------------------------------------
# Drawing: shapes as signed distances (negative inside, in pixels), one sample per pixel
# centre, one pixel of soft edge. Colours are (r, g, b, a) with 0..255 components.


def box(cx, cy, half_w, half_h, radius=0.0):
    def distance(x, y):
        qx = abs(x - cx) - (half_w - radius)
        qy = abs(y - cy) - (half_h - radius)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return distance


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def _segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def stroke(points, width):
    """A polyline with round caps and joins, as SVG draws stroke-linecap/linejoin round."""
    segments = list(zip(points, points[1:]))

    def distance(x, y):
        return min(_segment_distance(x, y, *a, *b) for a, b in segments) - width / 2

    return distance


def polygon(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def distance(x, y):
        nearest = min(_segment_distance(x, y, *a, *b) for a, b in edges)
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -nearest if inside else nearest

    return distance


def grown(shape, amount):
    return lambda x, y: shape(x, y) - amount


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [[tuple(c / 255 for c in background)] * width for _ in range(height)]

    def fill(self, shape, colour):
        r, g, b, a = (c / 255 for c in colour)
        for y in range(self.height):
            row = self.pixels[y]
            for x in range(self.width):
                cover = max(0.0, min(1.0, 0.5 - shape(x + 0.5, y + 0.5))) * a
                if cover == 0.0:
                    continue
                dr, dg, db, da = row[x]
                out_a = cover + da * (1 - cover)
                row[x] = tuple(
                    (s * cover + d * da * (1 - cover)) / out_a
                    for s, d in ((r, dr), (g, dg), (b, db))
                ) + (out_a,)

    def outlined(self, shape, fill, outline, width):
        self.fill(grown(shape, width), outline)
        self.fill(shape, fill)

    def rgba_rows(self):
        """Rows top to bottom, each a list of (r, g, b, a) bytes, not premultiplied."""
        return [[tuple(round(c * 255) for c in pixel) for pixel in row] for row in self.pixels]


def png_bytes(rows, alpha=True):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel if alpha else pixel[:3])
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def icon_file(rows, kind, hotspot=(0, 0)):
    """One 32-bit image in the Windows icon (kind 1) or cursor (kind 2) format.

    The colour rows are stored bottom up as BGRA; the AND mask marks the fully transparent
    pixels, for readers that ignore alpha. For a cursor, the directory entry's planes and
    bit-count fields hold the hotspot instead.
    """
    height, width = len(rows), len(rows[0])
    colour = bytearray()
    mask = bytearray()
    mask_stride = (width + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour.extend((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    image = (
        struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(colour) + len(mask),
                    0, 0, 0, 0)
        + colour
        + mask
    )
    fields = hotspot if kind == 2 else (1, 32)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, *fields, len(image), 22)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


# --------------------------------------------------------------------------------------
# Pointers

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
BLUE = (43, 92, 158, 255)
ORANGE = (224, 122, 31, 255)
GREY = (128, 128, 128, 255)

INDEX_FINGER_X = 11.5


def hand_pointer():
    """A white pointing hand with a black outline; the hotspot is the index fingertip."""
    canvas = Canvas(32, 32)
    thumb = stroke([(5.5, 18.5), (10, 22.5)], 5)
    curled_fingers = [
        stroke([(24, 16.5), (24, 19)], 4.4),
        stroke([(19.8, 15.5), (19.8, 19)], 4.6),
        stroke([(15.6, 15), (15.6, 19)], 4.6),
    ]
    palm = box(17.5, 23, 8, 6.5, 4)
    index_finger = stroke([(INDEX_FINGER_X, 4.5), (INDEX_FINGER_X, 19)], 5)

    def pointing(x, y):
        # The index finger and the palm are one shape, so no outline runs between them.
        return min(palm(x, y), index_finger(x, y))

    for part in [thumb, *curled_fingers, pointing]:
        canvas.outlined(part, WHITE, BLACK, 1.3)
    rows = canvas.rgba_rows()
    tip_x = int(INDEX_FINGER_X)
    tip_y = next(y for y in range(32) if rows[y][tip_x][3] >= 128)
    return icon_file(rows, 2, (tip_x, tip_y))


def drag_pointer():
    """A page with a folded corner and lines of text, and an up-and-down arrow beside it."""
    canvas = Canvas(32, 32)
    page = polygon([(3, 2.5), (14.5, 2.5), (19.5, 7.5), (19.5, 29.5), (3, 29.5)])
    canvas.outlined(page, WHITE, BLACK, 1.0)
    canvas.fill(stroke([(14.5, 2.5), (14.5, 7.5), (19.5, 7.5)], 1.0), BLACK)
    for y in (11.5, 15, 18.5, 22, 25.5):
        canvas.fill(stroke([(6, y), (16.5, y)], 1.2), GREY)
    canvas.fill(stroke([(26, 6), (26, 26)], 2.2), BLUE)
    canvas.fill(polygon([(26, 1), (30.5, 7.5), (21.5, 7.5)]), BLUE)
    canvas.fill(polygon([(26, 31), (30.5, 24.5), (21.5, 24.5)]), BLUE)
    return icon_file(canvas.rgba_rows(), 1)


# --------------------------------------------------------------------------------------
# The program icon: a contact card with a person on the left and "</>" on the right. The
# SVG and the PNG are drawn from the same numbers.

CARD = dict(x=20, y=44, width=216, height=168, radius=22, line=10)
HEAD = dict(cx=84, cy=106, r=24)
BODY = dict(x=46, y=138, width=76, height=50, radius=24)
BRACKETS = [
    [(158, 98), (136, 128), (158, 158)],
    [(184, 92), (170, 164)],
    [(196, 98), (218, 128), (196, 158)],
]
BRACKET_LINE = 11


def hex_colour(colour):
    return "#%02X%02X%02X" % colour[:3]


def svg_element(name, **attributes):
    """An empty SVG element; "stroke_width" is written "stroke-width"."""
    written = " ".join('%s="%s"' % (key.replace("_", "-"), value)
                       for key, value in attributes.items())
    return "<%s %s/>" % (name, written)


def icon_svg():
    c, b = CARD, BODY
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        "  <title>Tolvanex</title>",
        "  " + svg_element("rect", x=c["x"], y=c["y"], width=c["width"], height=c["height"],
                           rx=c["radius"], fill=hex_colour(WHITE), stroke=hex_colour(BLUE),
                           stroke_width=c["line"]),
        "  " + svg_element("circle", cx=HEAD["cx"], cy=HEAD["cy"], r=HEAD["r"],
                           fill=hex_colour(BLUE)),
        "  " + svg_element("rect", x=b["x"], y=b["y"], width=b["width"], height=b["height"],
                           rx=b["radius"], fill=hex_colour(BLUE)),
        '  <g fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round"'
        ' stroke-linejoin="round">' % (hex_colour(ORANGE), BRACKET_LINE),
    ]
    for points in BRACKETS:
        lines.append("    " + svg_element("polyline",
                                          points=" ".join("%g,%g" % p for p in points)))
    lines += ["  </g>", "</svg>"]
    return "\n".join(lines) + "\n"


def icon_png():
    c, b = CARD, BODY
    canvas = Canvas(256, 256)
    half_w, half_h = c["width"] / 2, c["height"] / 2
    cx, cy = c["x"] + half_w, c["y"] + half_h
    half_line = c["line"] / 2
    canvas.fill(
        box(cx, cy, half_w + half_line, half_h + half_line, c["radius"] + half_line), BLUE
    )
    canvas.fill(box(cx, cy, half_w - half_line, half_h - half_line, c["radius"] - half_line),
                WHITE)
    canvas.fill(circle(HEAD["cx"], HEAD["cy"], HEAD["r"]), BLUE)
    canvas.fill(
        box(b["x"] + b["width"] / 2, b["y"] + b["height"] / 2, b["width"] / 2, b["height"] / 2,
            b["radius"]),
        BLUE,
    )
    for points in BRACKETS:
        canvas.fill(stroke(points, BRACKET_LINE), ORANGE)
    return png_bytes(canvas.rgba_rows())


def portrait_png(size, ground, skin, hair, clothes, long_hair=False, face=False):
    """A square portrait, drawn on a 24 by 24 grid scaled to size: head and shoulders on a
    plain ground, short hair on top of the head or long hair falling behind it, and with face
    a pair of eyes and a smile."""
    s = size / 24
    canvas = Canvas(size, size, ground)
    if long_hair:
        canvas.fill(box(12 * s, 12.5 * s, 6.6 * s, 6.5 * s, 3 * s), hair)
    canvas.fill(box(12 * s, 23 * s, 9 * s, 5 * s, 4.5 * s), clothes)
    canvas.fill(circle(12 * s, 10 * s, 5.2 * s), skin)
    canvas.fill(box(12 * s, 5.8 * s, 5.4 * s, 2.2 * s, 2.2 * s), hair)
    if face:
        for eye_x in (10, 14):
            canvas.fill(circle(eye_x * s, 10 * s, 0.6 * s), (40, 40, 40, 255))
        canvas.fill(stroke([(10.2 * s, 12.6 * s), (12 * s, 13.4 * s), (13.8 * s, 12.6 * s)],
                           0.5 * s), (150, 70, 60, 255))
    return png_bytes(canvas.rgba_rows(), alpha=False)


def avatar_png():
    """A 24 by 24 portrait for the photo sample: a head and shoulders on a teal ground."""
    return portrait_png(24, (46, 139, 135, 255), (233, 196, 160, 255), (80, 50, 30, 255),
                        (70, 70, 110, 255))


# The people of the team sample, each with a portrait of their own (80 by 80, the size the
# contact sheet shows): ground, skin, hair, clothes, long hair.
TEAM_PORTRAITS = {
    "Amara": ((224, 170, 90, 255), (141, 85, 54, 255), (30, 22, 18, 255), (40, 90, 150, 255),
              True),
    "Tomasz": ((120, 160, 200, 255), (238, 203, 173, 255), (170, 120, 60, 255),
               (90, 90, 90, 255), False),
    "Hina": ((200, 120, 140, 255), (241, 212, 180, 255), (20, 20, 30, 255),
             (235, 235, 235, 255), True),
    "Lucas": ((110, 170, 120, 255), (198, 134, 94, 255), (60, 40, 30, 255), (160, 50, 50, 255),
              False),
}


def team_photo(first_name):
    ground, skin, hair, clothes, long_hair = TEAM_PORTRAITS[first_name]
    png = portrait_png(80, ground, skin, hair, clothes, long_hair=long_hair, face=True)
    return fold("PHOTO;ENCODING=b;TYPE=PNG:" + base64.b64encode(png).decode("ascii"))


# --------------------------------------------------------------------------------------
# Sample vCards. Every person, organisation, address and number is invented; mail and web
# addresses use example domains, telephone numbers the 555 range kept for fiction.


def quoted_printable(text, charset):
    """The value as Outlook and phones write it: every byte outside printable ASCII, and "=",
    as =XX."""
    return "".join(
        chr(byte) if 32 <= byte < 127 and byte != ord("=") else "=%02X" % byte
        for byte in text.encode(charset)
    )


def soft_fold(line, limit=76):
    """Breaks a quoted-printable line with a soft "=" at the end of each part, so that none
    is longer than 76 characters, never inside an =XX."""
    parts = []
    while len(line) > limit:
        cut = limit - 1
        while line[cut - 2: cut].find("=") != -1:
            cut -= 1
        parts.append(line[:cut] + "=")
        line = line[cut:]
    parts.append(line)
    return parts


def fold(line, limit=75):
    """Folds a content line at 75 bytes (UTF-8), continuation lines starting with a space,
    never inside a character."""
    parts = []
    current = ""
    budget = limit
    for char in line:
        size = len(char.encode("utf-8"))
        if size > budget:
            parts.append(current)
            current = " "
            budget = limit - 1
        current += char
        budget -= size
    parts.append(current)
    return parts


def card_lines(*lines):
    result = []
    for line in lines:
        result.extend(line if isinstance(line, list) else [line])
    return result


def outlook_card():
    address = "12 Rue du Ch\u00e2teau\r\n2e \u00e9tage"
    note = (
        "Pr\u00e9f\u00e8re \u00eatre appel\u00e9e le matin.\r\n"
        "Allergique aux noix \u2013 voir la fiche \u00ab menu \u00bb. Budget cadeaux : 50 \u20ac."
    )
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N;CHARSET=Windows-1252:Lef\u00e8vre;Ren\u00e9e;;Mme;",
        "FN;CHARSET=Windows-1252:Ren\u00e9e Lef\u00e8vre",
        "ORG;CHARSET=Windows-1252:Brasserie \u00c6tna;R\u00e9ception",
        "TITLE;CHARSET=Windows-1252:Ma\u00eetre d'h\u00f4tel",
        "TEL;WORK;VOICE:(514) 555-0123",
        "TEL;HOME;VOICE:(514) 555-0187",
        "TEL;CELL;VOICE:(438) 555-0142",
        "TEL;WORK;FAX:(514) 555-0124",
        soft_fold("ADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:;;"
                  + quoted_printable(address, "cp1252")
                  + ";Montr=E9al;QC;H2X 1Y4;Canada"),
        soft_fold("LABEL;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:"
                  + quoted_printable(address + "\r\nMontr\u00e9al, QC H2X 1Y4\r\nCanada",
                                     "cp1252")),
        "EMAIL;PREF;INTERNET:renee.lefevre@example.com",
        "URL;WORK:http://www.example.com/brasserie",
        soft_fold("NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:"
                  + quoted_printable(note, "cp1252")),
        "REV:20210831T101500Z",
        "END:VCARD",
    )


def greek_phone_card():
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:3.0",
        "PRODID:-//Example Devices//Contacts 4.2//EN",
        "N:\u03a0\u03b1\u03c0\u03b1\u03b4\u03bf\u03c0\u03bf\u03cd\u03bb\u03bf\u03c5;"
        "\u0395\u03bb\u03ad\u03bd\u03b7;;;",
        "FN:\u0395\u03bb\u03ad\u03bd\u03b7 \u03a0\u03b1\u03c0\u03b1\u03b4\u03bf\u03c0\u03bf"
        "\u03cd\u03bb\u03bf\u03c5",
        "ORG:\u039a\u03ad\u03bd\u03c4\u03c1\u03bf \u0388\u03c1\u03b5\u03c5\u03bd\u03b1\u03c2 "
        "\u0391\u03b9\u03b3\u03b1\u03af\u03bf\u03c5;",
        "TITLE:\u0395\u03c1\u03b5\u03c5\u03bd\u03ae\u03c4\u03c1\u03b9\u03b1",
        "item1.EMAIL;type=INTERNET;type=pref:eleni.papadopoulou@example.org",
        "item1.X-ABLabel:Research",
        "TEL;type=CELL;type=VOICE;type=pref:+30 697 555 0134",
        "TEL;type=WORK;type=VOICE:+30 210 555 0178",
        "item2.ADR;type=HOME;type=pref:;;\u039f\u03b4\u03cc\u03c2 \u0395\u03c1\u03bc\u03bf\u03cd "
        "15;\u0391\u03b8\u03ae\u03bd\u03b1;;105 63;\u0395\u03bb\u03bb\u03ac\u03b4\u03b1",
        "item2.X-ABADR:gr",
        "item3.URL;type=pref:https://research.example.org/~eleni",
        "item3.X-ABLabel:Home page",
        fold("NOTE:\u03a3\u03c5\u03bd\u03b1\u03bd\u03c4\u03b7\u03b8\u03ae\u03ba\u03b1\u03bc\u03b5 "
             "\u03c3\u03c4\u03bf \u03c3\u03c5\u03bd\u03ad\u03b4\u03c1\u03b9\u03bf \u03c4\u03bf"
             "\u03c5 2021 \u03c3\u03c4\u03b7 \u0398\u03b5\u03c3\u03c3\u03b1\u03bb\u03bf\u03bd"
             "\u03af\u03ba\u03b7. \u03a0\u03c1\u03bf\u03c4\u03b9\u03bc\u03ac email \u03b1\u03bd"
             "\u03c4\u03af \u03b3\u03b9\u03b1 \u03c4\u03b7\u03bb\u03ad\u03c6\u03c9\u03bd\u03bf."),
        "BDAY:1984-03-17",
        "END:VCARD",
    )


def address_book_cards():
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:\u0412\u043e\u043b\u043a\u043e\u0432;\u0414\u043c\u0438\u0442\u0440\u0438\u0439;"
        "\u0421\u0435\u0440\u0433\u0435\u0435\u0432\u0438\u0447;;",
        "FN:\u0414\u043c\u0438\u0442\u0440\u0438\u0439 \u0412\u043e\u043b\u043a\u043e\u0432",
        "NICKNAME:\u0414\u0438\u043c\u0430",
        "ORG:\u0421\u0435\u0432\u0435\u0440\u043d\u0430\u044f \u0432\u0435\u0440\u0444\u044c",
        "TITLE:\u0418\u043d\u0436\u0435\u043d\u0435\u0440-\u043a\u043e\u043d\u0441\u0442"
        "\u0440\u0443\u043a\u0442\u043e\u0440",
        "EMAIL;TYPE=INTERNET,WORK:d.volkov@example.net",
        "TEL;TYPE=WORK,VOICE:+7 812 555-01-16",
        fold("ADR;TYPE=WORK:;;\u041d\u0430\u0431\u0435\u0440\u0435\u0436\u043d\u0430\u044f "
             "\u0440\u0435\u043a\u0438 \u041c\u043e\u0439\u043a\u0438\\, 40;\u0421\u0430\u043d"
             "\u043a\u0442-\u041f\u0435\u0442\u0435\u0440\u0431\u0443\u0440\u0433;;190000;"
             "\u0420\u043e\u0441\u0441\u0438\u044f"),
        "CATEGORIES:Suppliers",
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:\u5c71\u7530;\u82b1\u5b50;;;",
        "FN:\u5c71\u7530 \u82b1\u5b50",
        "SORT-STRING:\u3084\u307e\u3060 \u306f\u306a\u3053",
        "X-PHONETIC-LAST-NAME:\u3084\u307e\u3060",
        "X-PHONETIC-FIRST-NAME:\u306f\u306a\u3053",
        "ORG:\u685c\u30c7\u30b6\u30a4\u30f3\u682a\u5f0f\u4f1a\u793e",
        "EMAIL;TYPE=INTERNET,HOME:hanako.yamada@example.com",
        "TEL;TYPE=CELL:+81 90 5550 0199",
        "ADR;TYPE=HOME:;;\u897f\u65b0\u5bbf 2-8-1;\u65b0\u5bbf\u533a;\u6771\u4eac\u90fd;"
        "163-0000;\u65e5\u672c",
        "CATEGORIES:Friends",
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:\u9648;\u6653\u96ef;;;",
        "FN:\u9648\u6653\u96ef",
        "ORG:\u9752\u77f3\u8336\u9986",
        "EMAIL;TYPE=INTERNET:chen.xiaowen@example.org",
        "TEL;TYPE=WORK:+86 21 5550 0107",
        "URL:https://teahouse.example.org",
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Adeyemi;Oluwaseun;;Dr.;",
        "FN:Dr. Oluwaseun Adeyemi",
        "ORG:Lagoon Clinic",
        "TITLE:Paediatrician",
        "EMAIL;TYPE=INTERNET,WORK:o.adeyemi@example.com",
        "EMAIL;TYPE=INTERNET,HOME:seun.adeyemi@example.net",
        "TEL;TYPE=WORK,VOICE:+234 1 555 0161",
        "TEL;TYPE=HOME,VOICE:+234 1 555 0162",
        "ADR;TYPE=WORK:;Suite 4;17 Marina Road;Lagos;;101001;Nigeria",
        "BDAY:1979-11-02",
        "END:VCARD",
    )


def windows_contacts_card():
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N:\u017b\u00f3\u0142kiewski;\u0141ukasz",
        "FN:\u0141ukasz \u017b\u00f3\u0142kiewski",
        "ORG:Pracownia Wiolonczel",
        "TITLE:Lutnik",
        "TEL;WORK;VOICE:+48 12 555 01 38",
        "TEL;CELL:+48 601 555 019",
        "ADR;HOME:;;ul. Floria\u0144ska 7;Krak\u00f3w;;31-019;Polska",
        "EMAIL;PREF;INTERNET:lukasz.zolkiewski@example.org",
        "NOTE:Urodziny 14 lutego \U0001F382 \u2013 zadzwoni\u0107 rano.",
        "END:VCARD",
    )


def photo_card():
    photo = base64.b64encode(avatar_png()).decode("ascii")
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Lindqvist;Maja;;;",
        "FN:Maja Lindqvist",
        "ORG:Nordlys Architects",
        "TITLE:Project Lead",
        "EMAIL;TYPE=INTERNET,WORK:maja.lindqvist@example.com",
        "TEL;TYPE=WORK,VOICE:+46 8 555 010 55",
        fold("PHOTO;ENCODING=b;TYPE=PNG:" + photo),
        "END:VCARD",
    )


def team_cards():
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Okonkwo;Amara;;Dr.;",
        "FN:Dr. Amara Okonkwo",
        "ORG:Brightwater Clinic;Cardiology",
        "TITLE:Consultant Cardiologist",
        "TEL;TYPE=WORK,VOICE:+44 20 5550 1201",
        "TEL;TYPE=CELL:+44 7700 555 120",
        "EMAIL;TYPE=INTERNET,WORK:amara.okonkwo@example.org",
        "ADR;TYPE=WORK:;;14 Harbour Row;Bristol;;BS1 5AA;United Kingdom",
        team_photo("Amara"),
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:W\u00f3jcik;Tomasz;;;",
        "FN:Tomasz W\u00f3jcik",
        "ORG:Brightwater Clinic",
        "TITLE:Head of IT",
        "TEL;TYPE=WORK,VOICE:+44 20 5550 1288",
        "TEL;TYPE=WORK,FAX:+44 20 5550 1299",
        "EMAIL;TYPE=INTERNET,WORK:tomasz.wojcik@example.org",
        "EMAIL;TYPE=INTERNET,HOME:t.wojcik@example.net",
        team_photo("Tomasz"),
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Tanaka;Hina;;;",
        "FN:Hina Tanaka",
        "ORG:Brightwater Clinic;Research",
        "TITLE:Data Scientist",
        "TEL;TYPE=CELL:+44 7700 555 134",
        "EMAIL;TYPE=INTERNET,WORK:hina.tanaka@example.org",
        "ADR;TYPE=HOME:;;3 Quay Street;Bath;;BA1 1AB;United Kingdom",
        team_photo("Hina"),
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:3.0",
        "N:Ferreira;Lucas;;;",
        "FN:Lucas Ferreira",
        "ORG:Ferreira & Filhos Catering",
        "TITLE:Owner",
        "TEL;TYPE=WORK,VOICE:+351 21 555 0147",
        "TEL;TYPE=HOME:+351 21 555 0148",
        "EMAIL;TYPE=INTERNET:lucas@example.com",
        "ADR;TYPE=WORK:;;Rua das Flores 27;Lisboa;;1200-195;Portugal",
        team_photo("Lucas"),
        "END:VCARD",
    )


def minimal_card():
    return card_lines(
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N:Okafor;Chidi",
        "TEL;CELL:5550199",
        "END:VCARD",
    )


def android_cards():
    def qp_line(prefix, value):
        return soft_fold(prefix + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
                         + quoted_printable(value, "utf-8"))

    return card_lines(
        "BEGIN:VCARD",
        "VERSION:2.1",
        qp_line("N", "\u00d6zt\u00fcrk;Ay\u015fe;;;"),
        qp_line("FN", "Ay\u015fe \u00d6zt\u00fcrk"),
        "TEL;CELL:+90 532 555 0131",
        "TEL;HOME:+90 212 555 0114",
        "EMAIL;HOME:ayse.ozturk@example.com",
        qp_line("ADR;HOME", ";;\u0130stiklal Caddesi 101;\u0130stanbul;;34430;T\u00fcrkiye"),
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:2.1",
        qp_line("N", "Nguy\u1ec5n;Th\u1ecb Lan;;;"),
        qp_line("FN", "Nguy\u1ec5n Th\u1ecb Lan"),
        "TEL;CELL:+84 90 555 0172",
        "EMAIL;WORK:lan.nguyen@example.org",
        qp_line("NOTE", "G\u1eb7p t\u1ea1i h\u1ed9i ch\u1ee3 s\u00e1ch H\u00e0 N\u1ed9i, "
                        "th\u00edch tr\u00e0 sen v\u00e0 truy\u1ec7n tranh."),
        "END:VCARD",
        "BEGIN:VCARD",
        "VERSION:2.1",
        "N:Mensah;Kwame;;;",
        "FN:Kwame Mensah",
        "TEL;WORK:+233 30 555 0190",
        "END:VCARD",
    )


def joined(lines, ending):
    return ending.join(lines) + ending


SAMPLES = {
    "outlook-2.1-windows-1252.vcf": lambda: joined(outlook_card(), "\r\n").encode("cp1252"),
    "phone-3.0-utf8-greek.vcf": lambda: joined(greek_phone_card(), "\r\n").encode("utf-8"),
    "address-book-3.0-several-cards.vcf":
        lambda: joined(address_book_cards(), "\n").encode("utf-8"),
    "windows-contacts-utf16le.vcf":
        lambda: b"\xff\xfe" + joined(windows_contacts_card(), "\r\n").encode("utf-16-le"),
    "card-with-photo.vcf": lambda: joined(photo_card(), "\r\n").encode("ascii"),
    "minimal-2.1.vcf": lambda: joined(minimal_card(), "\n").encode("ascii"),
    "team-3.0-photos.vcf": lambda: joined(team_cards(), "\r\n").encode("utf-8"),
    "android-2.1-quoted-printable-utf8.vcf":
        lambda: joined(android_cards(), "\r\n").encode("ascii"),
}


def main():
    samples = RESOURCES / "Samples"
    samples.mkdir(parents=True, exist_ok=True)
    for stale in samples.iterdir():
        if stale.name not in SAMPLES:
            stale.unlink()
    for name, make in SAMPLES.items():
        (samples / name).write_bytes(make())
    (RESOURCES / "HAND-M.CUR").write_bytes(hand_pointer())
    (RESOURCES / "drag.ico").write_bytes(drag_pointer())
    (RESOURCES / "tolvanex.svg").write_text(icon_svg(), encoding="utf-8")
    (RESOURCES / "tolvanex.png").write_bytes(icon_png())


if __name__ == "__main__":
    main()
