#!/usr/bin/env python3
"""Writes a reproducible corpus of vCard files for the conversion benchmarks.

The files look like what people export from their phones, mail programs and address books.

The same seed, file count and scale always give the same bytes: every file draws from a
random generator of its own, seeded from the corpus seed and the file's number, so a
K-times corpus holds the normal corpus's files as its first part.

The mix, by file:
  * vCard 2.1 in Windows-1252 (mail-program exports): accented Latin names as raw bytes,
    multi-line notes and addresses in QUOTED-PRINTABLE with "=0D=0A=" soft breaks,
    CR LF line ends;
  * vCard 3.0 in UTF-8 (phone and address-book exports): Latin, Greek, Cyrillic and CJK
    names, "item1.EMAIL" / "item1.X-ABLabel" groups, long values folded onto
    continuation lines that start with a space; mostly CR LF, some LF only;
  * vCard 3.0 in UTF-16LE with a byte-order mark and CR LF line ends.
Most files hold one or two cards, as one contact shared or exported on its own; one in
twelve holds 5 to 50 cards, as a person's or a team's whole address book. A fifth of the
cards carry a base64 PHOTO of 5 to 40 KB (most of them small) folded at 76 columns, as
phones export.

Usage: generate_corpus.py [--out DIR] [--files N] [--scale K] [--seed S]
"""

import argparse
import base64
import pathlib
import random
import sys

DEFAULT_SEED = 20210831
DEFAULT_FILES = 10_000

# Chance that a card carries a photo.
PHOTO_CHANCE = 0.2
# Share of files that are whole address books of 5 to 50 cards.
ADDRESS_BOOK_SHARE = 0.08

FOLDERS = [
    "outlook/2019",
    "outlook/2021/Sales team",
    "outlook/archive",
    "phone/android",
    "phone/android/backup 2020",
    "phone/iphone",
    "phone/iphone/shared",
    "address book",
    "address book/family",
    "windows contacts",
    "windows contacts/old export",
    "crm/customers/north",
    "crm/customers/south",
    "crm/suppliers",
]

LATIN_FIRST = [
    "Jürgen", "Renée", "José", "Françoise", "Björn", "Søren", "Åsa", "Zoë", "Ignacio",
    "Chloé", "Agnès", "Raúl", "Inés", "Gaël", "Øystein", "Ærling", "Šárka",
    "Anna", "Thomas", "Maria", "Peter", "Sabine", "Michael", "Laura", "Jean-Luc", "Hélène",
    "Jörg", "Cédric", "Núria", "João", "Gonçalo", "Ólafur", "Þóra", "Stéphane", "Ulrike",
]
LATIN_LAST = [
    "Müller", "Schäfer", "Núñez", "Gonçalves", "Øvergård", "Lefèvre", "Sánchez", "Größmann",
    "Dupré", "Jiménez", "Åkesson", "Bäcklund", "Hœrner", "Peña", "Brontë", "Ibáñez",
    "Smith", "Becker", "Wagner", "Fischer", "Martin", "Dubois", "García", "Rossi", "Ferrari",
    "Johansson", "Nieminen", "Kovács", "Ólafsson", "Þórsdóttir", "Weiß", "Straßer",
]
GREEK_NAMES = [
    ("Παπαδόπουλος", "Γιώργος"), ("Κωνσταντίνου", "Ελένη"), ("Νικολάου", "Δημήτρης"),
    ("Γεωργίου", "Μαρία"), ("Οικονόμου", "Αικατερίνη"),
]
CYRILLIC_NAMES = [
    ("Смирнов", "Дмитрий"), ("Иванова", "Ольга"), ("Кузнецов", "Алексей"),
    ("Попова", "Наталья"), ("Шевченко", "Тарас"), ("Петров", "Сергей"),
]
CJK_NAMES = [
    ("王", "伟"), ("李", "娜"), ("張", "偉"), ("佐藤", "健"), ("鈴木", "美咲"), ("김", "민준"),
    ("이", "서연"), ("陳", "淑芬"),
]

LATIN_ORGS = [
    "Müller & Söhne GmbH", "Société Générale", "Café Olé S.L.", "Acme Inc.", "Nordström AB",
    "Bäckerei Weiß", "Høiland AS", "Construções Gonçalves Lda.", "Initech", "Globex Corp.",
]
WORLD_ORGS = [
    "Ελληνικά Πετρέλαια", "ООО «Ромашка»", "株式会社サンプル", "北京科技有限公司", "삼성전자",
    "Acme Inc.;Research", "Globex Corp.;Sales;EMEA",
]
LATIN_TITLES = [
    "Geschäftsführer", "Directrice générale", "Jefe de ventas", "Engineer", "Buyer",
    "Projektleiter", "Responsable qualité", "Sales: EMEA", "Head of R&D",
]
WORLD_TITLES = ["Διευθυντής", "Главный инженер", "部長", "经理", "팀장", "Consultant"]
LATIN_ADDRESSES = [
    ("Bahnhofstraße 12", "München", "Bayern", "80335", "Deutschland"),
    ("12 rue de la Paix", "Paris", "", "75002", "France"),
    ("Calle Mayor 5, 3º", "Madrid", "", "28013", "España"),
    ("Søndergade 4", "Århus", "", "8000", "Danmark"),
    ("Götgatan 22", "Göteborg", "", "411 05", "Sverige"),
    ("Avenida Paulista 1000", "São Paulo", "SP", "01310-100", "Brasil"),
    ("1 Main St", "Springfield", "IL", "62701", "USA"),
    ("ul. Grodzka 1", "Kraków", "", "31-042", "Polska"),
]
WORLD_ADDRESSES = [
    ("Λεωφόρος Κηφισίας 10", "Αθήνα", "", "115 26", "Ελλάδα"),
    ("ул. Тверская, д. 7", "Москва", "", "125009", "Россия"),
    ("千代田1-1", "千代田区", "東京都", "100-0001", "日本"),
    ("长安街1号", "北京市", "", "100000", "中国"),
    ("세종대로 110", "서울", "", "04524", "대한민국"),
    ("221B Baker Street", "London", "", "NW1 6XE", "United Kingdom"),
]
NOTE_LINES = [
    "Met at the trade fair in Hannover: call back about the offer.",
    "Prefers e-mail; do not call before 10:00.",
    "Rückruf erwünscht — Angebot läuft bis Ende März.",
    "Birthday card sent; wife: Hélène, kids: Léa & Noé.",
    "Customer since 2009 <gold tier>. Contract #4711 renews yearly.",
    "Vérifier l'adresse de facturation avant l'envoi.",
    "Parking behind the building, entrance via courtyard.",
]
WORLD_NOTE_LINES = [
    "Встреча на выставке: перезвонить по поводу предложения.",
    "会議は毎週月曜日の午前10時から。",
    "Συναντηθήκαμε στο συνέδριο στη Θεσσαλονίκη.",
    "请在周五之前回复报价。",
]
UNKNOWN_PROPERTIES = [
    "X-MS-OL-DEFAULT-POSTAL-ADDRESS:2",
    "X-MS-OL-DESIGN;CHARSET=utf-8:<card xmlns=\"http://schemas.microsoft.com/office/outlook/12/electronicbusinesscards\"/>",
    "X-MS-IMADDRESS:someone@im.example.com",
    "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Bobby;1;;;;;;;;;;;;;",
    "X-SKYPE-USERNAME:live:someone_42",
    "X-PHONETIC-LAST-NAME:Mueller",
    "X-ABUID:5AD380FD-B2DE-4261-BA99-DE1D1DB52FBE:ABPerson",
    "X-SOCIALPROFILE;type=twitter:https://twitter.com/someone",
    "CATEGORIES:Business,VIP",
    "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1",
]

# Base64 photo text is cut from one pool so a corpus of hundreds of megabytes stays quick
# to write; each photo starts at its own offset and so differs from the others.
PHOTO_POOL_BYTES = 64 * 1024
# A JPEG file's first bytes (21 of them, so their base64 text needs no padding).
JPEG_START = base64.b64encode(bytes.fromhex("ffd8ffe000104a4649460001010100480048000000")).decode()
FOLD_WIDTH = 76


def make_photo_pool(seed):
    rng = random.Random(seed)
    return base64.b64encode(rng.randbytes(PHOTO_POOL_BYTES)).decode("ascii")


def pick_card_count(rng):
    if rng.random() < ADDRESS_BOOK_SHARE:
        return 5 + int(45 * rng.random() ** 4)
    return rng.choice([1, 1, 1, 2])


def phone_number(rng):
    return "+{} {} {}".format(rng.choice(["49", "33", "1", "44", "7", "81", "30"]),
                              rng.randint(10, 999), rng.randint(100000, 9999999))


def email_address(rng, index):
    return "{}.{}@{}".format(rng.choice(["anna", "tom", "info", "j", "kontakt", "sales"]), index,
                             rng.choice(["example.com", "example.org", "mail.example.net"]))


def fold_photo(header, data, continuation_prefix):
    """The photo's property line and its continuation lines, each at most 76 columns."""
    first = FOLD_WIDTH - len(header)
    lines = [header + data[:first]]
    step = FOLD_WIDTH - len(continuation_prefix)
    lines.extend(continuation_prefix + data[i:i + step] for i in range(first, len(data), step))
    return lines


def photo_data(rng, pool):
    length = int(5 * 1024 + 35 * 1024 * rng.random() ** 4) // 4 * 4
    start = rng.randrange(0, len(pool) - length) // 4 * 4
    return JPEG_START + pool[start:start + length]


def fold_line(line):
    """Folds a content line at 75 characters, continuation lines starting with a space."""
    if len(line) <= 75:
        return [line]
    lines = [line[:75]]
    lines.extend(" " + line[i:i + 74] for i in range(75, len(line), 74))
    return lines


def quoted_printable(text):
    """Quoted-printable in Windows-1252: a line break of the text is "=0D=0A" followed by a
    soft break, and a long line gets soft breaks ("=" at the end) every 76 columns or so."""
    physical = [""]
    for number, text_line in enumerate(text.split("\n")):
        if number > 0:
            physical[-1] += "=0D=0A="
            physical.append("")
        for byte in text_line.encode("cp1252"):
            token = chr(byte) if 32 <= byte < 127 and byte != ord("=") else "={:02X}".format(byte)
            if len(physical[-1]) + len(token) > FOLD_WIDTH - 1:
                physical[-1] += "="
                physical.append("")
            physical[-1] += token
    return physical


def card_21(rng, index, pool):
    last, first = rng.choice(LATIN_LAST), rng.choice(LATIN_FIRST)
    street, city, region, postal, country = rng.choice(LATIN_ADDRESSES)
    lines = ["BEGIN:VCARD", "VERSION:2.1"]
    if rng.random() < 0.25:
        lines += quoted_printable_property("N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE",
                                           "{};{};;;".format(last, first))
    else:
        lines.append("N;LANGUAGE=de;CHARSET=Windows-1252:{};{}".format(last, first))
    lines.append("FN:{} {}".format(first, last))
    lines.append("ORG:" + rng.choice(LATIN_ORGS))
    lines.append("TITLE:" + rng.choice(LATIN_TITLES))
    if rng.random() < 0.3:
        lines.append("ROLE:" + rng.choice(LATIN_TITLES))
    if rng.random() < 0.3:
        lines.append("NICKNAME:" + first[:3])
    lines.append("TEL;WORK;VOICE:" + phone_number(rng))
    if rng.random() < 0.7:
        lines.append("TEL;HOME;VOICE:" + phone_number(rng))
    lines.append("TEL;CELL;VOICE:" + phone_number(rng))
    if rng.random() < 0.4:
        lines.append("TEL;WORK;FAX:" + phone_number(rng))
    if rng.random() < 0.05:
        lines.append("TEL;PAGER:" + phone_number(rng))
    if rng.random() < 0.5:
        lines += quoted_printable_property(
            "ADR;WORK;PREF;ENCODING=QUOTED-PRINTABLE",
            ";;{}\nBuilding {};{};{};{};{}".format(street, rng.randint(1, 9), city, region,
                                                 postal, country))
        lines += quoted_printable_property("LABEL;WORK;PREF;ENCODING=QUOTED-PRINTABLE",
                                           "{}\n{} {}\n{}".format(street, postal, city, country))
    else:
        lines.append("ADR;WORK;PREF:;;{};{};{};{};{}".format(street, city, region, postal,
                                                              country))
    if rng.random() < 0.5:
        lines.append("ADR;HOME:;Apt {};{};{};{};{};{}".format(rng.randint(1, 40), street, city,
                                                              region, postal, country))
    lines.append("URL;WORK:http://www.example.com/~" + str(index))
    lines.append("EMAIL;PREF;INTERNET:" + email_address(rng, index))
    if rng.random() < 0.5:
        lines.append("EMAIL;INTERNET:" + email_address(rng, index + 1))
    if rng.random() < 0.6:
        note = "\n".join(rng.sample(NOTE_LINES, rng.randint(1, 4)))
        lines += quoted_printable_property("NOTE;ENCODING=QUOTED-PRINTABLE", note)
    if rng.random() < 0.4:
        lines.append("BDAY:{}{:02d}{:02d}".format(rng.randint(1940, 2005), rng.randint(1, 12),
                                                  rng.randint(1, 28)))
    lines += rng.sample(UNKNOWN_PROPERTIES, rng.randint(0, 3))
    if rng.random() < PHOTO_CHANCE:
        lines += fold_photo("PHOTO;TYPE=JPEG;ENCODING=BASE64:", photo_data(rng, pool), " ")
        lines.append("")
    lines.append("REV:2021{:02d}{:02d}T101010Z".format(rng.randint(1, 12), rng.randint(1, 28)))
    lines.append("END:VCARD")
    return lines


def quoted_printable_property(name, value):
    """Name and value as physical lines, soft-broken where the encoded text holds a break."""
    lines = quoted_printable(value)
    lines[0] = name + ":" + lines[0]
    return lines


def world_name(rng):
    table = rng.choice([GREEK_NAMES, CYRILLIC_NAMES, CJK_NAMES, None, None])
    if table is None:
        return rng.choice(LATIN_LAST), rng.choice(LATIN_FIRST)
    return rng.choice(table)


def card_30(rng, index, pool):
    last, first = world_name(rng)
    street, city, region, postal, country = rng.choice(WORLD_ADDRESSES + LATIN_ADDRESSES)
    logical = [
        "BEGIN:VCARD",
        "VERSION:3.0",
        "PRODID:-//Apple Inc.//iPhone OS 16.1//EN",
        "N:{};{};;;".format(last, first),
        "FN:{} {}".format(first, last),
        "ORG:" + rng.choice(WORLD_ORGS + LATIN_ORGS),
        "TITLE:" + rng.choice(WORLD_TITLES),
    ]
    if rng.random() < 0.2:
        logical.append("NICKNAME:" + first)
    if rng.random() < 0.2:
        logical.append("ROLE:" + rng.choice(WORLD_TITLES))
    logical.append("item1.EMAIL;type=INTERNET;type=pref:" + email_address(rng, index))
    logical.append("item1.X-ABLabel:_$!<Other>!$_")
    if rng.random() < 0.6:
        logical.append("EMAIL;type=INTERNET;type=WORK:" + email_address(rng, index + 1))
    logical.append("TEL;type=CELL;type=VOICE;type=pref:" + phone_number(rng))
    logical.append("TEL;type=WORK;type=VOICE:" + phone_number(rng))
    if rng.random() < 0.5:
        logical.append("TEL;type=HOME;type=VOICE:" + phone_number(rng))
    if rng.random() < 0.3:
        logical.append("TEL;type=WORK;type=FAX:" + phone_number(rng))
    if rng.random() < 0.3:
        logical.append("item2.TEL:" + phone_number(rng))
        logical.append("item2.X-ABLabel:_$!<HomePage>!$_")
    logical.append("item3.ADR;type=HOME;type=pref:;;{};{};{};{};{}".format(
        street, city, region, postal, country))
    logical.append("item3.X-ABADR:de")
    if rng.random() < 0.5:
        logical.append("ADR;type=WORK:;Floor {};{}\\nBuilding B;{};{};{};{}".format(
            rng.randint(1, 30), street, city, region, postal, country))
    logical.append("URL;type=pref:https://www.example.org/people/" + str(index))
    if rng.random() < 0.5:
        note_lines = rng.sample(WORLD_NOTE_LINES + NOTE_LINES, rng.randint(1, 3))
        logical.append("NOTE:" + "\\n".join(note_lines))
    if rng.random() < 0.4:
        logical.append("BDAY;value=date:{}-{:02d}-{:02d}".format(
            rng.randint(1940, 2005), rng.randint(1, 12), rng.randint(1, 28)))
    logical += rng.sample(UNKNOWN_PROPERTIES, rng.randint(0, 3))
    lines = []
    for line in logical:
        lines += fold_line(line)
    if rng.random() < PHOTO_CHANCE:
        lines += fold_photo("PHOTO;ENCODING=b;TYPE=JPEG:", photo_data(rng, pool), " ")
    lines.append("END:VCARD")
    return lines


def file_bytes(rng, index, pool):
    """One source file, and its kind: 2.1 code page, 3.0 UTF-8 or 3.0 UTF-16LE."""
    kind = rng.choices(["cp1252", "utf8", "utf16"], weights=[40, 45, 15])[0]
    cards = []
    for card in range(pick_card_count(rng)):
        make = card_21 if kind == "cp1252" else card_30
        cards += make(rng, index * 100 + card, pool)
    if kind == "cp1252":
        return kind, ("\r\n".join(cards) + "\r\n").encode("cp1252")
    if kind == "utf16":
        return kind, b"\xff\xfe" + ("\r\n".join(cards) + "\r\n").encode("utf-16-le")
    line_end = "\n" if rng.random() < 0.3 else "\r\n"
    return kind, (line_end.join(cards) + line_end).encode("utf-8")


FILE_NAME_PREFIXES = {
    "cp1252": ["Outlook export", "contacts", "Kontakte"],
    "utf8": ["iCloud vCards", "contacts", "Phone contacts"],
    "utf16": ["Windows Contacts", "export"],
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(pathlib.Path(__file__).parent / "corpus" / "normal"),
                        help="folder to write into (created; existing files are overwritten)")
    parser.add_argument("--files", type=int, default=DEFAULT_FILES,
                        help="number of files at scale 1 (default %(default)s)")
    parser.add_argument("--scale", type=int, default=1,
                        help="write K times as many files (default %(default)s)")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED,
                        help="corpus seed (default %(default)s)")
    args = parser.parse_args()
    if args.files < 1 or args.scale < 1:
        parser.error("--files and --scale must be at least 1")

    out = pathlib.Path(args.out)
    for folder in FOLDERS:
        (out / folder).mkdir(parents=True, exist_ok=True)
    pool = make_photo_pool(args.seed)
    total_bytes = 0
    file_count = args.files * args.scale
    for index in range(file_count):
        rng = random.Random(args.seed * 1_000_003 + index)
        kind, data = file_bytes(rng, index, pool)
        name = "{} {:07d}.vcf".format(rng.choice(FILE_NAME_PREFIXES[kind]), index)
        (out / rng.choice(FOLDERS) / name).write_bytes(data)
        total_bytes += len(data)
    print("{} files, {:.1f} MB in {}".format(file_count, total_bytes / 1e6, out),
          file=sys.stderr)


if __name__ == "__main__":
    main()
