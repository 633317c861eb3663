// SPDX-License-Identifier: Apache-2.0
#include "api/com/type_library.h"

#include <iterator>

#include "api/product_name.h"
#include "quarnel/com/interfaces.h"

namespace COM {
namespace {

// Builds the descriptions and call tables by which the two interfaces are offered through
// IDispatch and the type library. The member lists are included twice, with these macros defined
// differently: first as rows of names and help, then as thunks. Both tables thus keep the same
// order, and a row and its thunk share an index. The end of the file joins them to the library
// description in the two CTypeInfo objects.
#define QUARNEL_COM_MEMBER(id, Kind, Name, isHidden, help, ...) \
  {id, DISPATCH_##Kind, #Name, #__VA_ARGS__, isHidden, help},
#define QUARNEL_COM_BARE_MEMBER(id, Kind, Name, isHidden, help) {id, DISPATCH_##Kind, #Name, "", isHidden, help},
constexpr TMember kSignatureMembers[] = {
#include "quarnel/com/signature_members.def"
};
constexpr TMember kConverterMembers[] = {
#include "quarnel/com/converter_members.def"
};
#undef QUARNEL_COM_MEMBER
#undef QUARNEL_COM_BARE_MEMBER

// Each member gets its own instance, so the table can hold plain function pointers of one type.
// The cast is valid only for objects that implement Interface, so a table must be paired with the
// right class.
template <class Interface, auto kMember>
HRESULT Thunk(IDispatch& object, CInvocation& invocation) {
  return invocation.Call(static_cast<Interface&>(object), kMember);
}

#define QUARNEL_COM_MEMBER(id, Kind, Name, ...) Thunk<Interface, &Interface::QUARNEL_COM_##Kind(Name)>,
#define QUARNEL_COM_BARE_MEMBER QUARNEL_COM_MEMBER
// The default argument gives the name Interface, which the macro text uses, its meaning for this
// table. The size is taken from the member table: one thunk too many would not compile.
template <class Interface = IPdfSignature>
constexpr CTypeInfo::TThunk kSignatureThunks[std::size(kSignatureMembers)] = {
#include "quarnel/com/signature_members.def"
};
template <class Interface = IQuarnel>
constexpr CTypeInfo::TThunk kConverterThunks[std::size(kConverterMembers)] = {
#include "quarnel/com/converter_members.def"
};
#undef QUARNEL_COM_MEMBER
#undef QUARNEL_COM_BARE_MEMBER

// An array of TEnumerator for each public header of constants.
#include "api/enumerations.inc"

// Only the pointer and count of the span are kept, so the array must live as long as the type, as
// the constants above do.
constexpr TType Interface(const char* name, const GUID& iid, const char* help, std::span<const TMember> members) {
  return {.name = name, .guid = iid, .help = help, .members = members.data(), .count = uint32_t(members.size())};
}

constexpr TType Enumeration(const char* name, std::span<const TEnumerator> enumerators) {
  return {.name = name, .enumerators = enumerators.data(), .count = uint32_t(enumerators.size())};
}

// The order matters: g_signatureInfo and g_converterInfo below take entries 0 and 1 by index.
constexpr TType kTypes[] = {
    Interface("IPdfSignature", IPdfSignature::kIID, "IPdfSignature Interface", kSignatureMembers),
    Interface("IQuarnel", IQuarnel::kIID, "IQuarnel Interface", kConverterMembers),
    Enumeration("TPDFCompliance", Enumerators::compliance),
    Enumeration("TPDFErrorCode", Enumerators::error_codes),
    Enumeration("TPDFConversionError", Enumerators::conversion_error),
    Enumeration("TPDFInvoiceType", Enumerators::invoice_type),
    {.name = "PdfSignature",
     .guid = CLSID_PdfSignature,
     .help = "PdfSignature Class",
     .defaultInterface = &IPdfSignature::kIID},
    {.name = "QuarnelAPI", .guid = CLSID_QuarnelAPI, .help = "Quarnel Class", .defaultInterface = &IQuarnel::kIID},
};

constexpr uint32_t kEnglishUnitedStates = 0x0409;

}  // namespace

const TTypeLibrary kTypeLibrary{"QuarnelAPILib", LIBID_QuarnelAPILib, QUARNEL_PRODUCT_NAME, 1, 0, kEnglishUnitedStates,
                                kTypes,          std::size(kTypes)};

// constinit has these built at compile time, so they are ready before any dynamic initialization
// that might use them.
constinit CTypeInfo g_signatureInfo(kTypeLibrary, kTypes[0], kSignatureThunks<>);
constinit CTypeInfo g_converterInfo(kTypeLibrary, kTypes[1], kConverterThunks<>);

}  // namespace COM
