#pragma once

#include <string>

#include "pdf/document/signature_fields.h"

// The description of a signature that is to be made.
struct TQuarnelSignatureData : PDF::CSignatureFieldInfo {};

// One line that says how the certificate will be chosen; empty if nothing selects one.
std::u16string FormatCertificateSelector(const TQuarnelSignatureData& description);
