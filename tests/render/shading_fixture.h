// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "pdf/document/document_fixture.h"

// Small shadings and patterns for the renderer's tests, in user space of a 200 x 200 page.
namespace PDF {

// Big-endian fields of a mesh stream: each value takes `bytes` bytes.
inline std::string Packed(std::initializer_list<uint32_t> values, int bytes) {
  std::string data;
  for (const uint32_t value : values) {
    // The mask keeps the low `bytes` bytes of a value and drops what lies above them: 300 in 2
    // bytes gives 01 2C. `bytes` may be at most 4, since shifting a 32-bit value by 32 or more is
    // undefined.
    for (int k = bytes - 1; k >= 0; --k) data += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  return data;
}

// Fields of any width from 1 to 32 bits, most significant bit first, padded to a whole byte at the end.
inline std::string PackedBits(std::initializer_list<std::pair<uint32_t, int>> fields) {
  std::string data;
  uint64_t pending = 0;
  int bits = 0;
  for (const auto& [value, width] : fields) {
    // At most 7 bits wait from the field before, so a 32-bit field needs 39 of the 64. The mask is
    // built from a 64-bit one because shifting a 32-bit one by 32 would be undefined.
    pending = pending << width | (value & ((uint64_t{1} << width) - 1));
    // Bits already written stay in the upper part of `pending`, and & 0xFF cuts them off. The
    // fields 101 (3 bits) and 11111 (5 bits) make 8 bits and give the byte BF.
    for (bits += width; bits >= 8; bits -= 8) data += static_cast<char>(pending >> (bits - 8) & 0xFF);
  }
  if (bits > 0) data += static_cast<char>(pending << (8 - bits) & 0xFF);
  return data;
}

// A vertex of a mesh of 16-bit coordinates over [0 200] and 8-bit RGB, with an 8-bit flag unless it is negative.
inline std::string MeshVertex(int flag, uint32_t x, uint32_t y, uint32_t r, uint32_t g, uint32_t b) {
  // Decode maps the result back to user space: 200 gives 65535, and 20 gives 6553, rounded down. A
  // value above 200 would need more than 16 bits and lose its top bits in Packed.
  const auto coordinate = [](uint32_t value) { return value * 65535 / 200; };
  return (flag >= 0 ? Packed({static_cast<uint32_t>(flag)}, 1) : std::string()) +
         Packed({coordinate(x), coordinate(y)}, 2) + Packed({r, g, b}, 1);
}

// Widths and Decode ranges must match what MeshVertex and MeshPatch pack: two bytes per
// coordinate, one per flag and per component.
inline constexpr std::string_view kMeshEntries =
    "/ColorSpace/DeviceRGB/BitsPerCoordinate 16/BitsPerComponent 8/BitsPerFlag 8/Decode[0 200 0 200 0 1 0 1 0 1]";

// A patch of 12 or 16 points, in the order of the stream, then four colours.
inline std::string MeshPatch(int flag, std::initializer_list<std::pair<uint32_t, uint32_t>> points,
                             std::initializer_list<uint32_t> colors) {
  std::string data = Packed({static_cast<uint32_t>(flag)}, 1);
  // Nothing checks the counts. Flag 0 takes 12 points (16 for a tensor patch) and four colours; a
  // patch that continues an edge gives just 8 points and two colours, as the second Coons patch
  // below does, since the rest comes from its predecessor.
  for (const auto& [x, y] : points) data += Packed({x * 65535 / 200, y * 65535 / 200}, 2);
  return data + Packed(colors, 1);
}

inline const std::string kRedToBlue = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
inline const std::string kYellowToGreen = "<</FunctionType 2/Domain[0 1]/C0[1 1 0]/C1[0 0.5 0]/N 1>>";

// The shadings of types 1 to 7 in DeviceRGB, as dictionaries or stream references.
struct CShadings {
  // Adds the streams to `pdf` while the members initialise, so the strings that refer to them are
  // of use only in a document made by this same builder.
  explicit CShadings(CPdfBuilder& pdf)
      : function(pdf.Add("<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0 1 0 1]/Matrix[160 0 0 160 20 20]/Function " +
                         pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{2 copy add 2 div}") +
                         ">>")),
        axial("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[30 40 170 160]/Function " + kRedToBlue +
              "/Extend[true true]>>"),
        radial("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[90 100 10 110 100 80]/Function " + kYellowToGreen +
               "/Extend[true false]>>"),
        freeForm(pdf.AddStream(std::string(kMeshEntries) + "/ShadingType 4",
                               MeshVertex(0, 20, 20, 255, 0, 0) + MeshVertex(0, 180, 30, 0, 255, 0) +
                                   MeshVertex(0, 60, 170, 0, 0, 255) + MeshVertex(1, 190, 190, 255, 255, 0) +
                                   MeshVertex(2, 10, 120, 0, 255, 255))),
        lattice(
            pdf.AddStream("/ShadingType 5/VerticesPerRow 3/ColorSpace/DeviceRGB/BitsPerCoordinate 16/BitsPerComponent 8"
                          "/Decode[0 200 0 200 0 1 0 1 0 1]",
                          MeshVertex(-1, 20, 20, 255, 0, 0) + MeshVertex(-1, 100, 30, 0, 255, 0) +
                              MeshVertex(-1, 180, 20, 0, 0, 255) + MeshVertex(-1, 30, 100, 255, 255, 0) +
                              MeshVertex(-1, 100, 110, 255, 255, 255) + MeshVertex(-1, 170, 100, 0, 0, 0) +
                              MeshVertex(-1, 20, 180, 0, 255, 255) + MeshVertex(-1, 100, 170, 255, 0, 255) +
                              MeshVertex(-1, 180, 180, 128, 128, 128))),
        coons(pdf.AddStream(
            std::string(kMeshEntries) + "/ShadingType 6",
            MeshPatch(0,
                      {{20, 20},
                       {20, 47},
                       {20, 73},
                       {20, 100},
                       {73, 110},
                       {126, 90},
                       {180, 100},
                       {180, 73},
                       {180, 47},
                       {180, 20},
                       {126, 30},
                       {73, 10}},
                      {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}) +
                MeshPatch(1,
                          {{180, 127}, {180, 153}, {180, 180}, {126, 180}, {73, 180}, {20, 180}, {20, 153}, {20, 127}},
                          {0, 255, 255, 255, 0, 255}))),
        tensor(pdf.AddStream(std::string(kMeshEntries) + "/ShadingType 7",
                             MeshPatch(0,
                                       {{20, 20},
                                        {20, 73},
                                        {20, 126},
                                        {20, 180},
                                        {73, 190},
                                        {126, 170},
                                        {180, 180},
                                        {180, 126},
                                        {180, 73},
                                        {180, 20},
                                        {126, 30},
                                        {73, 10},
                                        {60, 60},
                                        {73, 140},
                                        {140, 126},
                                        {126, 60}},
                                       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}))) {}

  // Red is x, green is y and blue their mean: (1, 0) gives (1, 0, 0.5). The Matrix spreads the
  // unit square over 20 to 180 on both axes.
  std::string function;
  std::string axial;
  // Extended at the start only: the inner circle is filled with yellow, and outside the outer
  // circle nothing is painted.
  std::string radial;
  // Five vertices make three triangles: the first three stand alone, flag 1 reuses the last two
  // corners and flag 2 the first and last corner of the triangle before.
  std::string freeForm;
  std::string lattice;
  // The second patch has flag 1 and takes over the edge from (20, 100) to (180, 100) with its
  // green and blue corners.
  std::string coons;
  std::string tensor;
};

}  // namespace PDF
