// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DOC {
class CColorSpace;
class CColorTransform;
}  // namespace DOC

// Colour conversion for the rasteriser. Every span generator and surface works with 8-bit samples in the colour space
// of the surface it paints into; these transforms bring pixels and single colours there.
//
// Two sample layouts exist. A bare sample is one byte per component. A pixel of a surface has an alpha and a shape byte
// in front of its components. CMYK pixels are stored complemented (255 - ink), so that 255 everywhere is white in every
// space; bare CMYK samples hold ink values.
namespace REN {

// A component of 0 to 1 as a byte: truncated, as the rasteriser converts colours, or rounded. Values outside are held
// to the range, and NaN is 0.
constexpr uint8_t TruncateToByte(double unit) {
  return unit > 0 ? static_cast<uint8_t>(unit < 1 ? unit * 255 : 255) : 0;
}
constexpr uint8_t RoundToByte(double unit) {
  return unit > 0 ? static_cast<uint8_t>(unit < 1 ? unit * 255 + 0.5 : 255) : 0;
}

// Turns a source's samples or pixels into its base or alternate space's samples: the colorant functions of a DeviceN
// space.
class CColorantFunction {
 public:
  virtual ~CColorantFunction() = default;

  // `count` samples of the source space to as many of the alternate space.
  virtual void MapSamples(const uint8_t* source, uint8_t* target, size_t count) = 0;
};

// Maps the process colorants of a DeviceN space straight onto CMYK, bypassing the tint transform.
class CMapFunction final : public CColorantFunction {
 public:
  static constexpr int kNone = -1;

  // `indices` gives, for cyan, magenta, yellow and black, the source component that supplies it, or kNone.
  CMapFunction(int sourceComponents, const int (&indices)[4]);

  void MapSamples(const uint8_t* source, uint8_t* target, size_t count) override;
  // The same on colour values: an unsupplied ink is 0.
  void MapColor(std::span<const double> source, std::span<double, 4> target) const;

 private:
  int m_sourceComponents;
  int m_indices[4];
};

// Runs the tint transform of a DeviceN space, once per distinct sample value.
class CTintFunction final : public CColorantFunction {
 public:
  // The alternate space has at most kMaxOutputs components.
  static constexpr int kMaxOutputs = 8;

  explicit CTintFunction(const DOC::CColorSpace& space);

  void MapSamples(const uint8_t* source, uint8_t* target, size_t count) override;

 private:
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };

  const DOC::CColorSpace& m_space;
  int m_sourceComponents;
  int m_outputComponents;
  // Source sample bytes to the alternate sample bytes, packed first byte highest. Never emptied.
  std::unordered_map<std::string, uint64_t, THash, std::equal_to<>> m_memo;
};

// Converts pixels from one colour space and layout into pixels of a target space, and single colours into one target
// pixel. It chooses its method once, when it is made: a copy, fixed device formulas, an ICC transform, a 256-entry
// table for Indexed and Separation sources, or two stages through the alternate space of a DeviceN source.
class CColorTransform {
 public:
  // `sourceSize` is the bytes of one source sample (components, or components + 2 for pixels), `targetSize` those of a
  // target pixel (components + 2). Neither space is owned; both must outlive the transform.
  CColorTransform(const DOC::CColorSpace& source, const DOC::CColorSpace& target, size_t sourceSize, size_t targetSize);
  ~CColorTransform();
  CColorTransform(const CColorTransform&) = delete;
  CColorTransform& operator=(const CColorTransform&) = delete;

  size_t GetSourceSize() const { return m_sourceSize; }
  size_t GetTargetSize() const { return m_targetSize; }

  // Converts `count` samples or pixels. A bare source gives each target pixel `alpha` as alpha and shape; a pixel
  // source hands its own two bytes on. A conversion that is not provided for writes nothing and traces.
  void Convert(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha);
  // One colour of the source space into one target pixel with alpha 255: each component is cut to its range and
  // truncated to a byte.
  void ConvertColor(std::span<const double> components, uint8_t* target);

 private:
  enum class TMode : uint16_t;

  void Build(const DOC::CColorSpace& source, const DOC::CColorSpace& target);
  void BuildProfileOrDevice(const DOC::CColorSpace& source, const DOC::CColorSpace& target);
  void BuildTable(const DOC::CColorSpace& source, const DOC::CColorSpace& target);
  void BuildTwoStage(const DOC::CColorSpace& source, const DOC::CColorSpace& target);

  bool IsPixelSource() const { return m_sourceSize != static_cast<size_t>(m_sourceComponents); }
  void ConvertDevice(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha);
  void ConvertThroughTable(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) const;
  void ConvertThroughProfile(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha);
  void ConvertTwoStage(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha);
  void ConvertBySpace(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha);
  void CopyLeadingBytes(const uint8_t* source, uint8_t* target, size_t count, uint8_t alpha) const;

  size_t m_sourceSize;
  size_t m_targetSize;
  int m_sourceComponents;
  int m_targetComponents;
  TMode m_mode;
  const DOC::CColorSpace* m_source;
  const DOC::CColorSpace* m_target;
  // Kept only when a range differs from [0, 1].
  std::vector<double> m_ranges;
  std::vector<uint8_t> m_table;
  std::unique_ptr<DOC::CColorTransform> m_ownedProfileTransform;
  const DOC::CColorTransform* m_profileTransform = nullptr;
  std::unique_ptr<CColorTransform> m_nested;
  std::unique_ptr<CColorantFunction> m_function;
  // Work rows, so that a conversion runs once per span and not once per pixel.
  std::vector<uint8_t> m_inputRow;
  std::vector<uint8_t> m_outputRow;
};

// The transforms of one renderer, made on first request and kept for its life. Every surface of the renderer points to
// the same cache.
class CColorTransformCache {
 public:
  // None when either space is missing.
  CColorTransform* GetTransform(const DOC::CColorSpace* source, const DOC::CColorSpace* target, size_t sourceSize,
                                size_t targetSize);

 private:
  struct TKey {
    const DOC::CColorSpace* source;
    const DOC::CColorSpace* target;
    size_t sourceSize;
    size_t targetSize;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& key) const;
  };

  std::unordered_map<TKey, std::unique_ptr<CColorTransform>, TKeyHash> m_transforms;
};

}  // namespace REN
