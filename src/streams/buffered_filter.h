// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_input_stream.h"
#include "streams/buffered_output_stream.h"
#include "streams/filter.h"

namespace ZEB {

// A decode filter that takes its encoded bytes from m_input. Over an unusable source it is invalid and m_input is
// empty but never null.
class CBufferedDecodeFilter : public CDecodeFilter {
 public:
  // Stands right behind the last encoded byte that was consumed.
  CBufferedInputStream& GetBufferedSource() const { return *m_input; }

  bool SkipToEnd() override;
  bool IsValid() const override { return m_input->IsValid(); }
  bool Reset() override;
  size_t GetBlockSize() const override { return m_input->GetBlockSize(); }
  // OnRead, except that data cut short by a failing source end in kReadFailed.
  size_t ReadSome(std::span<uint8_t> buffer) override;

 protected:
  explicit CBufferedDecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  const CObjectPtr<CBufferedInputStream> m_input;
};

// An encode filter that puts its encoded bytes into m_output. Over an unusable target it is invalid and m_output
// takes nothing but is never null.
class CBufferedEncodeFilter : public CEncodeFilter {
 public:
  CBufferedOutputStream& GetBufferedTarget() const { return *m_output; }

  bool IsValid() const override { return m_output->IsValid(); }
  size_t GetBlockSize() const override { return m_output->GetBlockSize(); }
  bool HasWriteFailed() const override { return m_output->HasWriteFailed(); }

 protected:
  explicit CBufferedEncodeFilter(CStreamPtr target, IErrorContext* errorContext = nullptr);

  bool FlushTarget() override { return m_output->FlushBuffer(); }
  // The result for Write after `count` bytes were encoded: 0 if the target has failed.
  size_t Consumed(size_t count) { return HasWriteFailed() ? 0 : AdvancePosition(count); }

  const CObjectPtr<CBufferedOutputStream> m_output;
};

}  // namespace ZEB
