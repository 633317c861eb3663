// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color_space_store.h"

#include <algorithm>
#include <iterator>

#include "base/scoped_value.h"
#include "color/spaces/calibrated_color_spaces.h"
#include "color/spaces/device_n_color_space.h"
#include "color/spaces/icc_based_color_space.h"
#include "color/spaces/indexed_color_space.h"
#include "color/spaces/named_color_spaces.h"
#include "color/spaces/separation_color_space.h"
#include "fonts/installed/library.h"
#include "pdf/objects/file.h"

namespace PDF {
namespace {

using TFamily = DOC::TColorSpaceFamily;
using TSpacePtr = ZEB::CObjectPtr<CColorSpace>;

// Turns PDF colour space objects into CColorSpace objects and reuses the ones it already knows.
// Create sends names to the shared device slots and arrays to CreateFromArray, which searches the
// indexes before it picks a maker from kArrayFamilies. A space's constructor receives the store
// and may call back into it for its parts, so building is recursive, and m_underConstruction
// bounds it. m_spaces owns what is made here, except the separate gray of GetDeviceGray, while the
// maps and m_shared hold plain pointers that are valid only as long as m_spaces keeps its entries.
template <class TSpace>
TSpacePtr Make(CColorSpaceStore& store, const CObjectPtr& array) {
  return ZEB::MakeObject<TSpace>(store, array);
}

TSpacePtr MakeDeviceN(CColorSpaceStore& store, const CObjectPtr& array) {
  return IsNChannel(array) ? Make<CNChannelColorSpace>(store, array) : Make<CDeviceNColorSpace>(store, array);
}

// ISO 32000-1, 8.6.5.1: CalCMYK is read as DeviceCMYK.
TSpacePtr MakeCalCMYK(CColorSpaceStore& store, const CObjectPtr&) {
  return store.GetDeviceColorSpace(TFamily::eDeviceCMYK);
}

struct CArrayFamily {
  std::string_view name;
  TSpacePtr (*make)(CColorSpaceStore&, const CObjectPtr&);
};

constexpr CArrayFamily kArrayFamilies[] = {
    {"CalGray", Make<CCalGrayColorSpace>},
    {"CalRGB", Make<CCalRGBColorSpace>},
    {"CalCMYK", MakeCalCMYK},
    {"Lab", Make<CLabColorSpace>},
    {"ICCBased", Make<CICCBasedColorSpace>},
    {"Indexed", Make<CIndexedColorSpace>},
    {"I", Make<CIndexedColorSpace>},
    {"Pattern", Make<CPatternColorSpace>},
    {"Separation", Make<CSeparationColorSpace>},
    {"DeviceN", MakeDeviceN},
};

struct CSharedFamily {
  std::string_view name;
  TFamily family;
};

// Names that need no parameters, long and abbreviated. Pattern is in both tables: as a bare name
// it gives the shared space, as an array it gets a space of its own that may have an underlying
// one.
constexpr CSharedFamily kSharedFamilies[] = {
    {"DeviceGray", TFamily::eDeviceGray}, {"G", TFamily::eDeviceGray},          {"DeviceRGB", TFamily::eDeviceRGB},
    {"RGB", TFamily::eDeviceRGB},         {"DeviceCMYK", TFamily::eDeviceCMYK}, {"CMYK", TFamily::eDeviceCMYK},
    {"Pattern", TFamily::ePattern},
};

TSpacePtr MakeShared(CColorSpaceStore& store, TFamily family) {
  switch (family) {
    case TFamily::eDeviceGray:
      return ZEB::MakeObject<CDeviceGrayColorSpace>(store);
    case TFamily::eDeviceRGB:
      return ZEB::MakeObject<CDeviceRGBColorSpace>(store);
    case TFamily::eDeviceCMYK:
      return ZEB::MakeObject<CDeviceCMYKColorSpace>(store);
    // Only ePattern gets here, because GetDeviceColorSpace turns the other families away first.
    // The space is given a bare name in place of an array.
    default:
      return Make<CPatternColorSpace>(store, MakeName("Pattern"));
  }
}

template <class TMap>
CColorSpace* Lookup(const TMap& spaces, const typename TMap::key_type& key) {
  const auto found = spaces.find(key);
  return found != spaces.end() ? found->second : nullptr;
}

}  // namespace

CColorSpaceStore::CColorSpaceStore(CFile* file, std::unique_ptr<DOC::CCMS> cms) : m_file(file), m_cms(std::move(cms)) {}

CColorSpaceStore::~CColorSpaceStore() = default;

DOC::CCMS& CColorSpaceStore::GetCMS() {
  if (!m_cms) m_cms = CLibrary::GetInstance().CreateColorManagement();
  return *m_cms;
}

CColorSpace* CColorSpaceStore::Create(const CObjectPtr& object) {
  if (object.IsName()) return CreateDevice(object.GetName());
  if (object.IsArray()) return CreateFromArray(object);
  // A bare stream is wrapped as [/ICCBased stream] and then takes the usual path. An error is
  // reported if that yields a space.
  if (object.IsStream()) return Tolerate(CreateFromArray(MakeArray({MakeName("ICCBased"), object})));
  return nullptr;
}

CColorSpace* CColorSpaceStore::Find(const CObjectPtr& object, const std::optional<std::string>& key) const {
  return key ? Lookup(m_byKey, *key) : Lookup(object.IsIndirect() ? m_byReference : m_keylessParts, object);
}

// Returns null for an array without a leading name, for an unknown family, and for one that the
// cycle guard stops.
CColorSpace* CColorSpaceStore::CreateFromArray(const CObjectPtr& array) {
  // An indirect array is known by its reference, so no key is computed for it. A direct array is
  // looked up by its key, which lets equal arrays in different places share one space.
  const std::optional<std::string> key = array.IsIndirect() ? std::nullopt : CColorSpace::GetKey(array);
  if (CColorSpace* known = Find(array, key)) return known;

  const CObjectPtr name = array[0];
  if (!name.IsName()) return nullptr;
  const CArrayFamily* family = std::ranges::find(kArrayFamilies, name.GetName(), &CArrayFamily::name);
  // Device names may also stand in an array: [/DeviceRGB] gives the shared space silently, while
  // [/DeviceRGB 1] gives the same space but reports an error for the surplus element.
  if (family == std::end(kArrayFamilies)) {
    CColorSpace* device = CreateDevice(name.GetName());
    return array.GetSize() > 1 ? Tolerate(device) : device;
  }

  // Declared before the guard so that it runs after it: locals are destroyed in reverse order, so
  // the outermost call has already left m_underConstruction when the count is tested. With the two
  // swapped, the count would still be 1 there and the keyless parts would never be dropped.
  const ZEB::CScopeExit forgetParts([this] {
    if (m_underConstruction.GetCount() == 0) m_keylessParts.clear();
  });
  const ZEB::CCycleGuard onPath(m_underConstruction, array, kMaxDepth);
  if (!onPath) return nullptr;

  // The maker finishes before emplace_back runs, so parts created on the way enter m_spaces ahead
  // of the space that uses them.
  CColorSpace* space = m_spaces.emplace_back(family->make(*this, array)).Get();
  // Registered only once complete. Until then an array that refers to itself is not found by Find,
  // and it is the guard that ends the recursion.
  if (key) {
    m_byKey[*key] = space;
  } else {
    (array.IsIndirect() ? m_byReference : m_keylessParts)[array] = space;
  }
  return space;
}

CColorSpace* CColorSpaceStore::Tolerate(CColorSpace* malformed) const {
  if (malformed) ZEB::ReportError(m_file, PDF_E_INVCS);
  return malformed;
}

CColorSpace* CColorSpaceStore::CreateDevice(std::string_view name) {
  const CSharedFamily* shared = std::ranges::find(kSharedFamilies, name, &CSharedFamily::name);
  return shared != std::end(kSharedFamilies) ? GetDeviceColorSpace(shared->family) : nullptr;
}

CColorSpace* CColorSpaceStore::GetDeviceColorSpace(TFamily family) {
  if (!IsDeviceFamily(family) && family != TFamily::ePattern) return nullptr;
  // A reference into m_shared, so that the assignment below fills the slot and later calls return
  // the same space.
  CColorSpace*& slot = m_shared[static_cast<size_t>(family)];
  if (!slot) slot = m_spaces.emplace_back(MakeShared(*this, family)).Get();
  return slot;
}

CColorSpace* CColorSpaceStore::GetDeviceColorSpaceWith(int components) {
  switch (components) {
    case 1:
      return GetDeviceColorSpace(TFamily::eDeviceGray);
    case 3:
      return GetDeviceColorSpace(TFamily::eDeviceRGB);
    case 4:
      return GetDeviceColorSpace(TFamily::eDeviceCMYK);
    default:
      return nullptr;
  }
}

CColorSpace* CColorSpaceStore::GetDeviceGray() {
  if (!m_deviceGray) m_deviceGray = MakeShared(*this, TFamily::eDeviceGray);
  return m_deviceGray.Get();
}

void CColorSpaceStore::Clear() {
  // The indexes go together with the spaces they point to; a slot left in m_shared would be
  // returned by the next GetDeviceColorSpace although its space is gone.
  m_byReference.clear();
  m_byKey.clear();
  m_shared = {};
  m_spaces.clear();
}

}  // namespace PDF
