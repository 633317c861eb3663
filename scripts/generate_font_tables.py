#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the constant tables of the font code: glyph list, encodings, code pages, CMaps and character collections.

The tables are sorted and indexed here and hold offsets instead of pointers, so that they cost nothing at load time.
Their declarations are in src/fonts/formats/encodings/generated_tables.h.
"""

import argparse
import ctypes
import re
import sys
import textwrap
from pathlib import Path

GLYPH_LIST_SIZE = 4484
# A power of two near twice the list, so that a look-up mostly probes one slot.
GLYPH_NAME_SLOTS = 8192
PRIVATE_USE_AREA = range(0xE000, 0xF900)

# In the order of TPredefinedEncoding, with the number of codes that each uses.
ENCODINGS = {"StandardEncoding": 149, "MacRomanEncoding": 208, "WinAnsiEncoding": 224, "PDFDocEncoding": 229,
             "MacExpertEncoding": 165, "SymbolEncoding": 189, "ZapfDingbatsEncoding": 202}

# The width table of each font, in the order of TStandardFont.
STANDARD_FONTS = ["Courier"] * 4 + ["Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                                    "Symbol", "Times-Bold", "Times-BoldItalic", "Times-Italic", "Times-Roman",
                                    "ZapfDingbats"]

# The bits of TCodePageBit.
SINGLE_BYTE_PAGES = {1252: 0, 1250: 1, 1251: 2, 1253: 3, 1254: 4, 1255: 5, 1256: 6, 1257: 7, 1258: 8, 874: 16}
DOUBLE_BYTE_PAGES = {932: 17, 936: 18, 949: 19, 950: 20}
SYMBOL_FONT_BIT, ZAPF_DINGBATS_BIT, SYMBOL_SET_BIT = 22, 23, 24

PAGES_WITH_GLYPH_TABLE = [1250, 1251, 1253, 1254, 1255, 1256, 1257, 874]
SYMBOL_SET_PAGE = -1
SYMBOL_SET = """space blacksquare H22073 H18543 H18551 blackrectangle blackuppointingtriangle blackrightpointingpointer
    blackdownpointingtriangle blackleftpointingpointer lozenge circle dottedcircle H18533 bulletinverse invcircle
    openbullet club diamond heart spade arrowright arrowboth arrowupdn""".split()

CMAPS = {
    "CNS1": """B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V ETHK-B5-H ETHK-B5-V
        HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKgccs-B5-H HKgccs-B5-V HKm314-B5-H HKm314-B5-V HKm471-B5-H
        HKm471-B5-V HKscs-B5-H HKscs-B5-V UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H UniCNS-UTF16-V""",
    "GB1": """GB-EUC-H GB-EUC-V GBK-EUC-H GBK-EUC-V GBK2K-H GBK2K-V GBKp-EUC-H GBKp-EUC-V GBT-EUC-H GBT-EUC-V GBpc-EUC-H
        GBpc-EUC-V UniGB-UCS2-H UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V""",
    "Japan1": """83pv-RKSJ-H 90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H Add-RKSJ-H Add-RKSJ-V EUC-H
        EUC-V Ext-RKSJ-H Ext-RKSJ-V H V UniJIS-UCS2-H UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V UniJIS-UCS2-V UniJIS-UTF16-H
        UniJIS-UTF16-V""",
    "Korea1": """KSC-EUC-H KSC-EUC-V KSCms-UHC-H KSCms-UHC-HW-H KSCms-UHC-HW-V KSCms-UHC-V KSCpc-EUC-H UniKS-UCS2-H
        UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V""",
}

# The CMaps whose resources grew with later supplements of their collection after they became predefined in PDF, with
# the supplement that each named then. A CIDFont under such a CMap names no later supplement than that one, which is no
# later than the CMap's under every version of it that a reader may hold.
FIRST_SUPPLEMENTS = {"GBK2K-H": 4, "GBK2K-V": 4, "UniGB-UTF16-H": 4, "UniGB-UTF16-V": 4, "HKscs-B5-H": 3,
                     "HKscs-B5-V": 3, "UniCNS-UTF16-H": 4, "UniCNS-UTF16-V": 4, "UniJIS-UTF16-H": 5, "UniJIS-UTF16-V": 5}


def check(condition, complaint):
    if not condition:
        sys.exit(f"{Path(__file__).name}: {complaint}")


def data_lines(path):
    return [line for line in path.read_text().splitlines() if line and not line.startswith("#")]


def read_sections(path):
    """The lines under each [heading] of a file."""
    sections = {}
    for line in data_lines(path):
        if line.startswith("["):
            lines = sections[line.strip("[]")] = []
        else:
            lines.append(line)
    return sections


def braces(*values):
    return "{" + ",".join(map(str, values)) + "}"


def array(declaration, items):
    return f"constexpr {declaration} = {{\n" + textwrap.fill(", ".join(map(str, items)), 120,
                                                             break_on_hyphens=False) + "};\n"


def table(element, name, items):
    """An array, and the span by which the header knows it."""
    return array(f"{element} {name}Data[]", items) + f"constexpr std::span<const {element}> {name} = {name}Data;\n"


def glyph_name_hash(name):
    """32-bit FNV-1a of the name's bytes, as ZEB::HashText computes it."""
    value = 0x811C9DC5
    for byte in name.encode("latin-1"):
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return value


class GlyphList:
    def __init__(self, folder):
        self.unicodes = {"": 0, ".notdef": 0}
        for file in ("glyphlist.txt", "zapfdingbats.txt"):
            for line in data_lines(folder / file):
                name, values = line.split(";")
                self.unicodes[name] = int(values.split()[-1], 16)
        check(len(self.unicodes) == GLYPH_LIST_SIZE, f"the glyph list has {len(self.unicodes)} names")
        self.names = sorted(self.unicodes)
        self.indexes = {name: index for index, name in enumerate(self.names)}
        self.shortest = {}
        for name in sorted(self.names, key=len):
            self.shortest.setdefault(self.unicodes[name], name)
        self.recommended = {int(line[:4], 16): line.split(";")[1] for line in data_lines(folder / "aglfn.txt")}

    def index(self, name):
        check(name in self.indexes, f"{name} is not in the glyph list")
        return self.indexes[name]

    def slots(self):
        """The open-addressing table by which CGlyphList::Find looks a name up: index + 1, or 0 for a free slot."""
        slots = [0] * GLYPH_NAME_SLOTS
        for index, name in enumerate(self.names):
            slot = glyph_name_hash(name) % GLYPH_NAME_SLOTS
            while slots[slot]:
                slot = (slot + 1) % GLYPH_NAME_SLOTS
            slots[slot] = index + 1
        return slots

    def source(self):
        offsets = [0]
        for name in self.names:
            offsets.append(offsets[-1] + len(name) + 1)
        check(offsets[-1] <= 0xFFFF, "the glyph names outgrow 16-bit offsets")
        return ("constexpr char kGlyphNames[] =\n" + "\n".join(f'"{name}\\0"' for name in self.names) + ";\n" +
                array("uint16_t kGlyphNameOffsets[]", offsets) +
                array("uint16_t kGlyphNameSlots[]", self.slots()) +
                array("char16_t kGlyphUnicodes[]", (self.unicodes[name] for name in self.names)) +
                table("CUnicodeToGlyphMap::Pair", "kGlyphsByUnicode",
                      (braces(value, self.index(name)) for value, name in sorted(self.shortest.items()))))


def read_encodings(path):
    encodings = {}
    for title, lines in read_sections(path).items():
        names = encodings[title] = [""] * 256
        for first, *row in map(str.split, lines):
            for code, name in enumerate(row, int(first, 16)):
                names[code] = "" if name == "-" else name
        check(sum(map(bool, names)) == ENCODINGS[title], f"{title} has the wrong number of codes")
    return encodings


def encodings_source(encodings, glyphs):
    return array("uint16_t kEncodings[][kSimpleCodeCount]",
                 ("{" + ", ".join(str(glyphs.index(name)) for name in encodings[title]) + "}" for title in ENCODINGS))


def standard_widths_source(path, glyphs):
    widths, slices = [], {}
    for font, lines in read_sections(path).items():
        entries = [entry.split("=") for line in lines for entry in line.split()]
        slices[font] = braces(len(widths), len(entries))
        widths += [braces(width, glyphs.index(name)) for name, width in entries]
    return (table("CStandardGlyphWidth", "kStandardWidths", widths) +
            array("CTableSlice kStandardFontWidths[]", (slices[font] for font in STANDARD_FONTS)))


class Decoder:
    """Decodes with the C library's iconv, whose code pages are closer to those of Windows than Python's."""

    libc = ctypes.CDLL(None)
    libc.iconv_open.restype = ctypes.c_ssize_t
    libc.iconv.restype = ctypes.c_ssize_t

    def __init__(self, page):
        handle = self.libc.iconv_open(b"UTF-32LE", b"CP%d" % page)
        check(handle != -1, f"iconv does not know code page {page}")
        self.handle = ctypes.c_void_p(handle)

    def character(self, code):
        """The one character that the bytes stand for, or None."""
        buffer = (ctypes.c_uint32 * 4)()
        source, source_left = ctypes.c_char_p(code), ctypes.c_size_t(len(code))
        target, target_left = ctypes.c_void_p(ctypes.addressof(buffer)), ctypes.c_size_t(ctypes.sizeof(buffer))
        output = ctypes.byref(target), ctypes.byref(target_left)
        result = self.libc.iconv(self.handle, ctypes.byref(source), ctypes.byref(source_left), *output)
        self.libc.iconv(self.handle, None, None, *output)  # Some code pages hold a letter back for its accents.
        return buffer[0] if result != -1 and ctypes.sizeof(buffer) - target_left.value == 4 else None


def code_page_runs(encodings, glyphs):
    single_bytes = [bytes([byte]) for byte in range(256)]
    byte_pairs = [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in range(0x40, 0xFF)]
    repertoires = {bit: map(Decoder(page).character, single_bytes) for page, bit in SINGLE_BYTE_PAGES.items()}
    for page, bit in DOUBLE_BYTE_PAGES.items():
        repertoires[bit] = map(Decoder(page).character, single_bytes + byte_pairs)
    for bit, names in ((SYMBOL_FONT_BIT, encodings["SymbolEncoding"]),
                       (ZAPF_DINGBATS_BIT, encodings["ZapfDingbatsEncoding"]), (SYMBOL_SET_BIT, SYMBOL_SET)):
        repertoires[bit] = [glyphs.unicodes[name] for name in names if name]

    masks = {}
    for bit, characters in repertoires.items():
        for character in characters:
            if character is not None and character not in PRIVATE_USE_AREA:
                masks[character] = masks.get(character, 0) | 1 << bit
    runs = []
    for character, mask in sorted(masks.items()):
        if runs and runs[-1][0] == mask and runs[-1][2] == character - 1:
            runs[-1][2] = character
        else:
            runs.append([mask, character, character])
    return runs


def code_page_glyphs(encodings, glyphs):
    """Names a character as WinAnsiEncoding does where it can, which keeps a Differences array over it short."""
    names = {**glyphs.shortest, **glyphs.recommended, 0xA0: "space", 0xAD: "hyphen"}
    names.update((glyphs.unicodes[name], name) for name in encodings["WinAnsiEncoding"])
    pages = {SYMBOL_SET_PAGE: ([""] * 32 + SYMBOL_SET + [""] * 256)[:256]}
    for page in PAGES_WITH_GLYPH_TABLE:
        characters = map(Decoder(page).character, (bytes([code]) for code in range(256)))
        pages[page] = [names.get(value, "") if value and value >= 0x20 and value != 0x7F else "" for value in characters]
    return pages


def code_pages_source(encodings, glyphs):
    pages = code_page_glyphs(encodings, glyphs)
    return (table("CCodePageRun", "kCodePageRuns", (braces(*run) for run in code_page_runs(encodings, glyphs))) +
            table("CCodePageGlyphs", "kCodePageGlyphs",
                  (f"{{{page}, {{{', '.join(str(glyphs.index(name)) for name in names)}}}}}"
                   for page, names in pages.items())))


def cmap_entries(program, kind):
    """(first code, last code, target) of the "char" and "range" blocks of one kind; codes are hexadecimal text."""
    for form, block in re.findall(rf"begin{kind}(char|range)\n(.*?)end{kind}", program, re.S):
        for entry in map(str.split, re.sub("[<>]", " ", block).splitlines()):
            check(len(entry) == (2 if form == "char" else 3), f"unexpected CMap entry {entry}")
            yield entry[0], entry[-2], entry[-1]


def two_byte_leads(program):
    """(first, last, 0) of the first bytes of each codespace range of two bytes."""
    for block in re.findall(r"begincodespacerange\n(.*?)endcodespacerange", program, re.S):
        for first, last in re.findall(r"<([0-9A-Fa-f]{4})>\s*<([0-9A-Fa-f]{4})>", block):
            yield int(first[:2], 16), int(last[:2], 16), 0


def merged(ranges):
    """Sorts (first, last, value) records and joins those that continue each other."""
    result = []
    for first, last, value in sorted(ranges):
        if result and first == result[-1][1] + 1 and value == result[-1][2] + first - result[-1][0]:
            result[-1] = (result[-1][0], last, result[-1][2])
        else:
            result.append((first, last, value))
    return result


class CJKTables:
    def __init__(self, folder):
        self.ranges, self.pool, self.cmaps, self.collections = [], [], {}, []
        for ordering, names in CMAPS.items():
            for name in names.split():
                self.add_cmap(name, ordering, (folder / f"Adobe-{ordering}" / name).read_text())
            self.add_collection(ordering, (folder / f"Adobe-{ordering}" / f"Adobe-{ordering}-UCS2").read_text())
        for name in ("Identity-H", "Identity-V"):
            self.add_cmap(name, "Identity", "/Supplement 0 def\nbegincidrange\n<0000> <ffff> 0\nendcidrange")
        unknown = sorted(set(FIRST_SUPPLEMENTS) - set(self.cmaps))
        check(not unknown, f"the first supplements name the unknown CMaps {unknown}")

    def add_ranges(self, owner, ranges):
        check(all(a[1] < b[0] for a, b in zip(ranges, ranges[1:])), f"{owner} has overlapping ranges")
        self.ranges += ranges
        return braces(len(self.ranges) - len(ranges), len(ranges))

    def add_cmap(self, name, ordering, program):
        used = re.search(r"/(\S+) usecmap", program)
        parent = used[1] if used else ""
        supplement = re.search(r"/Supplement\s+(\d+)\s+def", program)
        check(supplement, f"{name} names no Supplement")
        supplement = min(int(supplement[1]), FIRST_SUPPLEMENTS.get(name, int(supplement[1])))
        check(not parent or parent in CMAPS[ordering].split(), f"{name} uses the unknown CMap {parent}")
        slices = []
        for kind, arrange in (("cid", merged), ("notdef", sorted)):
            entries = list(cmap_entries(program, kind))
            for digits in (2, 4):
                slices.append(self.add_ranges(name, arrange(
                    (int(first, 16), int(last, 16), int(cid)) for first, last, cid in entries if len(first) == digits)))
        slices.append(self.add_ranges(name, sorted(two_byte_leads(program))))
        vertical = "true" if name.endswith("V") else "false"
        self.cmaps[name] = braces(f'"{name}"', f'"{ordering}"', supplement, f'"{parent}"', vertical,
                                   *slices)

    def add_collection(self, ordering, program):
        singles, sequences, pool = [], [], []
        for first, last, target in cmap_entries(program, "bf"):
            first, last = int(first, 16), int(last, 16)
            text = [int(target[i:i + 4], 16) for i in range(0, len(target), 4)]
            # A character stays a single value, which reverse lookups can find, without its variation selector.
            if len(text) > 2 and text[-2] == 0xDB40 and 0xDD00 <= text[-1] <= 0xDDEF:
                entries = [(cid, cid, text[:-2]) for cid in range(first, last + 1)]
            else:
                entries = [(first, last, text)]
            for first, last, text in entries:
                if len(text) == 1:
                    singles.append((first, last, text[0]))
                else:
                    sequences.append((first, last, len(pool)))
                    pool += text + [0]
        check(singles and len(pool) <= 0xFFFF, f"{ordering} has no usable map to Unicode")
        self.collections.append(braces(f'"{ordering}"', self.add_ranges(ordering, merged(singles)),
                                       self.add_ranges(ordering, sorted(sequences)), braces(len(self.pool), len(pool))))
        self.pool += pool

    def source(self):
        return (table("CCodeRange", "kCodeRanges", (braces(*record) for record in self.ranges)) +
                table("char16_t", "kSequencePool", self.pool) +
                table("CPredefinedCMap", "kPredefinedCMaps", (self.cmaps[name] for name in sorted(self.cmaps))) +
                table("CCharacterCollection", "kCharacterCollections", self.collections))


def write(path, body):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"// Written by {Path(__file__).name}. Do not edit.\n\n"
                    '#include "fonts/formats/encodings/generated_tables.h"\n\n'
                    f"namespace PDF::Generated {{\n\n{body}\n}}  // namespace PDF::Generated\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--data", type=Path, required=True, help="the folder of simple_encodings.txt")
    parser.add_argument("--glyph-lists", type=Path, required=True, help="the folder of glyphlist.txt")
    parser.add_argument("--cmaps", type=Path, required=True, help="the folder that holds Adobe-Japan1/ and the others")
    parser.add_argument("--output", type=Path, required=True, help="the source file to write")
    arguments = parser.parse_args()

    glyphs = GlyphList(arguments.glyph_lists)
    encodings = read_encodings(arguments.data / "simple_encodings.txt")
    write(arguments.output, glyphs.source() + encodings_source(encodings, glyphs) +
          standard_widths_source(arguments.data / "standard_widths.txt", glyphs) +
          code_pages_source(encodings, glyphs) + CJKTables(arguments.cmaps).source())


if __name__ == "__main__":
    main()
