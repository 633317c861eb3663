// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

// The namespace URIs that the library knows by heart.
namespace XMP::NS {

// RDF/XML and the packet wrapper.
inline constexpr std::u16string_view kXml = u"http://www.w3.org/XML/1998/namespace";
// RDF joins a namespace and a local name as they stand, so the final # matters: it separates the
// name, as in #type.
inline constexpr std::u16string_view kRdf = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The namespace of xmpmeta, the element that may enclose rdf:RDF. It need not look like a web
// address, as namespaces are only compared as text.
inline constexpr std::u16string_view kWrapper = u"adobe:ns:meta/";

// The predefined schemas of XMP.
inline constexpr std::u16string_view kDublinCore = u"http://purl.org/dc/elements/1.1/";
// Others here, such as kRights and kMediaManagement, begin with this text, so a namespace has to
// be compared whole and not by its beginning.
inline constexpr std::u16string_view kBasic = u"http://ns.adobe.com/xap/1.0/";
inline constexpr std::u16string_view kRights = u"http://ns.adobe.com/xap/1.0/rights/";
// UpdateInstanceHistory keeps InstanceID and History in this one.
inline constexpr std::u16string_view kMediaManagement = u"http://ns.adobe.com/xap/1.0/mm/";
inline constexpr std::u16string_view kJobTicket = u"http://ns.adobe.com/xap/1.0/bj/";
inline constexpr std::u16string_view kPagedText = u"http://ns.adobe.com/xap/1.0/t/pg/";
// Has no value in TWellKnownNamespace, and neither have kCameraRaw and kExifAux.
// CMeta::GetNamespace takes the constant itself.
inline constexpr std::u16string_view kDynamicMedia = u"http://ns.adobe.com/xmp/1.0/DynamicMedia/";
inline constexpr std::u16string_view kPdf = u"http://ns.adobe.com/pdf/1.3/";
inline constexpr std::u16string_view kPhotoshop = u"http://ns.adobe.com/photoshop/1.0/";
inline constexpr std::u16string_view kCameraRaw = u"http://ns.adobe.com/camera-raw-settings/1.0/";
inline constexpr std::u16string_view kExif = u"http://ns.adobe.com/exif/1.0/";
inline constexpr std::u16string_view kExifAux = u"http://ns.adobe.com/exif/1.0/aux/";
inline constexpr std::u16string_view kTiff = u"http://ns.adobe.com/tiff/1.0/";

// Their structure types and qualifiers.
inline constexpr std::u16string_view kColorant = u"http://ns.adobe.com/xap/1.0/g/";
// The text of kColorant followed by img/, yet a namespace of its own.
inline constexpr std::u16string_view kThumbnail = u"http://ns.adobe.com/xap/1.0/g/img/";
inline constexpr std::u16string_view kDimensions = u"http://ns.adobe.com/xap/1.0/sType/Dimensions#";
inline constexpr std::u16string_view kFont = u"http://ns.adobe.com/xap/1.0/sType/Font#";
// The fields of a history entry are in this namespace, under the prefix stEvt.
inline constexpr std::u16string_view kResourceEvent = u"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr std::u16string_view kResourceRef = u"http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
inline constexpr std::u16string_view kVersion = u"http://ns.adobe.com/xap/1.0/sType/Version#";
inline constexpr std::u16string_view kJob = u"http://ns.adobe.com/xap/1.0/sType/Job#";
inline constexpr std::u16string_view kIdentifierQualifier = u"http://ns.adobe.com/xmp/Identifier/qual/1.0/";

// ISO 19005 and ISO 14289.
inline constexpr std::u16string_view kPdfaId = u"http://www.aiim.org/pdfa/ns/id/";
// Unlike kPdfaId, this and the four after it have no value in TWellKnownNamespace. It ends in a
// slash where those four end in #, and the ending is part of the name.
inline constexpr std::u16string_view kPdfaExtension = u"http://www.aiim.org/pdfa/ns/extension/";
inline constexpr std::u16string_view kPdfaSchema = u"http://www.aiim.org/pdfa/ns/schema#";
inline constexpr std::u16string_view kPdfaProperty = u"http://www.aiim.org/pdfa/ns/property#";
inline constexpr std::u16string_view kPdfaType = u"http://www.aiim.org/pdfa/ns/type#";
inline constexpr std::u16string_view kPdfaField = u"http://www.aiim.org/pdfa/ns/field#";
inline constexpr std::u16string_view kPdfuaId = u"http://www.aiim.org/pdfua/ns/id/";

// Electronic invoices.
inline constexpr std::u16string_view kZugferdRc = u"urn:ferd:pdfa:invoice:rc#";
inline constexpr std::u16string_view kZugferd1 = u"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#";
// Cannot be derived from kZugferd1 by exchanging 1p0 for 2p0, because ferd becomes zugferd as
// well.
inline constexpr std::u16string_view kZugferd2 = u"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#";
inline constexpr std::u16string_view kFacturX = u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// Our own.
inline constexpr std::u16string_view kSchemaCustom = u"http://ns.norvane.example/ns/pdfa/schema/custom#";
inline constexpr std::u16string_view kOcr = u"http://ns.norvane.example/xmp/ns/ocr/1#";
inline constexpr std::u16string_view kBarcode = u"http://ns.norvane.example/xmp/ns/ocr/barcode/1#";
inline constexpr std::u16string_view kPosition = u"http://ns.norvane.example/xmp/ns/position#";
inline constexpr std::u16string_view kProducerControl = u"http://ns.norvane.example/xmp/ns/prn/1#";
inline constexpr std::u16string_view kControlData = u"http://ns.norvane.example/xmp/ns/prn/control/1#";

}  // namespace XMP::NS
