// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/object.h"
#include "base/synchronization.h"

namespace DOC {
class CCMS;
}

namespace ZEB {
template <typename T>
class IBasicStream;
class CIniFile;
}  // namespace ZEB

namespace PDF {

class CInstalledFontCollection;

// What all documents of a process share: the installed fonts, the font-name mapping and the default colour profiles.
// Each is made on first use. All operations are safe on any thread.
class CLibrary {
 public:
  using Stream = ZEB::IBasicStream<uint8_t>;

  static CLibrary& GetInstance();

  // Looks for "Fonts" and "Icc" in `moduleFolder`.
  CLibrary(std::string moduleFolder, const std::string& systemColorFolder);
  ~CLibrary();

  CInstalledFontCollection& GetInstalledFontCollection();
  // The contents of fonts.ini; null when there is none.
  const ZEB::CIniFile* GetFontMapping();

  // An empty name selects the default engine.
  std::unique_ptr<DOC::CCMS> CreateColorManagement(std::string_view engineName = {},
                                                   bool blackPointCompensation = false);

  // Empty when there is no such file, and the built-in profile applies.
  const std::string& GetDefaultRGBProfilePath() const { return m_rgbProfilePath; }
  const std::string& GetDefaultCMYKProfilePath() const { return m_cmykProfilePath; }

  // Each writes an ICC profile of version 2.
  bool WriteDefaultRGBProfile(Stream& output);
  bool WriteDefaultCMYKProfile(Stream& output);
  bool WriteDefaultGrayProfile(Stream& output);

 private:
  class CLibraryHandle;

  const std::string m_moduleFolder;
  const std::string m_rgbProfilePath;
  const std::string m_cmykProfilePath;
  ZEB::COnce m_mappingLoaded;
  ZEB::CObjectPtr<ZEB::CIniFile> m_mapping;
  ZEB::COnce m_collectionCreated;
  std::unique_ptr<CInstalledFontCollection> m_collection;
};

}  // namespace PDF
