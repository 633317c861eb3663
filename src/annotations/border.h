// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CAnnotation;

enum class TBorderStyle : uint32_t { Solid, Dashed, Beveled, Inset, Underline };

// Whether a dash array paints: it holds no negative length, and not all of its dashes have no length (an odd count
// repeats with dashes and gaps exchanged, so then every length counts).
bool PaintsDashes(std::span<const double> dashes);

// The border of an annotation (ISO 32000-1, 12.5.4). A new one has no width.
class CBaseAnnotBorder : public ZEB::CObject {
 public:
  static constexpr size_t kMaxDashCount = 10;

  bool IsValid() const override { return true; }

  virtual bool Load(const CObjectPtr& object) = 0;
  // A new array or dictionary.
  virtual CObjectPtr Save() const = 0;
  // The key of the annotation dictionary that takes it.
  virtual std::string_view GetKey() const = 0;

  virtual bool IsDashed() const = 0;
  // Whether it is the border of an annotation that describes none.
  virtual bool IsDefault() const;
  // Solid for a Border array, dashed or not.
  virtual TBorderStyle GetStyle() const { return TBorderStyle::Solid; }

  // A negative width, which no line may have, is drawn as the w operator reads it: as 0. The file's value is kept.
  double GetWidth() const { return std::max(m_width, 0.0); }
  // Whether it has the width 0, with which ISO 32000-1, 12.5.4, table 166, draws no border, or a negative one, which no
  // border may have and with which readers draw none either.
  bool HasNoWidth() const { return m_width <= 0; }
  std::span<const double> GetDashArray() const { return m_dashes; }
  // Drops values beyond kMaxDashCount, and marks the annotation as changed.
  virtual void SetDashArray(std::span<const double> dashes);

 protected:
  explicit CBaseAnnotBorder(CAnnotation* owner) : m_owner(owner) {}

  void ReadDashes(const CObjectPtr& array);

  double m_width = 0;
  std::vector<double> m_dashes;

 private:
  CAnnotation* m_owner;
};

// The Border array, without its corner radii.
class CAnnotBorder final : public CBaseAnnotBorder {
 public:
  explicit CAnnotBorder(CAnnotation* owner) : CBaseAnnotBorder(owner) {}
  // An invalid dash pattern makes the border invisible.
  CAnnotBorder(CAnnotation* owner, const CObjectPtr& array);

  bool Load(const CObjectPtr& array) override;
  CObjectPtr Save() const override;
  std::string_view GetKey() const override { return "Border"; }
  bool IsDashed() const override { return !m_dashes.empty(); }
};

// The border style dictionary.
class CAnnotBorderStyle final : public CBaseAnnotBorder {
 public:
  explicit CAnnotBorderStyle(CAnnotation* owner) : CBaseAnnotBorder(owner) {}
  CAnnotBorderStyle(CAnnotation* owner, const CObjectPtr& dictionary);

  bool Load(const CObjectPtr& dictionary) override;
  CObjectPtr Save() const override;
  std::string_view GetKey() const override { return "BS"; }
  bool IsDashed() const override { return m_style == TBorderStyle::Dashed && !m_dashes.empty(); }
  bool IsDefault() const override;
  TBorderStyle GetStyle() const override { return m_style; }
  void SetDashArray(std::span<const double> dashes) override;

 private:
  TBorderStyle m_style = TBorderStyle::Solid;
};

}  // namespace PDF
