#!/usr/bin/env python3
"""Converts a vCard file to the spreadsheet format and reads it back with Python's csv
module, as a spreadsheet program would: every field must come back as it was meant.

Usage: spreadsheet_read_back.py TOLVANEX_CONVERT PEOPLE_VCF
"""
import csv
import io
import subprocess
import sys

convert, people = sys.argv[1], sys.argv[2]
data = subprocess.run([convert, "--format=spreadsheet", "--quiet", "--output=-", people],
                      check=True, capture_output=True).stdout

failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


expect("byte-order mark", data[:3], b"\xef\xbb\xbf")
rows = list(csv.DictReader(io.StringIO(data.decode("utf-8-sig"), newline=""), strict=True))
expect("rows", len(rows), 3)
bob, zoe, acme = rows
expect("quoted comma and quotes", bob["Display name"], 'Bob, the "Builder"')
expect("name parts", [bob[k] for k in ("Given name", "Additional names", "Family name",
                                       "Prefix", "Suffix")], ["Bob", "J.", "Builder", "Mr.", "Jr."])
expect("organisation", bob["Organisation"], "Build, Inc.; Sites")
expect("title", bob["Title"], "Foreman")
expect("three e-mails of four", [bob["E-mail 1"], bob["E-mail 2"], bob["E-mail 3"]],
       ["bob@build.example", "bob@home.example", "bob@other.example"])
expect("work phone", bob["Work phone"], "+1 217 555 0100")
expect("two mobiles", bob["Mobile phone"], "+1 217 555 0101; +1 217 555 0102")
expect("work address", bob["Work address"], "Suite 5\n1 Main St\n62701 Springfield\nIL\nUSA")
expect("home address", bob["Home address"], "2 Elm Rd\n12345 Shelbyville")
expect("birthday", bob["Birthday"], "1970-03-04")
expect("note with line break", bob["Note"], 'Line one\nLine two, with "quotes"')
expect("non-ASCII name", zoe["Display name"], "Zoë Åström")
expect("non-ASCII note", zoe["Note"], "日本語のメモ")
expect("home phone", zoe["Home phone"], "+46 8 765 43 21")
expect("name from the organisation", acme["Display name"], "Acme <Widgets> Ltd.")
expect("rows end in CR LF", data.count(b"\r\n"), 4)

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
