// SPDX-License-Identifier: Apache-2.0
// The predefined schemas of XMP, in the editions of 2004 and 2005.

#include "xmp/namespaces.h"
#include "xmp/schema/schema_table.h"

namespace XMP::Table {
namespace {

using enum TBuiltinKind;
using enum TCategory;
using enum TEdition;

// The deprecated property may still be used.
constexpr bool kOptional = false;

// Dublin Core Schema

constexpr SPropertyRow kDublinCoreProperties[] = {
    {u"contributor", u"bag ProperName", eExternal},
    {u"publisher", u"bag ProperName", eInternal},
    {u"coverage", u"Text", eExternal},
    {u"identifier", u"Text", eExternal},
    {u"source", u"Text", eExternal},
    {u"creator", u"seq ProperName", eExternal},
    {u"date", u"seq Date", eExternal},
    {u"description", u"lang alt", eExternal},
    {u"rights", u"lang alt", eExternal},
    {u"title", u"lang alt", eExternal},
    {u"format", u"MIMEType", eInternal},
    {u"language", u"bag Locale", eInternal},
    {u"relation", u"bag Text", eExternal},
    {u"subject", u"bag Text", eExternal},
    {u"type", u"bag open choice of Text", eExternal},
};

// XMP Basic Schema

constexpr SPropertyRow kBasicProperties[] = {
    {u"Advisory", u"bag XPath", eExternal},
    {u"BaseURL", u"URL", eInternal},
    {u"CreateDate", u"Date", eExternal},
    {u"MetadataDate", u"Date", eInternal},
    {u"ModifyDate", u"Date", eInternal},
    {u"CreatorTool", u"AgentName", eInternal},
    {u"Identifier", u"bag Text", eExternal},
    {u"Label", u"Text", eExternal, e2005},
    {u"Nickname", u"Text", eExternal},
    // The 2005 edition allows fractions of a star.
    {u"Rating", u"closed choice of Real", eExternal, e2005},
    {u"Thumbnails", u"alt Thumbnail", eInternal},
    {u"Author", u"ProperName", eExternal, eBoth, {NS::kDublinCore, u"creator"}},
    {u"Description", u"alt Text", eExternal, eBoth, {NS::kDublinCore, u"description"}},
    {u"Title", u"alt Text", eExternal, eBoth, {NS::kDublinCore, u"title"}},
};

// Rows in every schema name their value types by string, and the pool keeps types by name rather
// than by schema, so the kinds listed here serve other schemas too. Dublin Core declares no types
// of its own and still uses Text, Date, Locale and MIMEType. Some entries, such as URI and
// Integer, appear in no property of this schema but are needed by its structures or by other
// schemas. Words like bag, seq, alt, lang alt and the choices are part of the type string and need
// no entry.
constexpr TBuiltinKind kBasicBuiltinTypes[] = {eBoolean,    eDate, eInteger, eLocale, eReal, eMimeType,
                                               eProperName, eText, eUri,     eUrl,    eXPath};

// One flat structure covers several colour models, so a single swatch is not expected to fill all
// of these fields. The numeric types differ by model: cyan to black are Real, while red, green and
// blue are Integer. A field row holds just a name and a type; category, edition and replacement
// belong to property rows.
constexpr SFieldRow kColorantFields[] = {
    {u"swatchName", u"Text"},
    {u"mode", u"closed choice of Text"},
    {u"type", u"closed choice of Text"},
    {u"cyan", u"Real"},
    {u"magenta", u"Real"},
    {u"yellow", u"Real"},
    {u"black", u"Real"},
    {u"red", u"Integer"},
    {u"green", u"Integer"},
    {u"blue", u"Integer"},
    {u"L", u"Real"},
    {u"A", u"Integer"},
    {u"B", u"Integer"},
};

// Shared by properties of two schemas, MaxPageSize of Paged-Text and videoFrameSize of Dynamic
// Media, so a change here alters what both accept. An open choice resolves to its item type, so
// the unit has to be Text whatever word it holds.
constexpr SFieldRow kDimensionsFields[] = {
    {u"w", u"Real"},
    {u"h", u"Real"},
    {u"unit", u"open choice of Text"},
};

// Fields may be arrays as well as simple values: childFontFiles is an ordered list of Text inside
// each Font. As the Fonts property is itself a bag of Font, a reader meets an array within a
// structure within an array.
constexpr SFieldRow kFontFields[] = {
    {u"fontName", u"Text"},      {u"fontFamily", u"Text"},
    {u"fontFace", u"Text"},      {u"fontType", u"open choice of Text"},
    {u"versionString", u"Text"}, {u"composite", u"Boolean"},
    {u"fontFileName", u"Text"},  {u"childFontFiles", u"seq Text"},
};

// The image itself is carried as plain Text, so the type alone says nothing of whether its content
// can be decoded. The permitted formats are not listed either: a closed choice of Text names the
// item type and no values.
constexpr SFieldRow kThumbnailFields[] = {
    {u"height", u"Integer"},
    {u"width", u"Integer"},
    {u"format", u"closed choice of Text"},
    {u"image", u"Text"},
};

// Each row gives the name by which type strings refer to the structure, then the namespace and
// preferred prefix of its fields, then the fields. Colorant and Font are limited to 2005 because
// the rows that use them are too: Fonts, Colorants and the whole Dynamic Media schema. Dimensions
// and Thumbnail must stay in both editions, since MaxPageSize and Thumbnails have no edition limit
// and would otherwise refer to a type that 2004 lacks.
constexpr SStructRow kBasicStructures[] = {
    {u"Colorant", NS::kColorant, u"xapG", kColorantFields, e2005},
    {u"Dimensions", NS::kDimensions, u"stDim", kDimensionsFields},
    {u"Font", NS::kFont, u"stFnt", kFontFields, e2005},
    {u"Thumbnail", NS::kThumbnail, u"xapGImg", kThumbnailFields},
};

// XMP Rights Management Schema

constexpr SPropertyRow kRightsProperties[] = {
    {u"Certificate", u"URL", eExternal},
    {u"WebStatement", u"URL", eExternal},
    {u"Marked", u"Boolean", eExternal},
    {u"Owner", u"bag ProperName", eExternal},
    {u"UsageTerms", u"lang alt", eExternal},
    {u"Copyright", u"lang alt", eExternal, eBoth, {NS::kDublinCore, u"rights"}},
};

// XMP Media Management Schema

constexpr SPropertyRow kMediaManagementProperties[] = {
    {u"DerivedFrom", u"ResourceRef", eInternal},
    {u"ManagedFrom", u"ResourceRef", eInternal},
    {u"RenditionOf", u"ResourceRef", eInternal},
    {u"DocumentID", u"Text", eInternal},
    {u"InstanceID", u"Text", eInternal, e2005},
    {u"ManagerVariant", u"Text", eInternal},
    {u"RenditionParams", u"Text", eInternal},
    {u"VersionID", u"Text", eInternal},
    {u"History", u"seq ResourceEvent", eInternal},
    {u"Manager", u"AgentName", eInternal},
    {u"ManageTo", u"URI", eInternal},
    {u"ManageUI", u"URI", eInternal},
    {u"RenditionClass", u"RenditionClass", eInternal},
    {u"Versions", u"seq Version", eInternal},
    {u"LastURL", u"URL", eInternal},
    {u"SaveID", u"Integer", eInternal},
};

// These types have a name but neither fields nor a built-in kind. AgentName is also used outside
// this schema, by CreatorTool in XMP Basic, Producer and Creator in Adobe PDF and Software in
// TIFF, so removing it here would leave those without a definition. RenditionClass is the name of
// both a type and a property; the two are looked up separately and do not clash.
constexpr std::u16string_view kMediaManagementSimpleTypes[] = {u"AgentName", u"RenditionClass"};

// Reached through the History property, a seq of ResourceEvent, and through the event field of
// Version. The field instanceID is not the property InstanceID: XML names are case-sensitive, and
// the field lives in the structure's own namespace. That is why it needs no 2005 limit although
// the property has one.
constexpr SFieldRow kResourceEventFields[] = {
    {u"action", u"open choice of Text"}, {u"instanceID", u"Text"}, {u"parameters", u"Text"},
    {u"softwareAgent", u"AgentName"},    {u"when", u"Date"},
};

// Used by DerivedFrom, ManagedFrom and RenditionOf alike. Most fields repeat a property of the
// Media Management schema with a lower-case initial and the same type, for example manager and
// Manager, both AgentName. The two lists are not linked, so a type changed in one has to be
// changed in the other by hand.
constexpr SFieldRow kResourceRefFields[] = {
    {u"instanceID", u"Text"},      {u"documentID", u"Text"},
    {u"versionID", u"Text"},       {u"renditionClass", u"RenditionClass"},
    {u"renditionParams", u"Text"}, {u"manager", u"AgentName"},
    {u"managerVariant", u"Text"},  {u"manageTo", u"URI"},
    {u"manageUI", u"URI"},
};

// Structures can nest, as the event field is itself a ResourceEvent. A value of Versions is
// therefore followed by name through several steps: seq Version, then event as ResourceEvent, then
// softwareAgent as AgentName, which is a simple type and ends the chain.
constexpr SFieldRow kVersionFields[] = {
    {u"comments", u"Text"},       {u"event", u"ResourceEvent"}, {u"modifyDate", u"Date"},
    {u"modifier", u"ProperName"}, {u"version", u"Text"},
};

// The fields of each structure have a namespace of their own, apart from that of the schema and
// its xmpMM prefix. ResourceEvent and ResourceRef can thus both have an instanceID without sharing
// a qualified name.
constexpr SStructRow kMediaManagementStructures[] = {
    {u"ResourceEvent", NS::kResourceEvent, u"stEvt", kResourceEventFields},
    {u"ResourceRef", NS::kResourceRef, u"stRef", kResourceRefFields},
    {u"Version", NS::kVersion, u"stVer", kVersionFields},
};

// XMP Basic Job Ticket Schema

constexpr SPropertyRow kJobTicketProperties[] = {
    {u"JobRef", u"bag Job", eExternal},
};

// The fields have lower-case names in the stJob namespace, while the property that holds them,
// JobRef, is in xmpBJ. A checker has to switch namespace when it steps from the property into the
// structure.
constexpr SFieldRow kJobFields[] = {
    {u"name", u"Text"},
    {u"id", u"Text"},
    {u"url", u"URL"},
};

// The name Job must match the item type in "bag Job" of JobRef exactly, since that string is the
// only link between the property and this structure.
constexpr SStructRow kJobTicketStructures[] = {
    {u"Job", NS::kJob, u"stJob", kJobFields},
};

// XMP Paged-Text Schema

constexpr SPropertyRow kPagedTextProperties[] = {
    {u"MaxPageSize", u"Dimensions", eInternal},     {u"NPages", u"Integer", eInternal},
    {u"Fonts", u"bag Font", eInternal, e2005},      {u"Colorants", u"seq Colorant", eInternal, e2005},
    {u"PlateNames", u"seq Text", eInternal, e2005},
};

// XMP Dynamic Media Schema

constexpr SPropertyRow kDynamicMediaProperties[] = {
    {u"projectRef", u"ProjectLink", eInternal},
    {u"videoFrameRate", u"open choice of Text", eInternal},
    {u"videoFrameSize", u"Dimensions", eInternal},
    {u"videoPixelAspectRatio", u"Rational", eInternal},
    {u"fileDataRate", u"Rational", eInternal},
    {u"videoPixelDepth", u"closed choice of Text", eInternal},
    {u"videoColorSpace", u"closed choice of Text", eInternal},
    {u"videoAlphaMode", u"closed choice of Text", eExternal},
    {u"videoFieldOrder", u"closed choice of Text", eInternal},
    {u"pullDown", u"closed choice of Text", eInternal},
    {u"audioSampleType", u"closed choice of Text", eInternal},
    {u"audioChannelType", u"closed choice of Text", eInternal},
    {u"key", u"closed choice of Text", eInternal},
    {u"stretchMode", u"closed choice of Text", eInternal},
    {u"timeSignature", u"closed choice of Text", eInternal},
    {u"scaleType", u"closed choice of Text", eInternal},
    {u"videoAlphaPremultipleColor", u"Colorant", eExternal},
    {u"videoAlphaUnityIsTransparent", u"Boolean", eInternal},
    {u"loop", u"Boolean", eInternal},
    {u"videoCompressor", u"Text", eInternal},
    {u"audioCompressor", u"Text", eInternal},
    {u"speakerPlacement", u"Text", eExternal},
    {u"tapeName", u"Text", eExternal},
    {u"altTapeName", u"Text", eExternal},
    {u"scene", u"Text", eExternal},
    {u"shotName", u"Text", eExternal},
    {u"shotLocation", u"Text", eExternal},
    {u"logComment", u"Text", eExternal},
    {u"artist", u"Text", eExternal},
    {u"album", u"Text", eExternal},
    {u"genre", u"Text", eExternal},
    {u"copyright", u"Text", eExternal},
    {u"composer", u"Text", eExternal},
    {u"engineer", u"Text", eExternal},
    {u"instrument", u"Text", eExternal},
    {u"audioSampleRate", u"Integer", eInternal},
    {u"trackNumber", u"Integer", eExternal},
    {u"startTimecode", u"Timecode", eInternal},
    {u"altTimecode", u"Timecode", eExternal},
    {u"duration", u"Time", eInternal},
    {u"introTime", u"Time", eInternal},
    {u"outCue", u"Time", eInternal},
    {u"relativeTimestamp", u"Time", eInternal},
    {u"shotDate", u"Date", eExternal},
    {u"videoModDate", u"Date", eInternal},
    {u"audioModDate", u"Date", eInternal},
    {u"metadataModDate", u"Date", eInternal},
    {u"releaseDate", u"Date", eExternal},
    {u"markers", u"seq Marker", eInternal},
    {u"contributedMedia", u"bag Media", eInternal},
    {u"absPeakAudioFilePath", u"URI", eInternal},
    {u"relativePeakAudioFilePath", u"URI", eInternal},
    {u"tempo", u"Real", eInternal},
    {u"numberOfBeats", u"Real", eInternal},
    {u"timeScaleParams", u"timeScaleStretch", eInternal},
    {u"resampleParams", u"resampleStretch", eInternal},
    {u"beatSpliceParams", u"beatSpliceStretch", eInternal},
};

// Time in riseInTimeDuration is not a built-in kind but the structure defined by kTimeFields
// below, so this field holds a nested structure and not a text value. The same goes for each Time
// in this schema.
constexpr SFieldRow kBeatSpliceStretchFields[] = {
    {u"useFileBeatsMarker", u"Boolean"},
    {u"riseInDecibel", u"Real"},
    {u"riseInTimeDuration", u"Time"},
};

// Both startTime and duration are nested Time structures, while the position in location is a URI.
// Each entry of the markers property, a seq, is one such structure.
constexpr SFieldRow kMarkerFields[] = {
    {u"startTime", u"Time"},
    {u"duration", u"Time"},
    {u"comment", u"Text"},
    {u"name", u"Text"},
    {u"location", u"URI"},
    {u"target", u"Text"},
    {u"type", u"closed choice of Text"},
};

// Item type of the contributedMedia bag. The three kinds of reference here differ in type: path
// and webStatement are URI, and track is mere Text. In the Rights Management schema WebStatement
// is a URL instead, so the two are not interchangeable.
constexpr SFieldRow kMediaFields[] = {
    {u"path", u"URI"},      {u"track", u"Text"},      {u"startTime", u"Time"},
    {u"duration", u"Time"}, {u"managed", u"Boolean"}, {u"webStatement", u"URI"},
};

// The only user is projectRef, which holds a single link and not an array of them.
constexpr SFieldRow kProjectLinkFields[] = {
    {u"type", u"closed choice of Text"},
    {u"path", u"URI"},
};

// Even with one field this remains a structure: resampleParams must contain a quality field and
// cannot hold the quality word directly as its value.
constexpr SFieldRow kResampleStretchFields[] = {
    {u"quality", u"closed choice of Text"},
};

// The scale resolves from an open choice to Rational, a kind that is declared with the EXIF
// schema. That row comes after Dynamic Media in kSchemas, so a type name cannot be assumed to be
// declared before the rows that use it.
constexpr SFieldRow kTimeFields[] = {
    {u"value", u"Integer"},
    {u"scale", u"open choice of Rational"},
};

// Unlike Time, which splits a value into an Integer and a Rational, a Timecode keeps its value as
// Text, and timeFormat tells how to read it. Anything that compares or computes with timecodes has
// to take both fields together.
constexpr SFieldRow kTimecodeFields[] = {
    {u"timeValue", u"Text"},
    {u"timeFormat", u"closed choice of Text"},
};

// Shares the quality field, with the same type, with resampleStretch. Because both structures use
// the xmpDM namespace, the qualified name is the same too, and only the enclosing structure tells
// them apart.
constexpr SFieldRow kTimeScaleStretchFields[] = {
    {u"quality", u"closed choice of Text"},
    {u"frameSize", u"Real"},
    {u"frameOverlappingPercentage", u"Real"},
};

// These structures put their fields into the namespace of the schema itself, unlike those of XMP
// Basic or Media Management. One qualified name can thus have several roles: xmpDM:duration is a
// property of the schema, a field of Marker and a field of Media. A lookup must know whether it is
// at the top level or inside which structure. The 2005 limit is not repeated in these rows, as it
// stands on the schema's row in kSchemas.
constexpr SStructRow kDynamicMediaStructures[] = {
    {u"beatSpliceStretch", NS::kDynamicMedia, u"xmpDM", kBeatSpliceStretchFields},
    {u"Marker", NS::kDynamicMedia, u"xmpDM", kMarkerFields},
    {u"Media", NS::kDynamicMedia, u"xmpDM", kMediaFields},
    {u"ProjectLink", NS::kDynamicMedia, u"xmpDM", kProjectLinkFields},
    {u"resampleStretch", NS::kDynamicMedia, u"xmpDM", kResampleStretchFields},
    {u"Time", NS::kDynamicMedia, u"xmpDM", kTimeFields},
    {u"Timecode", NS::kDynamicMedia, u"xmpDM", kTimecodeFields},
    {u"timeScaleStretch", NS::kDynamicMedia, u"xmpDM", kTimeScaleStretchFields},
};

// Adobe PDF Schema

constexpr SPropertyRow kPdfProperties[] = {
    {u"Keywords", u"Text", eExternal},
    {u"PDFVersion", u"Text", eInternal},
    {u"Subject", u"Text", eExternal, eBoth, {NS::kDublinCore, u"description"}},
    {u"Title", u"Text", eExternal, eBoth, {NS::kDublinCore, u"title"}},
    {u"Producer", u"AgentName", eInternal},
    {u"Creator", u"AgentName", eInternal, eBoth, {NS::kBasic, u"CreatorTool"}},
    {u"Author", u"ProperName", eExternal, eBoth, {NS::kDublinCore, u"creator"}},
    {u"BaseURL", u"URL", eInternal, eBoth, {NS::kBasic, u"BaseURL"}},
    {u"CreationDate", u"Date", eExternal, eBoth, {NS::kBasic, u"CreateDate"}},
    {u"ModDate", u"Date", eInternal, eBoth, {NS::kBasic, u"ModifyDate"}},
};

// Photoshop Schema

constexpr SPropertyRow kPhotoshopProperties[] = {
    {u"AuthorsPosition", u"Text", eExternal},
    {u"Category", u"Text", eExternal},
    {u"City", u"Text", eExternal},
    {u"Country", u"Text", eExternal},
    {u"Credit", u"Text", eExternal},
    {u"Headline", u"Text", eExternal},
    {u"Instructions", u"Text", eExternal},
    {u"Source", u"Text", eExternal},
    {u"State", u"Text", eExternal},
    {u"TransmissionReference", u"Text", eExternal},
    {u"Title", u"Text", eExternal, eBoth, {NS::kDublinCore, u"title"}},
    {u"CaptionWriter", u"ProperName", eExternal},
    {u"Author", u"ProperName", eExternal, eBoth, {NS::kDublinCore, u"creator"}},
    {u"DateCreated", u"Date", eExternal},
    {u"SupplementalCategories", u"Text", eExternal, e2004},
    {u"SupplementalCategories", u"bag Text", eExternal, e2005},
    {u"Urgency", u"Integer", eExternal},
    {u"Copyright", u"lang alt", eExternal, eBoth, {NS::kDublinCore, u"rights"}},
};

// Camera Raw Schema

constexpr SPropertyRow kCameraRawProperties[] = {
    {u"AutoBrightness", u"Boolean", eExternal},
    {u"AutoContrast", u"Boolean", eExternal},
    {u"AutoExposure", u"Boolean", eExternal},
    {u"AutoShadows", u"Boolean", eExternal},
    {u"HasCrop", u"Boolean", eExternal},
    {u"HasSettings", u"Boolean", eExternal},
    {u"BlueHue", u"Integer", eExternal},
    {u"BlueSaturation", u"Integer", eExternal},
    {u"Brightness", u"Integer", eExternal},
    {u"ChromaticAberrationB", u"Integer", eExternal},
    {u"ChromaticAberrationR", u"Integer", eExternal},
    {u"ColorNoiseReduction", u"Integer", eExternal},
    {u"Contrast", u"Integer", eExternal},
    {u"GreenHue", u"Integer", eExternal},
    {u"GreenSaturation", u"Integer", eExternal},
    {u"LuminanceSmoothing", u"Integer", eExternal},
    {u"RedHue", u"Integer", eExternal},
    {u"RedSaturation", u"Integer", eExternal},
    {u"Saturation", u"Integer", eExternal},
    {u"Shadows", u"Integer", eExternal},
    {u"ShadowTint", u"Integer", eExternal},
    {u"Sharpness", u"Integer", eExternal},
    {u"Temperature", u"Integer", eExternal},
    {u"Tint", u"Integer", eExternal},
    {u"VignetteAmount", u"Integer", eExternal},
    {u"VignetteMidpoint", u"Integer", eExternal},
    {u"CameraProfile", u"Text", eExternal},
    {u"RawFileName", u"Text", eInternal},
    {u"Version", u"Text", eInternal},
    {u"CropTop", u"Real", eExternal},
    {u"CropLeft", u"Real", eExternal},
    {u"CropBottom", u"Real", eExternal},
    {u"CropRight", u"Real", eExternal},
    {u"CropAngle", u"Real", eExternal},
    {u"CropWidth", u"Real", eExternal},
    {u"CropHeight", u"Real", eExternal},
    {u"Exposure", u"Real", eExternal},
    {u"CropUnits", u"closed choice of Integer", eExternal},
    {u"ToneCurve", u"seq Point", eExternal},
    {u"ToneCurveName", u"open choice of Text", eInternal},
    {u"WhiteBalance", u"closed choice of Text", eExternal},
};

// Needed by ToneCurve, a seq of Point. No row outside this schema uses Point, so it can be
// declared in a schema that is limited to the 2005 edition without leaving a 2004 property
// undefined.
constexpr TBuiltinKind kCameraRawBuiltinTypes[] = {ePoint};

// EXIF Schema for EXIF-specific Properties

constexpr SPropertyRow kExifProperties[] = {
    {u"ExifVersion", u"closed choice of Text", eInternal},
    {u"FlashpixVersion", u"closed choice of Text", eInternal},
    {u"GPSStatus", u"closed choice of Text", eInternal},
    {u"GPSSpeedRef", u"closed choice of Text", eInternal},
    {u"GPSTrackRef", u"closed choice of Text", eInternal},
    {u"GPSImgDirectionRef", u"closed choice of Text", eInternal},
    {u"GPSDestBearingRef", u"closed choice of Text", eInternal},
    {u"GPSDestDistanceRef", u"closed choice of Text", eInternal},
    {u"ColorSpace", u"closed choice of Integer", eInternal},
    {u"ExposureProgram", u"closed choice of Integer", eInternal},
    {u"MeteringMode", u"closed choice of Integer", eInternal},
    {u"LightSource", u"closed choice of Integer", eInternal},
    {u"FocalPlaneResolutionUnit", u"closed choice of Integer", eInternal},
    {u"SensingMethod", u"closed choice of Integer", eInternal},
    {u"FileSource", u"closed choice of Integer", eInternal},
    {u"SceneType", u"closed choice of Integer", eInternal},
    {u"CustomRendered", u"closed choice of Integer", eInternal},
    {u"ExposureMode", u"closed choice of Integer", eInternal},
    {u"WhiteBalance", u"closed choice of Integer", eInternal},
    {u"SceneCaptureType", u"closed choice of Integer", eInternal},
    {u"GainControl", u"closed choice of Integer", eInternal},
    {u"Contrast", u"closed choice of Integer", eInternal},
    {u"Saturation", u"closed choice of Integer", eInternal},
    {u"Sharpness", u"closed choice of Integer", eInternal},
    {u"SubjectDistanceRange", u"closed choice of Integer", eInternal},
    {u"GPSAltitudeRef", u"closed choice of Integer", eInternal},
    {u"GPSMeasureMode", u"closed choice of Integer", eInternal},
    {u"GPSDifferential", u"closed choice of Integer", eInternal},
    {u"ComponentsConfiguration", u"closed choice of seq Integer", eInternal},
    {u"CompressedBitsPerPixel", u"Rational", eInternal},
    {u"ExposureTime", u"Rational", eInternal},
    {u"FNumber", u"Rational", eInternal},
    {u"ShutterSpeedValue", u"Rational", eInternal},
    {u"ApertureValue", u"Rational", eInternal},
    {u"BrightnessValue", u"Rational", eInternal},
    {u"ExposureBiasValue", u"Rational", eInternal},
    {u"MaxApertureValue", u"Rational", eInternal},
    {u"SubjectDistance", u"Rational", eInternal},
    {u"FocalLength", u"Rational", eInternal},
    {u"FlashEnergy", u"Rational", eInternal},
    {u"FocalPlaneXResolution", u"Rational", eInternal},
    {u"FocalPlaneYResolution", u"Rational", eInternal},
    {u"ExposureIndex", u"Rational", eInternal},
    {u"DigitalZoomRatio", u"Rational", eInternal},
    {u"GPSAltitude", u"Rational", eInternal},
    {u"GPSDOP", u"Rational", eInternal},
    {u"GPSSpeed", u"Rational", eInternal},
    {u"GPSTrack", u"Rational", eInternal},
    {u"GPSImgDirection", u"Rational", eInternal},
    {u"GPSDestBearing", u"Rational", eInternal},
    {u"GPSDestDistance", u"Rational", eInternal},
    {u"PixelXDimension", u"Integer", eInternal},
    {u"PixelYDimension", u"Integer", eInternal},
    {u"FocalLengthIn35mmFilm", u"Integer", eInternal},
    {u"UserComment", u"lang alt", eInternal},
    {u"RelatedSoundFile", u"Text", eInternal},
    {u"SpectralSensitivity", u"Text", eInternal},
    {u"ImageUniqueID", u"Text", eInternal},
    {u"GPSVersionID", u"Text", eInternal},
    {u"GPSSatellites", u"Text", eInternal},
    {u"GPSMapDatum", u"Text", eInternal},
    {u"GPSProcessingMethod", u"Text", eInternal},
    {u"GPSAreaInformation", u"Text", eInternal},
    {u"DateTimeOriginal", u"Date", eInternal},
    {u"DateTimeDigitized", u"Date", eInternal},
    {u"GPSTimeStamp", u"Date", eInternal},
    {u"ISOSpeedRatings", u"seq Integer", eInternal},
    {u"SubjectArea", u"seq Integer", eInternal},
    {u"SubjectLocation", u"seq Integer", eInternal},
    {u"OECF", u"OECF/SFR", eInternal},
    {u"SpatialFrequencyResponse", u"OECF/SFR", eInternal},
    {u"Flash", u"Flash", eInternal},
    {u"CFAPattern", u"CFAPattern", eInternal},
    {u"DeviceSettingDescription", u"DeviceSettings", eInternal},
    {u"GPSLatitude", u"GPSCoordinate", eInternal},
    {u"GPSLongitude", u"GPSCoordinate", eInternal},
    {u"GPSDestLatitude", u"GPSCoordinate", eInternal},
    {u"GPSDestLongitude", u"GPSCoordinate", eInternal},
    {u"MakerNote", u"Text", eInternal, e2004},
};

// Also used by the TIFF and Dynamic Media schemas. The EXIF schema has no edition limit, which
// matters here: TIFF has none either, and its XResolution needs Rational in 2004 as well. Moving
// this entry to a schema of 2005 alone would break that.
constexpr TBuiltinKind kExifBuiltinTypes[] = {eRational};

// Used by the four latitude and longitude properties. The table records no pattern for the text of
// a coordinate, only that the type exists under this name.
constexpr std::u16string_view kExifSimpleTypes[] = {u"GPSCoordinate"};

// Flash names both this type and the property that has it. Return and Mode are numeric codes,
// hence choices of Integer, while the other fields are plain Boolean.
constexpr SFieldRow kFlashFields[] = {
    {u"Fired", u"Boolean"},
    {u"Return", u"closed choice of Integer"},
    {u"Mode", u"closed choice of Integer"},
    {u"Function", u"Boolean"},
    {u"RedEyeMode", u"Boolean"},
};

// One layout serves two properties, OECF and SpatialFrequencyResponse, which is why the type has a
// joint name. Names and Values are parallel parts of one table, and nothing in these rows ties
// their lengths to Columns and Rows.
constexpr SFieldRow kOecfFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Names", u"seq Text"},
    {u"Values", u"seq Rational"},
};

// Differs from the OECF/SFR layout in two ways: there are no Names, and Values holds Integer items
// instead of Rational ones.
constexpr SFieldRow kCfaPatternFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Values", u"seq Integer"},
};

// Here the content is a seq of Text under the name Settings, so this structure shares only Columns
// and Rows with the two before it.
constexpr SFieldRow kDeviceSettingsFields[] = {
    {u"Columns", u"Integer"},
    {u"Rows", u"Integer"},
    {u"Settings", u"seq Text"},
};

// All four use the namespace of the EXIF schema, so a qualified name does not determine a type.
// For example, exif:Values is a seq of Rational within OECF/SFR but a seq of Integer within
// CFAPattern; the enclosing structure must be resolved first. The slash in OECF/SFR could not
// occur in an XML name, but the name is only a key that has to equal the string in the property
// rows.
constexpr SStructRow kExifStructures[] = {
    {u"Flash", NS::kExif, u"exif", kFlashFields},
    {u"OECF/SFR", NS::kExif, u"exif", kOecfFields},
    {u"CFAPattern", NS::kExif, u"exif", kCfaPatternFields},
    {u"DeviceSettings", NS::kExif, u"exif", kDeviceSettingsFields},
};

// EXIF Schema for TIFF Properties

constexpr SPropertyRow kTiffProperties[] = {
    {u"ImageWidth", u"Integer", eInternal},
    {u"ImageLength", u"Integer", eInternal},
    {u"SamplesPerPixel", u"Integer", eInternal},
    {u"BitsPerSample", u"seq Integer", eInternal},
    {u"TransferFunction", u"seq Integer", eInternal},
    {u"Compression", u"closed choice of Integer", eInternal},
    {u"PhotometricInterpretation", u"closed choice of Integer", eInternal},
    {u"Orientation", u"closed choice of Integer", eInternal},
    {u"PlanarConfiguration", u"closed choice of Integer", eInternal},
    {u"YCbCrPositioning", u"closed choice of Integer", eInternal},
    {u"ResolutionUnit", u"closed choice of Integer", eInternal},
    {u"YCbCrSubSampling", u"closed choice of seq Integer", eInternal},
    {u"XResolution", u"Rational", eInternal},
    {u"YResolution", u"Rational", eInternal},
    {u"WhitePoint", u"seq Rational", eInternal},
    {u"PrimaryChromaticities", u"seq Rational", eInternal},
    {u"YCbCrCoefficients", u"seq Rational", eInternal},
    {u"ReferenceBlackWhite", u"seq Rational", eInternal},
    {u"Make", u"ProperName", eInternal},
    {u"Model", u"ProperName", eInternal},
    {u"Artist", u"ProperName", eExternal, eBoth, {NS::kDublinCore, u"creator", kOptional}},
    {u"DateTime", u"Date", eInternal, eBoth, {NS::kBasic, u"ModifyDate", kOptional}},
    {u"ImageDescription", u"lang alt", eExternal, eBoth, {NS::kDublinCore, u"description", kOptional}},
    {u"Copyright", u"lang alt", eExternal, eBoth, {NS::kDublinCore, u"rights", kOptional}},
    {u"Software", u"AgentName", eInternal, eBoth, {NS::kBasic, u"CreatorTool", kOptional}},
};

// EXIF Schema for Additional EXIF Properties

constexpr SPropertyRow kExifAuxProperties[] = {
    {u"Lens", u"Text", eInternal},
    {u"SerialNumber", u"Text", eInternal},
};

// A property, type or structure table takes effect only when a row here refers to it. Members left
// out of a row keep their defaults, and the designators must follow the order in which the members
// are declared. An edition on a row limits a whole schema, while one on a property limits that
// property: Photoshop is in both editions, but its SupplementalCategories is Text in 2004 and bag
// Text in 2005, given as two rows with one name. Types may be used across rows, so check the other
// schemas before limiting or removing one that declares any.
constexpr SSchemaRow kSchemas[] = {
    {.description = u"Dublin Core Schema", .ns = NS::kDublinCore, .prefix = u"dc", .properties = kDublinCoreProperties},
    {.description = u"XMP Basic Schema",
     .ns = NS::kBasic,
     .prefix = u"xmp",
     .properties = kBasicProperties,
     .builtinTypes = kBasicBuiltinTypes,
     .structTypes = kBasicStructures},
    {.description = u"XMP Rights Management Schema",
     .ns = NS::kRights,
     .prefix = u"xmpRights",
     .properties = kRightsProperties},
    {.description = u"XMP Media Management Schema",
     .ns = NS::kMediaManagement,
     .prefix = u"xmpMM",
     .properties = kMediaManagementProperties,
     .simpleTypes = kMediaManagementSimpleTypes,
     .structTypes = kMediaManagementStructures},
    {.description = u"XMP Basic Job Ticket Schema",
     .ns = NS::kJobTicket,
     .prefix = u"xmpBJ",
     .properties = kJobTicketProperties,
     .structTypes = kJobTicketStructures},
    {.description = u"XMP Paged-Text Schema",
     .ns = NS::kPagedText,
     .prefix = u"xmpTPg",
     .properties = kPagedTextProperties},
    {.description = u"XMP Dynamic Media Schema",
     .ns = NS::kDynamicMedia,
     .prefix = u"xmpDM",
     .properties = kDynamicMediaProperties,
     .structTypes = kDynamicMediaStructures,
     .edition = e2005},
    {.description = u"Adobe PDF Schema", .ns = NS::kPdf, .prefix = u"pdf", .properties = kPdfProperties},
    {.description = u"Photoshop Schema",
     .ns = NS::kPhotoshop,
     .prefix = u"photoshop",
     .properties = kPhotoshopProperties},
    {.description = u"Camera Raw Schema",
     .ns = NS::kCameraRaw,
     .prefix = u"crs",
     .properties = kCameraRawProperties,
     .builtinTypes = kCameraRawBuiltinTypes,
     .edition = e2005},
    {.description = u"EXIF Schema for EXIF-specific Properties",
     .ns = NS::kExif,
     .prefix = u"exif",
     .properties = kExifProperties,
     .builtinTypes = kExifBuiltinTypes,
     .simpleTypes = kExifSimpleTypes,
     .structTypes = kExifStructures},
    {.description = u"EXIF Schema for TIFF Properties",
     .ns = NS::kTiff,
     .prefix = u"tiff",
     .properties = kTiffProperties},
    {.description = u"EXIF Schema for Additional EXIF Properties",
     .ns = NS::kExifAux,
     .prefix = u"aux",
     .properties = kExifAuxProperties,
     .edition = e2005},
};

// As a constexpr variable, this is computed while the program is built, and an evaluation that
// fails there stops the build instead of surfacing at run time. The rows are passed as a template
// argument, which is possible because kSchemas is a constant with static storage.
constexpr auto kTables = CompileSchemas<kSchemas>();

}  // namespace

// The only name that this code offers to the outside; everything else is in the unnamed namespace.
// The tables behind the result are constant and last as long as the program, so they depend on no
// other initialization, and the call needs no setup beforehand.
CSchemaTables GetPredefinedSchemas() { return ViewOf<kTables>(); }

}  // namespace XMP::Table
