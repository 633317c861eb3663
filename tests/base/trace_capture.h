// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>

#include "base/trace.h"
#include "support/files.h"

namespace Support {

// Turns the trace on for a scope.
class CTraceCapture {
 public:
  CTraceCapture() { ZEB::CTracer::SetOutputFile(m_path); }
  ~CTraceCapture() { ZEB::CTracer::SetOutputFile({}); }

  std::string Read() const { return std::filesystem::exists(m_path) ? ReadFile(m_path) : ""; }

 private:
  CTempDir m_folder;
  std::string m_path = m_folder.Path("trace.csv");
};

}  // namespace Support
