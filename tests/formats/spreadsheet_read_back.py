#!/usr/bin/env python3
"""Converts a vCard file to the spreadsheet format and reads it back with Python's csv
module, as a spreadsheet program would: every field must come back as it was meant.

Usage: spreadsheet_read_back.py TOLVANEX_CONVERT PEOPLE_VCF SEVERAL_VALUES_VCF
"""
import csv
import io
import subprocess
import sys

convert, people, several_values = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def converted(vcf):
    return subprocess.run([convert, "--format=spreadsheet", "--quiet", "--output=-", vcf],
                          check=True, capture_output=True).stdout


def read_back(data, name):
    """The rows as dictionaries, each row first checked to have as many fields as the header."""
    lines = list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""), strict=True))
    for number, line in enumerate(lines[1:], start=2):
        expect(f"{name} row {number} fields", len(line), len(lines[0]))
    return [dict(zip(lines[0], line)) for line in lines[1:]]


data = converted(people)
expect("byte-order mark", data[:3], b"\xef\xbb\xbf")
rows = read_back(data, "people")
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

# Several values of one name part are joined in its field; the columns after it stay put.
john, ann = read_back(converted(several_values), "several values")
expect("several name values", [john[k] for k in ("Given name", "Additional names", "Family name",
                                                 "Prefix", "Suffix", "Title", "E-mail 1")],
       ["John", "Philip Paul", "Stevenson", "Dr.", "Jr., M.D., A.C.P.", "Surgeon",
        "john@example.org"])
expect("several given names and surnames", [ann[k] for k in ("Given name", "Family name", "Title")],
       ["Ann Mei", "Lee Chen", "Editor"])

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
