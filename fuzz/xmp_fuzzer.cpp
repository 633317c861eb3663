// SPDX-License-Identifier: Apache-2.0
// Reads a packet strictly, then validates, repairs, compares and writes what it holds.

#include "base/error_handler.h"
#include "streams/memory_stream.h"
#include "xmp/compare.h"
#include "xmp/packet.h"
#include "xmp/repair.h"
#include "xmp/schema/builtin.h"
#include "xmp/schema/validator.h"

// The schema sets are built on the URI pool of the packet's own metadata, and validation and
// repair take the same PDF/A-2 set. The repaired metadata then goes back into the packet, so it is
// what gets written. An input that yields no packet ends early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZEB::CErrorHandler errors;
  errors.SetThreshold(ZEB::TReportThreshold::Everything);
  const auto input = ZEB::MakeObject<ZEB::CMemoryStream>(std::span(data, size));
  const auto packet = XMP::CPacket::Read(input, {.strict = true}, nullptr, &errors).packet;
  if (!packet) return 0;

  XMP::CMeta& meta = *packet->GetMeta();
  XMP::CBuiltinSchemaPools sets(meta.GetUriPool());
  const XMP::CSchemaDescriptionPool* schemas = sets.Get(XMP::TSchemaSet::ePdfa2);
  XMP::CValidator().Validate(meta, schemas, XMP::kValidateForPdfa | XMP::TValidateOption::eStrictValues,
                             XMP::TExtensionSchemas::eRead);
  const auto repaired = XMP::CRepair().Repair(meta, schemas, XMP::kRepairDescribed, XMP::TExtensionSchemas::eRead);
  XMP::CCompare().Compare(meta, *repaired);
  // The comparison comes first, since meta refers to the metadata that is replaced here.
  packet->SetMeta(repaired);
  packet->Write(ZEB::MakeObject<ZEB::CMemoryStream>());
  return 0;
}
