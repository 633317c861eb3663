// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/library.h"

#include <new>
#include <utility>

#include "base/library.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "color/cms/lcms.h"
#include "fonts/installed/installed_font_collection.h"
#include "platform/font_folders.h"
#include "streams/file_stream.h"
#include "streams/ini_file.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "libdocmill";

// The library's own Icc folder is searched before the system's, so a profile shipped there wins
// over one of the same name. An empty result means neither folder has it, which WriteProfile
// answers with a built-in profile.
std::string FindProfile(const std::string& moduleFolder, const std::string& systemFolder, std::string_view name) {
  for (const std::string& folder : {moduleFolder + "/Icc", systemFolder}) {
    const std::string path = folder + '/' + std::string(name);
    if (ZEB::CFile(path).FindEntry()) return path;
  }
  return {};
}

// Null when there is no such file to read.
ZEB::CStreamPtr OpenIfPresent(const std::string& path) {
  if (path.empty() || !ZEB::CFile(path).FindEntry()) return {};
  // A file that exists can still fail to open. Turning that into null leaves callers one test for
  // both cases.
  ZEB::CStreamPtr file = ZEB::MakeObject<ZEB::CFileStream>(std::string_view(path), ZEB::OpenMode::Read);
  return file->IsValid() ? file : ZEB::CStreamPtr();
}

// Prefers the file at `path` and falls back to the built-in profile when the file is absent,
// unreadable, of another major version or of another color space. Once a file is accepted, its
// write result is final: the built-in one is not tried after a failed write, as `output` may
// already hold part of the first.
bool WriteProfile(const std::string& path, DOC::TProfileColorSpace colorSpace,
                  std::unique_ptr<DOC::ClcmsProfile> (*createBuiltIn)(), CLibrary::Stream& output) {
  // PDF/A-1 admits no later version.
  constexpr uint32_t kMajorVersion = 2;
  if (const ZEB::CStreamPtr file = OpenIfPresent(path)) {
    const DOC::ClcmsProfile profile(file);
    // The major version is the top byte: 0x02400000 >> 24 gives 2 and passes, 0x04200000 gives 4
    // and is refused.
    if (profile.IsValid() && profile.GetVersion() >> 24 == kMajorVersion && profile.GetColorSpace() == colorSpace) {
      return profile.WriteTo(output);
    }
  }
  const auto builtIn = createBuiltIn();
  return builtIn && builtIn->IsValid() && builtIn->WriteTo(output);
}

}  // namespace

// Owns the one instance, from its first use until the library is unloaded.
class CLibrary::CLibraryHandle : public ZEB::CLibraryHandle {
 public:
  constexpr CLibraryHandle() : ZEB::CLibraryHandle(Start, Stop) {}

  // Set by Start and emptied by Stop, so references from GetInstance dangle after the unload.
  static inline std::unique_ptr<PDF::CLibrary> s_instance;

 private:
  static bool Start(bool) {
    s_instance =
        std::make_unique<PDF::CLibrary>(ZEB::CLibrary::GetModuleDirectory(), Platform::GetColorProfileFolder());
    return true;
  }
  static void Stop() { s_instance.reset(); }
};

CLibrary& CLibrary::GetInstance() {
  static CLibraryHandle handle;
  // A reference cannot express failure, so a refused attach leaves as an exception, before
  // s_instance is dereferenced.
  if (!ZEB::CLibrary::Attach(handle)) throw std::bad_alloc();
  return *CLibraryHandle::s_instance;
}

// FindProfile reads m_moduleFolder, because the parameter has been moved from by then. That member
// must therefore stay declared before both profile paths, as members are initialized in order of
// declaration.
CLibrary::CLibrary(std::string moduleFolder, const std::string& systemColorFolder)
    : m_moduleFolder(std::move(moduleFolder)),
      m_rgbProfilePath(FindProfile(m_moduleFolder, systemColorFolder, "sRGB Color Space Profile.icm")),
      m_cmykProfilePath(FindProfile(m_moduleFolder, systemColorFolder, "USWebCoatedSWOP.icc")) {
  ZEB::TraceInfo(kComponent, "Initialized Velmora PDF Library, version %s", ZEB::CLibrary::GetVersion());
}

CLibrary::~CLibrary() { ZEB::TraceInfo(kComponent, "Uninitialized Velmora PDF Library"); }

CInstalledFontCollection& CLibrary::GetInstalledFontCollection() {
  m_collectionCreated.Call([this] {
    CFontSources sources = CFontSources::ForSystem();
    // Appended last, so a system folder, if there is one, stays at the front, which is loaded
    // ahead of the registry. Names go to the face added latest, so faces from here take over equal
    // names from the folders before.
    sources.folders.push_back(m_moduleFolder + "/Fonts");
    // The collection keeps this bare pointer, so m_mapping must not be replaced or destroyed
    // before m_collection.
    sources.mapping = GetFontMapping();
    m_collection = std::make_unique<CInstalledFontCollection>(std::move(sources));
  });
  return *m_collection;
}

// Null when there is no readable fonts.ini; the collection then applies no replacements.
const ZEB::CIniFile* CLibrary::GetFontMapping() {
  m_mappingLoaded.Call([this] {
    if (const ZEB::CStreamPtr file = OpenIfPresent(m_moduleFolder + "/Fonts/fonts.ini"))
      m_mapping = ZEB::CIniFile::Load(file);
  });
  return m_mapping.Get();
}

std::unique_ptr<DOC::CCMS> CLibrary::CreateColorManagement(std::string_view engineName, bool blackPointCompensation) {
  // Either path may be empty here, and the version and color space checks of WriteProfile are not
  // applied to them.
  auto cms = DOC::CCMS::Create(engineName, ZEB::PathToWide(m_rgbProfilePath), ZEB::PathToWide(m_cmykProfilePath));
  cms->SetBlackPointCompensation(blackPointCompensation);
  return cms;
}

bool CLibrary::WriteDefaultRGBProfile(Stream& output) {
  return WriteProfile(m_rgbProfilePath, DOC::TProfileColorSpace::eRGB, DOC::Clcms::CreateBuiltInRGBProfile, output);
}

bool CLibrary::WriteDefaultCMYKProfile(Stream& output) {
  return WriteProfile(m_cmykProfilePath, DOC::TProfileColorSpace::eCMYK, DOC::Clcms::CreateBuiltInCMYKProfile, output);
}

bool CLibrary::WriteDefaultGrayProfile(Stream& output) {
  // Without a path there is no file to prefer, so gray output comes from the built-in profile
  // every time.
  return WriteProfile({}, DOC::TProfileColorSpace::eGray, DOC::Clcms::CreateBuiltInGrayProfile, output);
}

}  // namespace PDF
