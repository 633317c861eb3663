// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/cms/cms.h"

namespace DOC {

// The classes of device that an ICC header names.
inline constexpr uint32_t kInputDeviceClass = 0x73636E72;    // 'scnr'
inline constexpr uint32_t kDisplayDeviceClass = 0x6D6E7472;  // 'mntr'
inline constexpr uint32_t kOutputDeviceClass = 0x70727472;   // 'prtr'
inline constexpr uint32_t kColorSpaceClass = 0x73706163;     // 'spac'

// The version of the ICC format that ISO 19005-1 names (ICC.1:1998-09), which every part of PDF/A allows.
inline constexpr double kWrittenProfileVersion = 2.2;

// An ICC profile. It is written as one of version 2.2, except one of another major version that was read from data:
// that is written back byte for byte, since its tag types are those of its own version.
class ClcmsProfile final : public CColorProfile {
 public:
  struct CCloser {
    void operator()(void* handle) const;
  };
  using THandle = std::unique_ptr<void, CCloser>;

  // Streams are read from their start. Data that are not a profile give an invalid object.
  explicit ClcmsProfile(ZEB::IByteStream& iccData);
  explicit ClcmsProfile(const ZEB::CStreamPtr& iccData);
  explicit ClcmsProfile(std::vector<uint8_t> iccData);
  // A profile built in memory. `recipe` holds all that it was built from.
  ClcmsProfile(THandle handle, std::span<const uint8_t> recipe);

  bool IsValid() const override { return m_handle != nullptr; }
  // Compares colour spaces and descriptions; a profile without description equals none.
  bool IsEqual(const CColorProfile* other) const override;
  int GetComponentCount() const override;
  TProfileColorSpace GetColorSpace() const override;
  TColorFormat GetFormat() const override;
  bool WriteTo(ZEB::IByteStream& stream) const override;
  bool SaveToFile(std::u16string_view path) const override;
  std::string GetFingerprint() const override;

  // As in the header: the major version is the top byte.
  uint32_t GetVersion() const;
  uint32_t GetDeviceClass() const;
  // In English; empty when there is none.
  const std::string& GetDescription() const;
  // The ICC data as read, or as built; empty on failure.
  std::vector<uint8_t> Serialize() const;

  void* GetHandle() const { return m_handle.get(); }

 private:
  TProfileColorSpace Classify(const char* complaint) const;
  // What Little CMS makes of the handle.
  std::vector<uint8_t> Save() const;

  std::vector<uint8_t> m_data;
  THandle m_handle;
  mutable std::string m_fingerprint;
  mutable std::string m_description;
};

// The description of the profile that the whole stream holds; empty when a read of it fails, so that a profile that
// breaks off is not described from what arrived.
std::string DescribeWholeProfile(const ZEB::CStreamPtr& iccData);

}  // namespace DOC
