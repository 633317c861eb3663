#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes the enumeration of codes and the message table from the message list.

usage: generate_messages.py MESSAGES_TXT JERROR_H OUTPUT_DIR
"""

import re
import sys
from pathlib import Path
from typing import NamedTuple

BANNER = "// Generated from src/base/messages.txt. Do not edit.\n"
LITERAL = r'"(?:[^"\\]|\\.)*"'
ROW = re.compile(rf"(\w+) +0x([0-9A-F]{{8}}) +(?:({LITERAL})|libjpeg:(\w+)|same:(\w+))")
JPEG_MESSAGE = re.compile(rf"JMESSAGE\((\w+),\s*((?:{LITERAL}\s*)+)\)")


class Message(NamedTuple):
    name: str
    code: int
    text: str  # As it stands between the quotes of a C++ literal.


def read_jpeg_texts(header):
    texts = {}
    for name, literals in JPEG_MESSAGE.findall(header.read_text()):
        text = "".join(literal[1:-1] for literal in re.findall(LITERAL, literals))
        kind = "Warning" if name.startswith("JWRN_") else "Error"
        texts[name] = f"{kind} in DCT stream: {text.rstrip('.')}."
    return texts


def read_messages(path, jpeg_texts):
    """The rows of the list, in its order."""
    rows = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        if not (row := ROW.fullmatch(line)):
            sys.exit(f"{path}:{number}: not a row of the message list")
        rows.append(row.groups())

    texts = {name: literal[1:-1] for name, _, literal, _, _ in rows if literal}
    texts |= {name: jpeg_texts[jpeg] for name, _, _, jpeg, _ in rows if jpeg}
    return [Message(name, int(code, 16), texts[same or name]) for name, code, _, _, same in rows]


def enumeration(messages):
    members = "".join(f"  {message.name} = 0x{message.code:08X},\n" for message in messages)
    return f"{BANNER}#pragma once\n\n#include <cstdint>\n\nenum TPDFErrorCode : uint32_t {{\n{members}}};\n"


def public_header(messages):
    """Macros, since the enumerators of C cannot exceed INT_MAX. A test holds include/quarnel/error_codes.h to this."""
    macros = "".join(f"#define {message.name} 0x{message.code:08X}u\n" for message in messages)
    return (
        "/* SPDX-License-Identifier: Apache-2.0 */\n"
        "/* The codes of errors, warnings and log messages. Generated from src/base/messages.txt. */\n\n"
        f"#ifndef QUARNEL_ERROR_CODES_H\n#define QUARNEL_ERROR_CODES_H\n\n{macros}\n#endif\n"
    )


def table(messages):
    by_code = {message.code: message for message in messages}
    return BANNER + "".join(f'{{{message.name}, u"{message.text}"}},\n' for _, message in sorted(by_code.items()))


def write_if_changed(path, content):
    """Nearly every source file includes the enumeration, so a new text must not touch it."""
    if not path.exists() or path.read_text(encoding="utf-8") != content:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(content, encoding="utf-8")


def main():
    message_list, jpeg_header, output = map(Path, sys.argv[1:])
    messages = read_messages(message_list, read_jpeg_texts(jpeg_header))
    write_if_changed(output / "error_codes.h", enumeration(messages))
    write_if_changed(output / "public_error_codes.h", public_header(messages))
    write_if_changed(output / "message_table.inc", table(messages))


if __name__ == "__main__":
    main()
