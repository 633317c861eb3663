// SPDX-License-Identifier: Apache-2.0
#include <map>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/walk_guards.h"
#include "color/cms/parameter_text.h"
#include "color/spaces/calibrated_color_spaces.h"
#include "color/spaces/color_space.h"
#include "color/spaces/color_space_store.h"
#include "color/spaces/device_n_color_space.h"
#include "streams/hash.h"

namespace PDF {
namespace {

using TKey = std::optional<std::string>;

std::string ToText(const ZEB::CHashMD5::Digest& digest) { return ZEB::ToLower(ZEB::ToHex(digest)); }

// A direct object has no number to stand for it, so it yields no key, and neither does a Join that
// includes it.
TKey NumberOf(const CObjectPtr& reference) {
  return reference.IsIndirect() ? TKey(std::to_string(reference.GetObjNumber())) : std::nullopt;
}

// Nothing if a part is missing.
TKey Join(std::initializer_list<TKey> parts) {
  std::string key;
  for (const TKey& part : parts) {
    if (!part) return std::nullopt;
    key += (key.empty() ? "" : "_") + *part;
  }
  return key;
}

template <size_t Count>
std::string ParametersOf(const CObjectPtr& array, std::array<double, Count> values) {
  // An entry that is no array keeps the values passed in, so it gets the same text as one that is
  // left out.
  for (int i = 0; array.IsArray() && i < int{Count}; ++i) values[i] = array[i].GetRealValue(values[i]);
  return DOC::FormatParameters(values);
}

TKey CalibratedKey(const char* prefix, const CObjectPtr& dictionary) {
  return Join({prefix, ParametersOf<3>(dictionary["WhitePoint"], {}), ParametersOf<3>(dictionary["BlackPoint"], {})});
}

// Builds a key by walking the object: each family has a prefix, followed by the keys, numbers or
// hashes of its parts. KeyOf and Build call each other for nested spaces and share m_depth. A part
// without a key leaves the whole space without one.
class CKeyBuilder {
 public:
  TKey KeyOf(const CObjectPtr& object, size_t capacity = CColorSpace::kKeyCapacity) {
    // Ends the recursion for arrays that are nested too deep, which then have no key.
    const ZEB::CDepthGuard depth(m_depth, CColorSpaceStore::kMaxDepth);
    TKey key = depth ? Build(object, capacity) : std::nullopt;
    // Most nested parts are held to the default capacity, whatever the caller asked for;
    // one-element arrays and Pattern pass the caller's on.
    return key && key->size() < capacity ? key : std::nullopt;
  }

 private:
  TKey Build(const CObjectPtr& object, size_t capacity) {
    // The slash keeps a name apart from the joined keys: a space named R_12 gives /R_12, while
    // object 12 gives R_12.
    if (object.IsName()) return object.GetName().empty() ? std::nullopt : TKey('/' + std::string(object.GetName()));
    // Comes before the array test, so an indirect array is known by its number and its content is
    // not read.
    if (object.IsIndirect()) return Join({"R", NumberOf(object)});
    if (!object.IsArray()) return std::nullopt;
    // [/DeviceRGB] gets the same key as /DeviceRGB.
    if (object.GetSize() == 1) return KeyOf(object[0], capacity);

    const CObjectPtr family = object[0], first = object[1];
    if (family.EqualsName("ICCBased")) return Join({"icc", NumberOf(first)});
    if (family.EqualsAnyName({"Indexed", "I"})) {
      // [/Indexed /DeviceRGB 255 12 0 R] gives I_/DeviceRGB_255_12.
      return Join({"I", KeyOf(first), std::to_string(object[2].GetIntegerValue()), LookupKey(object[3])});
    }
    if (family.EqualsName("Separation")) {
      return Join({"S", std::string(first.GetName()), KeyOf(object[2]), NumberOf(object[3])});
    }
    if (family.EqualsName("CalGray")) {
      const CObjectPtr gamma = first["Gamma"];
      // The 1 matches the default of m_gamma in CCalGrayColorSpace, so leaving Gamma out and
      // stating 1 give one key.
      return Join({CalibratedKey("CG", first), DOC::FormatParameter(gamma.IsNumber() ? gamma.GetRealValue() : 1)});
    }
    if (family.EqualsName("CalRGB")) {
      return Join({CalibratedKey("CR", first), ParametersOf(first["Gamma"], CCalRGBColorSpace::kDefaultGamma),
                   ParametersOf(first["Matrix"], CCalRGBColorSpace::kDefaultMatrix)});
    }
    if (family.EqualsName("Pattern")) return Join({"P", KeyOf(first, capacity)});
    if (family.EqualsName("DeviceN")) {
      return Join({IsNChannel(object) ? "NC" : "DN", KeyOf(object[2]), NumberOf(object[3]), ColorantsKey(object)});
    }
    return std::nullopt;
  }

  static TKey LookupKey(const CObjectPtr& lookup) {
    if (lookup.IsIndirect() || !lookup.IsString()) return NumberOf(lookup);
    // A palette in a direct string can be longer than the key may be, so a digest of fixed length
    // takes its place.
    return ToText(ZEB::CHashMD5::Of(ZEB::AsBytes(lookup.GetStringValue())));
  }

  // Hashes each colorant's name with the key of its entry in Colorants, in the order listed, so
  // the same names in another order give another key.
  TKey ColorantsKey(const CObjectPtr& deviceN) {
    constexpr std::string_view kTerminator("\0", 1);
    const CObjectPtr colorants = deviceN[4]["Colorants"];
    // A name may be listed many times, at every level of nesting.
    std::map<std::string, TKey> keys;
    ZEB::CHashMD5 hash;
    for (const CObjectPtr& name : deviceN[1].Elements()) {
      if (!name.IsName()) return std::nullopt;
      // The empty text stands for a name without an entry in Colorants; nullopt means that its
      // entry has no key. Only the first occurrence of a name works out its key, and repeats reuse
      // it.
      const auto [entry, isNew] = keys.try_emplace(std::string(name.GetName()), "");
      if (const CObjectPtr colorant = colorants[entry->first]; colorant && isNew) entry->second = KeyOf(colorant);
      if (!entry->second) return std::nullopt;
      for (const std::string_view text : {entry->first.c_str(), entry->second->c_str()}) {
        hash.Update(text);
        // Marks where each text ends; without it, "ab" and "c" would hash like "a" and "bc".
        hash.Update(kTerminator);
      }
    }
    return ToText(hash.Final());
  }

  int m_depth = 0;
};

}  // namespace

std::optional<std::string> CColorSpace::GetKey(const CObjectPtr& object, size_t capacity) {
  // A fresh builder for each call starts the depth at 0.
  return CKeyBuilder().KeyOf(object, capacity);
}

}  // namespace PDF
