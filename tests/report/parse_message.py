# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a delivered message with Python's email package and prints what the
report test checks, as JSON: subject, From display name and address, To
addresses, the leaf parts with their headers, and the HTML part decoded."""
import json
import sys
from email import policy
from email.parser import BytesParser

with open(sys.argv[1], "rb") as f:
    message = BytesParser(policy=policy.default).parse(f)

sender = message["From"].addresses[0]
parts = [p for p in message.walk() if not p.is_multipart()]
result = {
    "subject": str(message["Subject"]),
    "from_name": sender.display_name,
    "from_address": sender.addr_spec,
    "to": [a.addr_spec for a in message["To"].addresses],
    "content_type": message.get_content_type(),
    "priority": [message["Priority"], message["X-Priority"], message["X-MSMAIL-Priority"]],
    "parts": [{
        "content_type": p.get_content_type(),
        "charset": p.get_content_charset(),
        "transfer_encoding": p["Content-Transfer-Encoding"],
        "disposition": p.get_content_disposition(),
        "description": p["Content-Description"],
    } for p in parts],
    "defects": [str(d) for p in message.walk() for d in p.defects],
}
if parts:
    result["html"] = parts[0].get_payload(decode=True).decode(parts[0].get_content_charset() or "ascii")
json.dump(result, sys.stdout)
