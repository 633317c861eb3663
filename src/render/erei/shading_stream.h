// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/bit_reader.h"
#include "base/geometry/rect.h"
#include "base/object.h"
#include "color/functions/function.h"
#include "color/spaces/color.h"
#include "pdf/objects/object_ptr.h"

namespace DOC {
class CColorSpace;
}  // namespace DOC
namespace ZEB {
class IErrorContext;
}  // namespace ZEB

namespace EREI {

// Whether each element of a mesh starts with an edge flag: all mesh types but the lattice (type 5) have one.
enum class TEdgeFlags : bool { No, Yes };

// Reads the elements of a mesh shading's stream (ISO 32000-1, 8.7.4.5.5 to 8.7.4.5.8): edge flags, points and colours
// packed as big-endian bit fields and mapped through the Decode ranges. The end of the data is a state of its own, so
// that every value, all ones included, can be told from it.
class CShadingStream : public ZEB::CObject {
 public:
  // The widest field of a point, a colour component or a flag.
  static constexpr uint32_t kMaxBits = 32;

  // `data` is the decoded stream of `shading`, none when it has none; `context` receives what cannot be drawn and may
  // be none.
  CShadingStream(std::optional<std::vector<uint8_t>> data, const PDF::CObjectPtr& shading,
                 const DOC::CColorSpace* space, TEdgeFlags flags, ZEB::IErrorContext* context);

  // Whether the mesh can be read: it has a stream, every width lies between 1 and 32 bits (flags up to 8), and the
  // space has at least one colour component.
  bool IsValid() const override;
  ZEB::IErrorContext* GetErrorContext() const { return m_context; }
  int GetComponentCount() const { return m_components; }

  // None at the end of the data, which ends the reading for good.
  std::optional<uint32_t> ReadValue(uint32_t bits);
  std::optional<uint32_t> ReadFlag() { return ReadValue(m_bitsPerFlag); }
  // False when the data ended before the point or the colour was complete.
  bool ReadPoint(PDF::CPoint& point);
  bool ReadColor(DOC::CColor& color);
  // The next vertex or patch starts at a byte.
  void AlignToByte() { m_reader.AlignToByte(); }
  bool IsAtEnd() const { return m_ended; }

 private:
  std::vector<uint8_t> m_data;
  ZEB::CBitReader m_reader;
  std::unique_ptr<PDF::CFunction> m_function;
  uint32_t m_bitsPerFlag = 8;
  uint32_t m_bitsPerCoordinate = 0;
  uint32_t m_bitsPerComponent = 0;
  int m_components = 0;
  // x minimum, x maximum, y minimum, y maximum.
  std::array<double, 4> m_coordinates{};
  std::array<double, DOC::kMaxComponents> m_minima{};
  std::array<double, DOC::kMaxComponents> m_maxima{};
  double m_coordinateMaximum = 0;
  double m_componentMaximum = 0;
  bool m_ended = false;
  bool m_hasData;
  ZEB::IErrorContext* m_context;
};

}  // namespace EREI
