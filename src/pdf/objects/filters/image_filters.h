// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

// The filters that depend on the image whose data they process.
namespace PDF {

struct CFilterRequest {
  // The source of a decoder, or the target of an encoder.
  const ZEB::CStreamPtr& stream;
  const CObjectPtr& object;
  const CObjectPtr& parameters;
};

ZEB::CStreamPtr CreateCCITTFaxDecoder(const CFilterRequest& request);
ZEB::CStreamPtr CreateCCITTFaxEncoder(const CFilterRequest& request);
// For PDF/A, also checks the segments of the data.
ZEB::CStreamPtr CreateDCTDecoder(const CFilterRequest& request);
ZEB::CStreamPtr CreateDCTEncoder(const CFilterRequest& request);
ZEB::CStreamPtr CreateJBIG2Decoder(const CFilterRequest& request);
ZEB::CStreamPtr CreateJBIG2Encoder(const CFilterRequest& request);
// Also checks the data, and gives the image the ColorSpace and BitsPerComponent that it lacks.
ZEB::CStreamPtr CreateJPXDecoder(const CFilterRequest& request);
ZEB::CStreamPtr CreateJPXEncoder(const CFilterRequest& request);

}  // namespace PDF
