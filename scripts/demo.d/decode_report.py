# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the saved report mail into its HTML part and a short digest.

usage: decode_report.py REPORT.eml REPORT.html
Writes the decoded HTML part (in the charset the mail sends it in) and
prints the headers and the report's caption/value rows for the summary.
"""
import email
import sys
from email import policy
from html.parser import HTMLParser


class Rows(HTMLParser):
    """Collects the <th>caption</th><td>value</td> pairs of the report table."""

    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.text = [], None, ""

    def handle_starttag(self, tag, attrs):
        if tag in ("th", "td"):
            self.cell, self.text = tag, ""

    def handle_endtag(self, tag):
        if tag == self.cell:
            if tag == "th":
                self.rows.append([self.text.strip(), ""])
            elif self.rows:
                self.rows[-1][1] = self.text.strip()
            self.cell = None

    def handle_data(self, data):
        if self.cell:
            self.text += data


def main():
    eml, out = sys.argv[1:3]
    with open(eml, "rb") as f:
        msg = email.message_from_binary_file(f, policy=policy.default)
    part = msg.get_body(preferencelist=("html",))
    if part is None:
        sys.exit("no HTML part in %s" % eml)
    html = part.get_content()
    charset = part.get_content_charset() or "utf-8"
    data = html.encode(charset, errors="xmlcharrefreplace")
    if charset.lower().replace("-", "") == "utf8":
        # The body's own <meta> names ISO-8859-1 while the mail sends it as
        # UTF-8; a browser reading the file believes a BOM over the <meta>.
        data = b"\xef\xbb\xbf" + data
    with open(out, "wb") as f:
        f.write(data)
    for header in ("From", "To", "Subject", "Date"):
        print("  %-8s %s" % (header + ":", msg.get(header, "")))
    parser = Rows()
    parser.feed(html)
    for caption, value in parser.rows:
        print("  %-16s %s" % (caption, value))


if __name__ == "__main__":
    main()
