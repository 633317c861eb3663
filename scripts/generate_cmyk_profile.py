#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the CMYK output profile that the Little CMS engine holds built in, as a byte table of C++.

The profile follows the Neugebauer model of the built-in colour management with its own primaries: 'A2B1' maps inks to
Lab on a grid of 3 points, 'B2A1' separates Lab into inks on a grid of 7 points, and 'wtpt' is D50. A grid of 3 points
is coarse, so the nodes of 'A2B1' between the primaries are fitted, by least squares, to the model over a finer grid as
Little CMS interpolates them; the primaries themselves are kept exact, so that paper is white and each ink its own
colour. Both tables are of type lut16 (ICC.1:2001-04, 6.5.7), whose Lab is the legacy encoding of 16 bits: L = 100 at
0xFF00, a and b in 256ths from -128. The header is of version 4.3 and dated 2012-05-26, so that the bytes, and every
file they go into, stay the same from build to build. The engine gives the profile its description when it opens it.

Run it after changing the model: scripts/generate_cmyk_profile.py --output src/color/cms/built_in_cmyk_profile.cpp
"""

import argparse
import struct
import textwrap
from pathlib import Path

WHITE_D50 = (0.9642, 1.0, 0.8249)
WHITE_D65 = (0.9505, 1.0, 1.089)
LINEAR_SRGB_TO_XYZ = ((0.4124, 0.3576, 0.1805), (0.2126, 0.7152, 0.0722), (0.0193, 0.1192, 0.9505))
XYZ_TO_LINEAR_SRGB = ((3.241, -1.5374, -0.4986), (-0.9692, 1.876, 0.0416), (0.0556, -0.204, 1.057))
BRADFORD = ((0.8951, 0.2664, -0.1614), (-0.7502, 1.7135, 0.0367), (0.0389, -0.0685, 1.0296))

# The primaries of the built-in colour management as 8-bit levels: paper, C, M, Y, K, CM, CY, CK, MY, MK, YK, CMY,
# CMK, CYK, MYK, CMYK. Each ink of a combination is a bit: C 1, M 2, Y 4, K 8.
PRIMARY_LEVELS = ((255, 255, 255), (0, 174, 239), (236, 0, 140), (255, 242, 0), (35, 31, 32), (46, 48, 146),
                  (0, 166, 80), (0, 14, 35), (237, 28, 36), (35, 0, 0), (27, 25, 0), (54, 54, 57), (0, 0, 1),
                  (0, 18, 0), (34, 0, 0), (0, 0, 0))
INKS_OF_PRIMARY = (0, 1, 2, 4, 8, 3, 5, 9, 6, 10, 12, 7, 11, 13, 14, 15)

FORWARD_GRID_POINTS = 3
# The samples of each ink that the forward grid is fitted to.
FITTED_SAMPLES = 11
REVERSE_GRID_POINTS = 7
# Three entries rather than the least two: the same straight line, in a profile of 3588 bytes.
FORWARD_INPUT_ENTRIES = 3
STRAIGHT_ENTRIES = 2

MAX_WORD = 0xFFFF
LIGHTNESS_SCALE = 0xFF00 / 100
CHROMA_SCALE = 256
CHROMA_OFFSET = 128

VERSION = 0x04300000
CREATION_DATE = (2012, 5, 26, 0, 0, 0)
RELATIVE_COLORIMETRIC = 1
HEADER_SIZE = 128
TAG_ENTRY_SIZE = 12


def level(value):
    """An 8-bit level as a file of primaries gives it: six decimals, read in single precision."""
    return struct.unpack("<f", struct.pack("<f", int(value / 255 * 1e6 + 0.5) / 1e6))[0]


PRIMARIES = [tuple(level(v) for v in rgb) for rgb in PRIMARY_LEVELS]


def multiply(matrix, column):
    return tuple(sum(row[i] * column[i] for i in range(3)) for row in matrix)


def invert(m):
    def cofactor(row, column):
        r1, r2, c1, c2 = (row + 1) % 3, (row + 2) % 3, (column + 1) % 3, (column + 2) % 3
        return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]

    determinant = sum(m[0][i] * cofactor(0, i) for i in range(3))
    return tuple(tuple(cofactor(column, row) / determinant for column in range(3)) for row in range(3))


def adaptation(source_white, destination_white):
    """Bradford adaptation from one white to another."""
    inverse = invert(BRADFORD)
    source, destination = multiply(BRADFORD, source_white), multiply(BRADFORD, destination_white)
    gains = [destination[i] / source[i] for i in range(3)]
    return tuple(tuple(sum(inverse[row][cone] * gains[cone] * BRADFORD[cone][column] for cone in range(3))
                       for column in range(3)) for row in range(3))


def clamp(value, low=0.0, high=1.0):
    return max(low, min(high, value))


def decode_srgb(value):
    return value / 12.92 if value < 0.03928 else ((value + 0.055) / 1.055) ** 2.4


def encode_srgb(linear):
    if linear >= 1:
        return 1.0
    return 12.92 * linear if linear <= 0.00304 else 1.055 * linear ** (1 / 2.4) - 0.055


def compress_lab(t):
    return t ** (1 / 3) if t >= 0.008856451679035631 else 7.787037037037037 * t + 16 / 116


def expand_lab(u):
    return u ** 3 if u >= 6 / 29 else (u - 4 / 29) * 0.12841854934601665


def mix_inks(inks):
    """The Neugebauer sum: each primary weighted by the area that its inks, and only they, cover."""
    rgb = [0.0, 0.0, 0.0]
    for primary, inks_of_primary in zip(PRIMARIES, INKS_OF_PRIMARY):
        coverage = 1.0
        for ink, value in enumerate(inks):
            coverage *= value if inks_of_primary >> ink & 1 else 1 - value
        for channel in range(3):
            rgb[channel] += coverage * primary[channel]
    return [clamp(channel) for channel in rgb]


def xyz_to_lab(xyz):
    fx, fy, fz = (compress_lab(xyz[i] / WHITE_D50[i]) for i in range(3))
    return clamp(116 * fy - 16, 0, 100), clamp(500 * (fx - fy), -128, 127), clamp(200 * (fy - fz), -128, 127)


def lab_to_xyz(lab):
    fy = (lab[0] + 16) / 116
    return tuple(expand_lab(f) * WHITE_D50[i] for i, f in enumerate((fy + lab[1] / 500, fy, fy - lab[2] / 200)))


def separate(rgb):
    """Inks for an sRGB colour, with as much black as the colour holds."""
    cyan, magenta, yellow = (1 - channel for channel in rgb)
    black = min(cyan, magenta, yellow)
    if black >= 1 - 1e-4:
        return 0.0, 0.0, 0.0, black
    return tuple((ink - black) / (1 - black) for ink in (cyan, magenta, yellow)) + (black,)


def word(value):
    return struct.pack(">H", int(round(clamp(value, 0, MAX_WORD))))


def grid_points(dimensions, points):
    """The nodes of a grid, each coordinate 0 to 1, the last dimension varying fastest."""
    for index in range(points ** dimensions):
        node = []
        for _ in range(dimensions):
            node.append(index % points / (points - 1))
            index //= points
        yield node[::-1]


def straight_curve(entries):
    return b"".join(word(MAX_WORD * i / (entries - 1)) for i in range(entries))


def lut16(inputs, outputs, points, input_entries, values):
    identity = b"".join(struct.pack(">i", 0x10000 if row == column else 0) for row in range(3) for column in range(3))
    head = b"mft2" + bytes(4) + bytes((inputs, outputs, points, 0)) + identity
    head += struct.pack(">HH", input_entries, STRAIGHT_ENTRIES)
    return (head + straight_curve(input_entries) * inputs + b"".join(values) +
            straight_curve(STRAIGHT_ENTRIES) * outputs)


def encoded_lab(inks, to_d50):
    """The model's colour for the inks, in the Lab encoding of a lut16, unrounded."""
    linear = [decode_srgb(channel) for channel in mix_inks(inks)]
    lightness, a, b = xyz_to_lab(multiply(to_d50, multiply(LINEAR_SRGB_TO_XYZ, linear)))
    return [lightness * LIGHTNESS_SCALE, (a + CHROMA_OFFSET) * CHROMA_SCALE, (b + CHROMA_OFFSET) * CHROMA_SCALE]


def interpolation_weights(inks):
    """The nodes of the forward grid, and their weights, from which Little CMS interpolates the inks: linearly along
    the first input, tetrahedrally over the other three."""
    last = FORWARD_GRID_POINTS - 1
    base = [min(int(ink * last), last - 1) for ink in inks]
    fractions = [ink * last - low for ink, low in zip(inks, base)]
    order = sorted(range(1, 4), key=lambda axis: -fractions[axis])
    steps = [fractions[axis] for axis in order]
    tetrahedral = [1 - steps[0], steps[0] - steps[1], steps[1] - steps[2], steps[2]]
    weights = {}
    for first, first_weight in ((base[0], 1 - fractions[0]), (base[0] + 1, fractions[0])):
        corner = [first] + base[1:]
        for step, weight in enumerate(tetrahedral):
            if step:
                corner[order[step - 1]] += 1
            index = 0
            for coordinate in corner:
                index = index * FORWARD_GRID_POINTS + coordinate
            weights[index] = weights.get(index, 0) + first_weight * weight
    return weights


def solve(matrix, columns):
    """Gaussian elimination with partial pivoting of a square system with several right-hand sides."""
    size = len(matrix)
    rows = [matrix[i][:] + columns[i][:] for i in range(size)]
    for pivot in range(size):
        best = max(range(pivot, size), key=lambda row: abs(rows[row][pivot]))
        rows[pivot], rows[best] = rows[best], rows[pivot]
        for row in range(size):
            if row != pivot and rows[row][pivot]:
                factor = rows[row][pivot] / rows[pivot][pivot]
                rows[row] = [a - factor * b for a, b in zip(rows[row], rows[pivot])]
    return [[value / rows[i][i] for value in rows[i][size:]] for i in range(size)]


def build_forward():
    to_d50 = adaptation(WHITE_D65, WHITE_D50)
    nodes = list(grid_points(4, FORWARD_GRID_POINTS))
    values = [encoded_lab(inks, to_d50) for inks in nodes]
    fitted = [i for i, inks in enumerate(nodes) if any(0 < ink < 1 for ink in inks)]
    column = {node: i for i, node in enumerate(fitted)}
    # The normal equations of the least squares over the samples, less what the exact primaries contribute.
    normal = [[0.0] * len(fitted) for _ in fitted]
    right = [[0.0] * 3 for _ in fitted]
    for inks in grid_points(4, FITTED_SAMPLES):
        weights = interpolation_weights(inks)
        residual = encoded_lab(inks, to_d50)
        for node, weight in weights.items():
            if node not in column:
                residual = [r - weight * v for r, v in zip(residual, values[node])]
        free = [(column[node], weight) for node, weight in weights.items() if node in column]
        for i, weight in free:
            for j, other in free:
                normal[i][j] += weight * other
            right[i] = [r + weight * v for r, v in zip(right[i], residual)]
    for node, solution in zip(fitted, solve(normal, right)):
        values[node] = solution
    return lut16(4, 3, FORWARD_GRID_POINTS, FORWARD_INPUT_ENTRIES, [b"".join(word(v) for v in value)
                                                                      for value in values])


def build_reverse():
    to_d65 = adaptation(WHITE_D50, WHITE_D65)
    values = []
    for node in grid_points(3, REVERSE_GRID_POINTS):
        encoded = [position * MAX_WORD for position in node]
        lab = (encoded[0] / LIGHTNESS_SCALE, encoded[1] / CHROMA_SCALE - CHROMA_OFFSET,
               encoded[2] / CHROMA_SCALE - CHROMA_OFFSET)
        linear = multiply(XYZ_TO_LINEAR_SRGB, multiply(to_d65, lab_to_xyz(lab)))
        inks = separate([encode_srgb(clamp(channel)) for channel in linear])
        values.append(b"".join(word(ink * MAX_WORD) for ink in inks))
    return lut16(3, 4, REVERSE_GRID_POINTS, STRAIGHT_ENTRIES, values)


def s15_fixed16(value):
    return struct.pack(">i", int(round(value * 0x10000)))


def xyz_tag(xyz):
    return b"XYZ " + bytes(4) + b"".join(s15_fixed16(v) for v in xyz)


def pad(data):
    return data + bytes(-len(data) % 4)


def build_profile():
    tags = [(b"wtpt", xyz_tag(WHITE_D50)), (b"A2B1", build_forward()), (b"B2A1", build_reverse())]
    offset = HEADER_SIZE + 4 + TAG_ENTRY_SIZE * len(tags)
    table, body = struct.pack(">I", len(tags)), b""
    for signature, data in tags:
        table += signature + struct.pack(">II", offset + len(body), len(data))
        body += pad(data)
    size = HEADER_SIZE + len(table) + len(body)
    header = (struct.pack(">I", size) + b"lcms" + struct.pack(">I", VERSION) + b"prtr" + b"CMYK" + b"Lab " +
              struct.pack(">6H", *CREATION_DATE) + b"acsp" + bytes(4) + bytes(4) + bytes(4) + bytes(4) + bytes(8) +
              struct.pack(">I", RELATIVE_COLORIMETRIC) + b"".join(s15_fixed16(v) for v in WHITE_D50) + b"lcms")
    header += bytes(HEADER_SIZE - len(header))
    return header + table + body


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", type=Path, required=True, help="the source file to write")
    arguments = parser.parse_args()

    profile = build_profile()
    rows = textwrap.wrap(", ".join(f"0x{byte:02X}" for byte in profile), 116)
    arguments.output.write_text(
        "// SPDX-License-Identifier: Apache-2.0\n"
        "// Written by scripts/generate_cmyk_profile.py; change the script, not this file.\n"
        '#include "color/cms/built_in_cmyk_profile.h"\n\n'
        "namespace DOC {\n"
        "namespace {\n\n"
        "constexpr uint8_t kProfile[] = {\n" +
        "\n".join(f"    {row}" for row in rows) +
        "};\n\n"
        "}  // namespace\n\n"
        "std::span<const uint8_t> GetBuiltInCMYKProfileData() { return kProfile; }\n\n"
        "}  // namespace DOC\n")


if __name__ == "__main__":
    main()
