#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "color/spaces/color_space_family.h"

namespace DOC {
class CCMS;
}

namespace PDF {

class CColorSpace;
class CDocument;

// Owns the colour spaces of one document, and the colour-management system that they share.
class CColorSpaceStore {
 public:
  explicit CColorSpaceStore(CDocument& document);
  ~CColorSpaceStore();

  // Keeps the space until the document is closed.
  CColorSpace* Keep(ZEB::CObjectPtr<CColorSpace> space);
  // In the order in which they were kept.
  size_t GetCount() const { return m_spaces.size(); }
  CColorSpace* GetAt(size_t index) const { return m_spaces[index].Get(); }

  // Kept spaces under their canonical key.
  CColorSpace* Find(const std::string& key) const;
  void Register(std::string key, CColorSpace* space) { m_spacesByKey[std::move(key)] = space; }

  // See the members of CDocument with these names.
  CColorSpace* GetDeviceColorSpace(DOC::TColorSpaceFamily family);
  CColorSpace* GetDeviceGray();
  DOC::CCMS* GetCMS();

  void Clear();

 private:
  CDocument& m_document;
  std::shared_ptr<DOC::CCMS> m_cms;
  std::vector<ZEB::CObjectPtr<CColorSpace>> m_spaces;
  std::unordered_map<std::string, CColorSpace*> m_spacesByKey;
  std::map<DOC::TColorSpaceFamily, CColorSpace*> m_deviceSpaces;
  ZEB::CObjectPtr<CColorSpace> m_deviceGray;
};

}  // namespace PDF
