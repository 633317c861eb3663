// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/walk_guards.h"
#include "color/spaces/color_space.h"

namespace PDF {

// Makes and owns the colour spaces of one document, and the colour-management system that they share.
class CColorSpaceStore {
 public:
  // How deep spaces may refer to each other.
  static constexpr int kMaxDepth = 32;

  // The store of the document that an indirect object belongs to; null if there is none.
  static CColorSpaceStore* Of(const CObjectPtr& object);

  // Errors go to the file, which may be null. Without a system, the library's is made on first use.
  explicit CColorSpaceStore(CFile* file = nullptr, std::unique_ptr<DOC::CCMS> cms = nullptr);
  ~CColorSpaceStore();

  CFile* GetFile() const { return m_file; }
  void SetFile(CFile* file) { m_file = file; }
  DOC::CCMS& GetCMS();

  // See the operations of the same names in CColorSpace.
  CColorSpace* Create(const CObjectPtr& object);
  CColorSpace* CreateDevice(std::string_view name);

  // The shared space of a device family or of Pattern; null for the other families.
  CColorSpace* GetDeviceColorSpace(DOC::TColorSpaceFamily family);
  // The shared device space with 1, 3 or 4 components; null for other counts.
  CColorSpace* GetDeviceColorSpaceWith(int components);
  // A second DeviceGray, which is not among GetSpaces and outlives Clear.
  CColorSpace* GetDeviceGray();

  // In the order in which they were completed. Creating a space may add to it, so walk it by index.
  const std::vector<ZEB::CObjectPtr<CColorSpace>>& GetSpaces() const { return m_spaces; }

  // Releases the spaces; to be called before the file is closed.
  void Clear();

 private:
  CColorSpace* Find(const CObjectPtr& object, const std::optional<std::string>& key) const;
  CColorSpace* CreateFromArray(const CObjectPtr& array);
  CColorSpace* Tolerate(CColorSpace* malformed) const;

  using TSpacesByObject = std::unordered_map<CObjectPtr, CColorSpace*>;

  CFile* m_file;
  std::unique_ptr<DOC::CCMS> m_cms;
  std::vector<ZEB::CObjectPtr<CColorSpace>> m_spaces;
  ZEB::CObjectPtr<CColorSpace> m_deviceGray;
  std::array<CColorSpace*, static_cast<size_t>(DOC::TColorSpaceFamily::ePattern) + 1> m_shared{};
  TSpacesByObject m_byReference;
  std::unordered_map<std::string, CColorSpace*> m_byKey;

  // While a space is under construction: the arrays on the way to it, and the parts that have no key.
  ZEB::CVisitedSet<CObjectPtr> m_underConstruction;
  TSpacesByObject m_keylessParts;
};

}  // namespace PDF
