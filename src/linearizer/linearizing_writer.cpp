// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/file/linearizing_writer.h"

#include "linearizer/output.h"

namespace PDF {
namespace {

class CLinearizingWriter final : public ILinearizingWriter {
 public:
  bool Open(std::string_view path, std::string_view password) override { return m_input.Open(path, password); }
  bool OpenMemory(std::span<const uint8_t> data, std::string_view password) override {
    return m_input.OpenMemory(data, password);
  }
  bool OpenStream(const ZEB::CStreamPtr& stream, std::string_view password) override {
    return m_input.Open(stream, password);
  }
  int GetPageCount() override { return m_input.GetPageCount(); }
  bool IsEncrypted() override { return m_input.IsEncrypted(); }
  bool Authenticate(std::string_view password) override { return m_input.Authenticate(password); }

  bool Create(std::string_view path) override { return m_output.Create(path); }
  bool CreateMemory() override {
    m_output.CreateMemory();
    return true;
  }
  bool CreateStream(const ZEB::CStreamPtr& stream) override { return m_output.Create(stream); }
  void SetPermissions(int32_t permissions) override { m_output.SetPermissions(permissions); }
  void SetEncryptionLevel(int keyLengthInBits) override { m_output.SetEncryptionLevel(keyLengthInBits); }
  void SetUserPassword(std::string_view password) override { m_output.TryPassword(password); }
  void SetOwnerPassword(std::string_view password) override { m_output.TryPasswordFallback(password); }

  bool WriteLinearized(bool openedWithEmptyPassword) override {
    using enum PDL::PDLOutput::TInputEncryption;
    const bool isWritten = m_output.WriteLinearized(m_input, openedWithEmptyPassword ? Keep : Drop);
    const bool isClosed = m_output.Close();
    m_input.Close();
    return isWritten && isClosed;
  }
  std::span<const uint8_t> GetMemory() override { return m_output.GetMemory(); }

 private:
  PDL::PDLInput m_input;
  PDL::PDLOutput m_output;
};

}  // namespace

std::unique_ptr<ILinearizingWriter> CreateLinearizingWriter() { return std::make_unique<CLinearizingWriter>(); }

}  // namespace PDF
