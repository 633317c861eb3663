/* SPDX-License-Identifier: Apache-2.0 */
/* Quarnel turns PDF files into archival PDF/A.
 *
 *   QuarnelInitialize();
 *   TQuarnelConverter* converter = QuarnelCreateObject();
 *   QuarnelSetCompliance(converter, ePDFA2b);
 *   if (!QuarnelConvertA(converter, "in.pdf", NULL, "out.pdf", "out.log"))
 *     fprintf(stderr, "%s\n", QuarnelGetErrorMessageA(converter));
 *   QuarnelDestroyObject(converter);
 *   QuarnelUnInitialize();
 *
 * Texts     A function that takes or returns text exists twice: with A for UTF-8 and with W for UTF-16. A returned text
 *           belongs to the object that was asked, and lasts until the next call on it that returns text.
 * Booleans  They are int32_t. Any argument other than 0 is true; results are 1 or 0.
 * Failure   A function that fails returns 0 or NULL, and so does one that is given no object. Nothing is ever thrown.
 * Threads   A converter serves one thread at a time. Different converters may run side by side. While a conversion
 *           runs, or a metadata stream is read, a call on its converter, as from a stream callback, finds no
 *           converter.
 */

#ifndef QUARNEL_QUARNEL_H
#define QUARNEL_QUARNEL_H

#include <stddef.h>
#include <stdint.h>

#include "compliance.h"
#include "conversion_error.h"
#include "export.h"
#include "invoice_type.h"
#include "signature.h"
#include "stream.h"

#ifndef QUARNEL_NO_ERROR_CODES
#include "error_codes.h"
#endif

/* Holds settings, the material for the next conversion, and the last error. */
typedef struct TQuarnelConverter TQuarnelConverter;

/* A local date and time. Any field but the year may be 0xFFFF for "not given". A date of zeros is no date. A field out
 * of its range, a day that its month does not have, or a year of more than four digits, is refused. */
typedef struct TQuarnelDate {
  uint16_t wYear;
  uint16_t wMonth; /* 1 to 12 */
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  int16_t iTZOffset; /* Minutes east of UTC; -1 for the zone of this machine. */
} TQuarnelDate;

/* ---- The library ---- */

/* Call this before anything else, and QuarnelUnInitialize once for each time that you did. */
QUARNEL_API void QuarnelInitialize(void);
QUARNEL_API void QuarnelUnInitialize(void);

/* Unloads the drivers of cryptographic tokens. It may be called once, after the last conversion. */
QUARNEL_API void QuarnelTerminate(void);

/* Four numbers separated by dots; empty before the first QuarnelInitialize. It lasts as long as the library. */
QUARNEL_API const char* QuarnelGetProductVersionA(void);
QUARNEL_API const char16_t* QuarnelGetProductVersionW(void);

/* Releases a buffer that QuarnelConvertMem returned. NULL is ignored. */
QUARNEL_API void QuarnelFreeMem(void* buffer);

/* Adds a folder to those in which all converters look for the fonts that a document does not embed. A relative folder
 * is taken from the working directory of the call. */
QUARNEL_API int32_t QuarnelAddFontDirectoryA(const char* folder);
QUARNEL_API int32_t QuarnelAddFontDirectoryW(const char16_t* folder);

/* ---- Converters ---- */

/* A converter with default settings; NULL when memory has run out. */
QUARNEL_API TQuarnelConverter* QuarnelCreateObject(void);
QUARNEL_API void QuarnelDestroyObject(TQuarnelConverter* converter);

/* The code of the last error (see error_codes.h), 0 if there is none, and PDF_E_FATAL without a converter. */
QUARNEL_API uint32_t QuarnelGetErrorCode(TQuarnelConverter* converter);

/* The message of the last error; NULL if it has none. */
QUARNEL_API const char* QuarnelGetErrorMessageA(TQuarnelConverter* converter);
QUARNEL_API const char16_t* QuarnelGetErrorMessageW(TQuarnelConverter* converter);

/* Describes the lowest of the analysis categories 0x1 to 0x40000 that is set; NULL if none is. */
QUARNEL_API const char* QuarnelGetCategoryTextA(TQuarnelConverter* converter, uint32_t categories);
QUARNEL_API const char16_t* QuarnelGetCategoryTextW(TQuarnelConverter* converter, uint32_t categories);

/* ---- Converting ----
 *
 * Each function returns 1 if the output conforms and nothing was lost that the conversion-error mask names. After a 0,
 * three error codes are verdicts rather than accidents:
 *
 *   PDF_E_CONVERSION    The output was written, but with such a loss. QuarnelGetConversionErrors tells which.
 *   PDF_E_POSTANALYSIS  The output was written, but does not conform.
 *   PDF_E_CONFORMANCE   The input was only analysed, and does not conform.
 *
 * The password opens an encrypted input, and may be NULL. The log is UTF-8 text whose lines end in CR LF. It begins
 * with a byte-order mark, unless it goes to a terminal or a pipe, which have no start. A text of the document or a
 * file's name that a line quotes keeps to that line: its line ends are written as spaces, and its other control
 * characters (below 0x20, and 0x7F) as \xHH. The message of QuarnelGetErrorMessageA quotes such texts as they are.
 */

/* The input is a path or an http(s) URL. Names that are NULL or empty stand for standard input and output, and a log
 * name that is NULL or empty for standard error. Neither the output nor the log may be the input file. An input file
 * that is written to while the conversion reads it fails the conversion with PDF_E_FILEOPEN, and no output is
 * delivered. */
QUARNEL_API int32_t QuarnelConvertA(TQuarnelConverter* converter, const char* input, const char* password,
                                    const char* output, const char* log);
QUARNEL_API int32_t QuarnelConvertW(TQuarnelConverter* converter, const char16_t* input, const char16_t* password,
                                    const char16_t* output, const char16_t* log);

/* The input is read where it lies, never changed, and no longer needed when the call returns. Returns the output
 * whenever one was written, so also with some results of 0, and the log if both of its addresses are given. Release
 * both with QuarnelFreeMem. The log has no terminating zero. */
QUARNEL_API int32_t QuarnelConvertMemA(TQuarnelConverter* converter, const void* input, size_t inputSize,
                                       const char* password, void** output, size_t* outputSize, void** log,
                                       size_t* logSize);
QUARNEL_API int32_t QuarnelConvertMemW(TQuarnelConverter* converter, const void* input, size_t inputSize,
                                       const char16_t* password, void** output, size_t* outputSize, void** log,
                                       size_t* logSize);

/* The input must be seekable. The output is given the document only once the conversion delivers it, whole, and nothing
 * from a conversion that fails; it need not seek or read, like a pipe. Until then the document waits in a temporary
 * file. The log may be NULL. Every stream is released exactly once before the call returns. If any read of the input
 * fails, so does the conversion, with PDF_E_FILEOPEN, and so does an input that gives data beyond the length it tells
 * or ends short of it. One stream (the same handle with the same read or write callback) given as the input and as the
 * output or the log, or as both the output and the log, is refused with PDF_E_FILECREATE before any work, and so is an
 * output that can seek and already holds data, which keeps it. */
QUARNEL_API int32_t QuarnelConvertStreamA(TQuarnelConverter* converter, const TQuarnelStreamDescriptor* input,
                                          const char* password, const TQuarnelStreamDescriptor* output,
                                          const TQuarnelStreamDescriptor* log);
QUARNEL_API int32_t QuarnelConvertStreamW(TQuarnelConverter* converter, const TQuarnelStreamDescriptor* input,
                                          const char16_t* password, const TQuarnelStreamDescriptor* output,
                                          const TQuarnelStreamDescriptor* log);

/* The TPDFConversionError bits of all that the last conversion changed or removed; 0 after a call that was refused
 * before it converted, such as one whose output is its input. */
QUARNEL_API uint32_t QuarnelGetConversionErrors(TQuarnelConverter* converter);

/* ---- Settings. They last until they are set again. Switches are off unless said otherwise. ---- */

/* The TPDFCompliance to produce; ePDFA2b at first. One that is not PDF/A fails the next conversion. */
QUARNEL_API uint32_t QuarnelGetCompliance(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetCompliance(TQuarnelConverter* converter, uint32_t compliance);

/* Lets PDF/A-1 give way to PDF/A-2 where the input holds what PDF/A-2 keeps and PDF/A-1 does not: transparency,
 * layers that hide content, OpenType font programs, CMaps given by a name other than Identity-H and Identity-V,
 * DeviceN spaces of 9 to 32 colorants, or arrays, dictionaries and numbers beyond the limits of PDF/A-1. */
QUARNEL_API int32_t QuarnelGetAllowUpgrade(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetAllowUpgrade(TQuarnelConverter* converter, int32_t on);

/* Lets the level fall from a to u to b where the input lacks structure or Unicode. */
QUARNEL_API int32_t QuarnelGetAllowDowngrade(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetAllowDowngrade(TQuarnelConverter* converter, int32_t on);

/* Only tells whether the input conforms, and writes nothing. */
QUARNEL_API int32_t QuarnelGetAnalyzeOnly(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetAnalyzeOnly(TQuarnelConverter* converter, int32_t on);

/* Converts even an input that conforms, which is otherwise copied byte for byte. */
QUARNEL_API int32_t QuarnelGetConvertAlways(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetConvertAlways(TQuarnelConverter* converter, int32_t on);

/* Analyses the output after writing it. On at first. */
QUARNEL_API int32_t QuarnelGetPostAnalyze(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetPostAnalyze(TQuarnelConverter* converter, int32_t on);

/* Logs every finding of an analysis. */
QUARNEL_API int32_t QuarnelGetReportDetails(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetReportDetails(TQuarnelConverter* converter, int32_t on);

/* Logs one line for each category of findings. */
QUARNEL_API int32_t QuarnelGetReportSummary(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetReportSummary(TQuarnelConverter* converter, int32_t on);

/* The TPDFConversionError bits that make a conversion fail. At first: visual differences, corruption, and the removal
 * of layers, transparency, embedded files or XMP properties. */
QUARNEL_API uint32_t QuarnelGetConversionErrorMask(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetConversionErrorMask(TQuarnelConverter* converter, uint32_t mask);

/* Whether the input may lose its signatures: the opposite of ePDFConversionErrorDocSigned in the mask. On at first. */
QUARNEL_API int32_t QuarnelGetRemoveSignatures(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetRemoveSignatures(TQuarnelConverter* converter, int32_t on);

/* Keeps the look of removed signatures. */
QUARNEL_API int32_t QuarnelGetFlattenSignatures(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetFlattenSignatures(TQuarnelConverter* converter, int32_t on);

/* Converts embedded PDF files also for PDF/A-3, which would allow them as they are. */
QUARNEL_API int32_t QuarnelGetTryConvertEmbPDF(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetTryConvertEmbPDF(TQuarnelConverter* converter, int32_t on);

/* Embeds only the glyphs that are used. On at first. */
QUARNEL_API int32_t QuarnelGetSubsetFonts(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetSubsetFonts(TQuarnelConverter* converter, int32_t on);

/* Embeds also the fonts that conformance does not require. */
QUARNEL_API int32_t QuarnelGetEmbedAllFonts(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetEmbedAllFonts(TQuarnelConverter* converter, int32_t on);

/* Embeds Type 1 fonts in the Compact Font Format. */
QUARNEL_API int32_t QuarnelGetEmbedT1asCFF(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetEmbedT1asCFF(TQuarnelConverter* converter, int32_t on);

/* Embeds also the predefined CMaps. */
QUARNEL_API int32_t QuarnelGetForceEmbeddingOfCMaps(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetForceEmbeddingOfCMaps(TQuarnelConverter* converter, int32_t on);

/* From 1 to 100, for images that have to be compressed again with loss. 80 at first. */
QUARNEL_API uint32_t QuarnelGetImageQuality(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetImageQuality(TQuarnelConverter* converter, uint32_t quality);

/* Arranges the output for fast viewing over a network. A signature is made over the linearized file. */
QUARNEL_API int32_t QuarnelGetLinearize(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetLinearize(TQuarnelConverter* converter, int32_t on);

/* ---- Attachments and invoices. The next conversion uses them up. ---- */

/* Embeds a file or URL, associated with the document. Without a name it keeps its own. */
QUARNEL_API int32_t QuarnelAddEmbeddedFileA(TQuarnelConverter* converter, const char* path, const char* name);
QUARNEL_API int32_t QuarnelAddEmbeddedFileW(TQuarnelConverter* converter, const char16_t* path, const char16_t* name);

/* The same with attributes, which may be NULL. `associate` is 0 for the document, a page number, or -1 for neither;
 * `relationship` is one of "Source", "Data", "Alternative", "Supplement" and "Unspecified", or a second-class name
 * (four characters and an underscore, then the name). Another relationship, a `mimeType` that is not a media type
 * (type/subtype, such as "text/csv"), or a `modified` date with a field out of its range or a day that its month does
 * not have, such as 30 February, fails with ZEB_E_INVARG and adds nothing. */
QUARNEL_API int32_t QuarnelAddAssociatedFileA(TQuarnelConverter* converter, const char* path, const char* name,
                                              int32_t associate, const char* relationship, const char* mimeType,
                                              const char* description, const TQuarnelDate* modified);
QUARNEL_API int32_t QuarnelAddAssociatedFileW(TQuarnelConverter* converter, const char16_t* path, const char16_t* name,
                                              int32_t associate, const char16_t* relationship, const char16_t* mimeType,
                                              const char16_t* description, const TQuarnelDate* modified);

/* The same for data in memory, which is copied. The name is required. */
QUARNEL_API int32_t QuarnelAddAssociatedFileMemA(TQuarnelConverter* converter, const void* data, size_t size,
                                                 const char* name, int32_t associate, const char* relationship,
                                                 const char* mimeType, const char* description,
                                                 const TQuarnelDate* modified);
QUARNEL_API int32_t QuarnelAddAssociatedFileMemW(TQuarnelConverter* converter, const void* data, size_t size,
                                                 const char16_t* name, int32_t associate, const char16_t* relationship,
                                                 const char16_t* mimeType, const char16_t* description,
                                                 const TQuarnelDate* modified);

/* Makes the output an electronic invoice, which takes PDF/A-3. `types` are the TPDFInvoiceType bits that the XML may be
 * of. Without a relationship it gets that of its type; one that QuarnelAddAssociatedFile refuses fails with
 * ZEB_E_INVARG and stores nothing. A second invoice replaces the first. */
QUARNEL_API int32_t QuarnelAddInvoiceXmlA(TQuarnelConverter* converter, uint32_t types, const char* path,
                                          const char* relationship);
QUARNEL_API int32_t QuarnelAddInvoiceXmlW(TQuarnelConverter* converter, uint32_t types, const char16_t* path,
                                          const char16_t* relationship);

/* The same for XML in memory, which is copied. */
QUARNEL_API int32_t QuarnelAddInvoiceXmlMemA(TQuarnelConverter* converter, uint32_t types, const void* data,
                                             size_t size, const char* relationship);
QUARNEL_API int32_t QuarnelAddInvoiceXmlMemW(TQuarnelConverter* converter, uint32_t types, const void* data,
                                             size_t size, const char16_t* relationship);

/* Short for an invoice of the types ePDFInvoiceZugferd. */
QUARNEL_API int32_t QuarnelAddZUGFeRDXmlA(TQuarnelConverter* converter, const char* path);
QUARNEL_API int32_t QuarnelAddZUGFeRDXmlW(TQuarnelConverter* converter, const char16_t* path);
QUARNEL_API int32_t QuarnelAddZUGFeRDXmlMem(TQuarnelConverter* converter, const void* data, size_t size);

/* ---- Metadata, Unicode and colour. These last until they are set again. ---- */

/* Reads an XMP packet that replaces the metadata of the input. The stream is released before the call returns. */
QUARNEL_API int32_t QuarnelSetMetadataA(TQuarnelConverter* converter, const char* path);
QUARNEL_API int32_t QuarnelSetMetadataW(TQuarnelConverter* converter, const char16_t* path);
QUARNEL_API int32_t QuarnelSetMetadataStream(TQuarnelConverter* converter, const TQuarnelStreamDescriptor* stream);

/* Sets an entry of the document information, such as "Title", and its counterpart in the XMP metadata. A text and its
 * counterpart are the same: each character that XML cannot hold, such as a control character or a lone surrogate, is
 * a blank in both. A key longer than the 127 bytes of a name, a date that is no PDF date, or a Trapped other than
 * True, False or Unknown, is refused. */
QUARNEL_API int32_t QuarnelSetInfoEntryA(TQuarnelConverter* converter, const char* key, const char* value);
QUARNEL_API int32_t QuarnelSetInfoEntryW(TQuarnelConverter* converter, const char16_t* key, const char16_t* value);

/* The value that was set for a key, never that of an input; NULL if there is none. */
QUARNEL_API const char* QuarnelGetInfoEntryA(TQuarnelConverter* converter, const char* key);
QUARNEL_API const char16_t* QuarnelGetInfoEntryW(TQuarnelConverter* converter, const char16_t* key);

/* Names a file that gives the Unicode values of fonts that lack them. */
QUARNEL_API void QuarnelSetToUnicodeFileA(TQuarnelConverter* converter, const char* path);
QUARNEL_API void QuarnelSetToUnicodeFileW(TQuarnelConverter* converter, const char16_t* path);

/* Names the ICC profile for the device colours of its kind: gray, RGB or CMYK. Set the compliance first, since it
 * limits the version of the profile. */
QUARNEL_API int32_t QuarnelSetColorSpaceProfileA(TQuarnelConverter* converter, const char* path);
QUARNEL_API int32_t QuarnelSetColorSpaceProfileW(TQuarnelConverter* converter, const char16_t* path);

/* The CMYK profile that is set, else the RGB one, else NULL. While a conversion holds an output intent, the CMYK
 * profile if that intent is RGB, and the RGB one otherwise. */
QUARNEL_API const char* QuarnelGetColorSpaceProfileA(TQuarnelConverter* converter);
QUARNEL_API const char16_t* QuarnelGetColorSpaceProfileW(TQuarnelConverter* converter);

/* Like QuarnelSetColorSpaceProfile, and makes the profile the output intent of documents that have none. */
QUARNEL_API int32_t QuarnelSetOutputIntentProfileA(TQuarnelConverter* converter, const char* path);
QUARNEL_API int32_t QuarnelSetOutputIntentProfileW(TQuarnelConverter* converter, const char16_t* path);

/* The profile of the output intent's kind while a conversion holds an output intent; NULL at any other time, also
 * after QuarnelSetOutputIntentProfile and between conversions. */
QUARNEL_API const char* QuarnelGetOutputIntentProfileA(TQuarnelConverter* converter);
QUARNEL_API const char16_t* QuarnelGetOutputIntentProfileW(TQuarnelConverter* converter);

/* ---- Text recognition ---- */

/* The number of OCR plug-ins that are installed. */
QUARNEL_API int32_t QuarnelGetOCRPluginCount(TQuarnelConverter* converter);

/* The name of a plug-in, counted from 0; NULL past the last. */
QUARNEL_API const char* QuarnelGetOCRPluginNameA(TQuarnelConverter* converter, int32_t index);
QUARNEL_API const char16_t* QuarnelGetOCRPluginNameW(TQuarnelConverter* converter, int32_t index);

/* Turns recognition on. The engine is "plugin" or "plugin@parameters". */
QUARNEL_API int32_t QuarnelSetOCREngineA(TQuarnelConverter* converter, const char* engine);
QUARNEL_API int32_t QuarnelSetOCREngineW(TQuarnelConverter* converter, const char16_t* engine);

/* Hands the languages to the engine, which must be set first and decides their form. */
QUARNEL_API int32_t QuarnelSetOCRLanguagesA(TQuarnelConverter* converter, const char* languages);
QUARNEL_API int32_t QuarnelSetOCRLanguagesW(TQuarnelConverter* converter, const char16_t* languages);

/* Hands further parameters to the engine, likewise. */
QUARNEL_API int32_t QuarnelSetOCRParamsA(TQuarnelConverter* converter, const char* parameters);
QUARNEL_API int32_t QuarnelSetOCRParamsW(TQuarnelConverter* converter, const char16_t* parameters);

/* Has the next conversion write the text that it recognises to a file, as a tab-separated table. The table takes the
 * place of a file at the path only when the conversion delivers its output; one that delivers none leaves that file as
 * it was. */
QUARNEL_API int32_t QuarnelExportTextA(TQuarnelConverter* converter, const char* path);
QUARNEL_API int32_t QuarnelExportTextW(TQuarnelConverter* converter, const char16_t* path);

/* 1, as at first: recognise the images that have no text yet. 2: recognise all, and remove invisible and hidden text.
 * 3: like 2, and remove that text even without an engine. 4: recognise only in documents that show no text.
 * The getter answers 1 without a converter. */
QUARNEL_API uint32_t QuarnelGetOCRMode(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetOCRMode(TQuarnelConverter* converter, uint32_t mode);

/* The resolution to which images are reduced for the engine. 300 at first. */
QUARNEL_API float QuarnelGetOCRResolutionDPI(TQuarnelConverter* converter);
QUARNEL_API int32_t QuarnelSetOCRResolutionDPI(TQuarnelConverter* converter, float dpi);

/* The resolution from which they are reduced; never if it is negative. 400 at first. */
QUARNEL_API float QuarnelGetOCRThresholdDPI(TQuarnelConverter* converter);
QUARNEL_API int32_t QuarnelSetOCRThresholdDPI(TQuarnelConverter* converter, float dpi);

/* Hands images to the engine in black and white. */
QUARNEL_API int32_t QuarnelGetOCRBitonalRecognition(TQuarnelConverter* converter);
QUARNEL_API int32_t QuarnelSetOCRBitonalRecognition(TQuarnelConverter* converter, int32_t on);

/* Straightens skewed scans. */
QUARNEL_API int32_t QuarnelGetOCRDeskewImage(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetOCRDeskewImage(TQuarnelConverter* converter, int32_t on);

/* Embeds the images that the engine returns in place of the originals. */
QUARNEL_API int32_t QuarnelGetOCRReembedImages(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetOCRReembedImages(TQuarnelConverter* converter, int32_t on);

/* Turns pages to the orientation of their text. */
QUARNEL_API int32_t QuarnelGetOCRRotatePage(TQuarnelConverter* converter);
QUARNEL_API int32_t QuarnelSetOCRRotatePage(TQuarnelConverter* converter, int32_t on);

/* Records the barcodes that are found in the XMP metadata. */
QUARNEL_API int32_t QuarnelGetOCREmbedBarcodes(TQuarnelConverter* converter);
QUARNEL_API int32_t QuarnelSetOCREmbedBarcodes(TQuarnelConverter* converter, int32_t on);

/* ---- Signing. See signature.h for the description of a signature. ---- */

/* Signs the output of every following conversion, until it is called with NULL. The converter keeps a reference. */
QUARNEL_API int32_t QuarnelAddSignature(TQuarnelConverter* converter, TQuarnelSignature* signature);

/* Bypasses the disk caches of time stamps, OCSP responses and revocation lists. */
QUARNEL_API int32_t QuarnelGetNoCache(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetNoCache(TQuarnelConverter* converter, int32_t on);

/* Writes no document security store. */
QUARNEL_API int32_t QuarnelGetNoDSS(TQuarnelConverter* converter);
QUARNEL_API void QuarnelSetNoDSS(TQuarnelConverter* converter, int32_t on);

/* Sets a property, such as "Password" or "PIN", for the next session that is begun or tested, or the next signature,
 * which uses it up. */
QUARNEL_API int32_t QuarnelSetSessionPropertyStringA(TQuarnelConverter* converter, const char* name, const char* value);
QUARNEL_API int32_t QuarnelSetSessionPropertyStringW(TQuarnelConverter* converter, const char16_t* name,
                                                     const char16_t* value);

/* The same for a property of bytes, which are copied. */
QUARNEL_API int32_t QuarnelSetSessionPropertyBytesA(TQuarnelConverter* converter, const char* name, const void* data,
                                                    size_t size);
QUARNEL_API int32_t QuarnelSetSessionPropertyBytesW(TQuarnelConverter* converter, const char16_t* name,
                                                    const void* data, size_t size);

/* Opens a session with a provider, through which all following conversions sign. */
QUARNEL_API int32_t QuarnelBeginSessionA(TQuarnelConverter* converter, const char* provider);
QUARNEL_API int32_t QuarnelBeginSessionW(TQuarnelConverter* converter, const char16_t* provider);

/* Whether the session is still alive. */
QUARNEL_API int32_t QuarnelTestSession(TQuarnelConverter* converter);

/* Closes the session. */
QUARNEL_API int32_t QuarnelEndSession(TQuarnelConverter* converter);

#endif
