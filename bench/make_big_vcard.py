#!/usr/bin/env python3
"""Writes one large vCard file for the constant-memory benchmark: an address book of many
cards, each with a name, addresses, telephones, a note and a base64 PHOTO folded at 76
columns, as phones export. The same size and seed always give the same bytes.

Usage: make_big_vcard.py --out FILE [--mib N] [--seed S]
"""

import argparse
import base64
import random

CARD = (
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Person{n};Given{n};;;\r\n"
    "FN:Given{n} Person{n}\r\n"
    "ORG:Company {org}\r\n"
    "TITLE:Engineer\r\n"
    "EMAIL;TYPE=INTERNET,WORK:given{n}@company{org}.example\r\n"
    "TEL;TYPE=WORK,VOICE:+1 555 {n:07d}\r\n"
    "TEL;TYPE=CELL:+1 555 {m:07d}\r\n"
    "ADR;TYPE=HOME:;;{n} Main Street;Springfield;;12345;Country\r\n"
    "NOTE:Met at the conference in {year}\\, talked about the project.\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:{photo}\r\n"
    "END:VCARD\r\n"
)


def folded_photo(rng, size):
    encoded = base64.b64encode(rng.randbytes(size)).decode("ascii")
    # The first line holds the property name; every further line starts with a space.
    lines = [encoded[:50]] + [encoded[i:i + 75] for i in range(50, len(encoded), 75)]
    return "\r\n ".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--mib", type=int, default=1024)
    parser.add_argument("--seed", type=int, default=20210831)
    arguments = parser.parse_args()
    rng = random.Random(arguments.seed)
    photos = [folded_photo(rng, rng.randint(5_000, 40_000)) for _ in range(64)]
    limit = arguments.mib * 1024 * 1024
    written = 0
    n = 0
    with open(arguments.out, "wb") as out:
        while written < limit:
            card = CARD.format(n=n, m=n * 7 % 9_999_991, org=n % 97, year=2000 + n % 25,
                               photo=photos[n % len(photos)]).encode("utf-8")
            out.write(card)
            written += len(card)
            n += 1


if __name__ == "__main__":
    main()
