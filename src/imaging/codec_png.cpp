// SPDX-License-Identifier: Apache-2.0
#include "imaging/codec_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "base/checked_size.h"
#include "base/error.h"
#include "base/error_context.h"
#include "base/trace.h"

namespace PDF {
namespace {

// Reads and writes PNG images through libpng, whose structures a CSession holds for as long as one
// file is open. Reading decodes the whole image into the page buffer in LoadPage; writing passes
// each row to libpng as it comes. The calls that read or write go through CSession::Run, to which
// libpng returns by longjmp when it fails. Exceptions must not cross libpng, so the callbacks
// catch them; those for memory are kept in the CTransfer, and Run throws them again once libpng
// has been left.
constexpr std::string_view kSignatureStart = "\x89PNG";

struct CColorModel {
  int pngType;
  TColorType colorType;
};
// Looked up in both directions, by pngType when reading and by colorType when writing. A color
// type without an entry, such as CMYK, cannot be written.
constexpr CColorModel kColorModels[] = {
    {PNG_COLOR_TYPE_GRAY, TColorType::eGray},       {PNG_COLOR_TYPE_GRAY_ALPHA, TColorType::eGrayAlpha},
    {PNG_COLOR_TYPE_RGB, TColorType::eRGB},         {PNG_COLOR_TYPE_RGB_ALPHA, TColorType::eRGBAlpha},
    {PNG_COLOR_TYPE_PALETTE, TColorType::eIndexed},
};

// No exception may pass through libpng.
template <typename Operation>
bool Succeeds(Operation operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return false;
  }
}

// The stream that libpng reads or writes, and the memory error that it threw, for the caller to have once libpng has
// given up: memory that runs out is no fault of the file.
struct CTransfer {
  ZEB::IByteStream& stream;
  std::exception_ptr memoryError;
  // Whether the system refused libpng a block, which libpng reports as an error of the file.
  bool isRefused = false;
};

png_voidp AllocateFor(png_structp png, png_alloc_size_t size) {
  void* block = std::malloc(size);
  // Throwing is not possible here, so the refusal is noted for the session to throw later. The
  // memory pointer is the session's CTransfer, handed over when the structure was created.
  if (!block) static_cast<CTransfer*>(png_get_mem_ptr(png))->isRefused = true;
  return block;
}

void FreeFor(png_structp, png_voidp block) { std::free(block); }

void Report(png_structp png, uint32_t code, const char* message) {
  // Reporting may throw, and this runs inside a libpng callback. An exception from it is dropped,
  // and the error or warning takes its course.
  Succeeds([&] {
    ZEB::ReportError(static_cast<ZEB::IErrorContext*>(png_get_error_ptr(png)), code, {{"msg", message}});
    return true;
  });
}

// Whether memory ran out, which the caller passes on instead of what libpng says of it.
bool HasRunOutOfMemory(png_structp png) {
  const auto* transfer = static_cast<const CTransfer*>(png_get_mem_ptr(png));
  return transfer && (transfer->memoryError || transfer->isRefused);
}

[[noreturn]] void OnError(png_structp png, const char* message) {
  if (!HasRunOutOfMemory(png)) Report(png, PNG_E_ERROR, message);
  // An error handler must not return to libpng. The jump runs no destructors, so nothing that has
  // one may be alive here.
  png_longjmp(png, 1);
}

// libpng warns "Out of memory" where it was refused a block, which the caller passes on as the memory error.
void OnWarning(png_structp png, const char* message) {
  if (!HasRunOutOfMemory(png)) Report(png, PNG_W_WARNING, message);
}

// The same CTransfer serves as both the I/O pointer and the memory pointer, so HasRunOutOfMemory
// also sees the errors stored by the stream callbacks.
CTransfer& TransferOf(png_structp png) { return *static_cast<CTransfer*>(png_get_io_ptr(png)); }

template <typename Operation>
bool Transfers(png_structp png, Operation operation) noexcept {
  CTransfer& transfer = TransferOf(png);
  return Succeeds([&] {
    // Two layers: this one stores the errors of memory and passes the others on to Succeeds, which
    // turns them into false. Either way the caller sees a failed transfer.
    try {
      return operation(transfer.stream);
    } catch (const std::bad_alloc&) {
      transfer.memoryError = std::current_exception();
    } catch (const ZEB::IError& error) {
      // The library's own memory error arrives as an IError and is told by its code; other errors
      // of the stream count as plain read or write failures.
      if (error.GetCode() != ZEB_ERROR_MEMORY_ALLOCATE) throw;
      transfer.memoryError = std::current_exception();
    }
    return false;
  });
}

void OnRead(png_structp png, png_bytep buffer, size_t size) {
  // A short read is a failure, since libpng has no other way to learn that bytes are missing.
  // png_error is called only after the exception handling is over, because it leaves by longjmp.
  if (!Transfers(png, [&](ZEB::IByteStream& stream) { return stream.ReadBlock({buffer, size}) == size; })) {
    png_error(png, "Read Error");
  }
}

void OnWrite(png_structp png, png_bytep data, size_t size) {
  if (!Transfers(png, [&](ZEB::IByteStream& stream) { return stream.WriteAll({data, size}); })) {
    png_error(png, "Write Error");
  }
}

// Reads the header, and has the pixels delivered in a layout that the description can express.
void PrepareReading(png_structp png, png_infop info) {
  png_read_info(png, info);
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Transparency given as a separate chunk becomes an alpha channel. Gray of fewer than 8 bits
  // must grow to 8 for that, and palette images come out as RGB with alpha.
  if (hasTransparency) {
    png_set_tRNS_to_alpha(png);
    png_set_expand_gray_1_2_4_to_8(png);
  }
  // Only gray without transparency keeps 16 bits; everything else is cut down to 8.
  if (hasTransparency || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY) png_set_strip_16(png);
  // The first action is for critical chunks, which are used with a warning despite a wrong
  // checksum; the second is for ancillary ones, which are dropped with a warning.
  png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_WARN_DISCARD);
  png_set_interlace_handling(png);
  // Must follow all the settings above. From here on libpng reports the color type, depth and row
  // size after conversion, which Describe and LoadPage rely on.
  png_read_update_info(png, info);
}

std::vector<uint8_t> ReadPalette(png_structp png, png_infop info) {
  png_colorp entries = nullptr;
  int count = 0;
  // Leaves the pointer and the count as they were when there is no palette, which then gives an
  // empty result.
  png_get_PLTE(png, info, &entries, &count);
  std::vector<uint8_t> palette;
  for (const auto& [red, green, blue] : std::span(entries, count)) palette.insert(palette.end(), {red, green, blue});
  return palette;
}

std::vector<png_color> DescribePalette(const CImageDescription& page) {
  std::vector<png_color> entries(page.GetPaletteSize());
  auto next = page.palette.begin();
  // The braces fix the order of the three reads as red, green and blue. The palette must hold
  // three bytes for each entry.
  for (png_color& entry : entries) entry = {*next++, *next++, *next++};
  return entries;
}

void AddText(png_structp png, png_infop info, const char* key, const char* text) {
  // png_text has pointers to non-const characters, but libpng copies the strings and does not
  // change them.
  const png_text chunk{
      .compression = PNG_TEXT_COMPRESSION_NONE, .key = const_cast<char*>(key), .text = const_cast<char*>(text)};
  png_set_text(png, info, &chunk, 1);
}

}  // namespace

// The structures of libpng for one file.
class CCodecPNG::CSession {
  // Made first: libpng allocates its structures through it.
  CTransfer m_transfer;

 public:
  enum class TDirection { eRead, eWrite };

  CSession(TDirection direction, ZEB::IByteStream& stream, ZEB::IErrorContext* errorContext)
      : m_transfer{stream, nullptr},
        png((direction == TDirection::eRead ? png_create_read_struct_2 : png_create_write_struct_2)(
            PNG_LIBPNG_VER_STRING, errorContext, OnError, OnWarning, &m_transfer, AllocateFor, FreeFor)),
        info(png_create_info_struct(png)),
        m_direction(direction) {
    // Thrown from a constructor, the error would keep the destructor from running, so what libpng
    // did create is destroyed first.
    if (m_transfer.isRefused) {
      Destroy();
      ThrowIfRefused();
    }
    if (direction == TDirection::eRead) {
      png_set_read_fn(png, &m_transfer, OnRead);
    } else {
      // The flush function does nothing but has to be given: for a null pointer libpng would use
      // its own, which takes the I/O pointer for a C file.
      png_set_write_fn(png, &m_transfer, OnWrite, [](png_structp) {});
    }
  }
  // libpng holds the address of m_transfer, so a session must stay where it was made.
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  ~CSession() { Destroy(); }

  // An error leaves `calls` by longjmp, so it must own nothing that has a destructor. The session is then spent.
  template <typename Calls>
  bool Run(Calls calls) {
    // Testing info covers png as well, since no info structure can be made without it.
    if (!info || m_hasFailed) return false;
    // Returns 0 when first called and a second time, with 1, when OnError jumps back. Every Run
    // sets the target anew, as the one left by an earlier call is invalid once that call has
    // returned.
    if (setjmp(png_jmpbuf(png)) != 0) {
      m_hasFailed = true;
      // A stored exception goes first and is taken out of the transfer, then a refused block is
      // thrown as a memory error. Only what remains is a fault of the file or the stream, reported
      // as false.
      if (m_transfer.memoryError) std::rethrow_exception(std::exchange(m_transfer.memoryError, nullptr));
      ThrowIfRefused();
      return false;
    }
    calls();
    return true;
  }

  png_structp png;
  png_infop info;

 private:
  void Destroy() {
    if (m_direction == TDirection::eRead) {
      png_destroy_read_struct(&png, &info, nullptr);
    } else {
      png_destroy_write_struct(&png, &info);
    }
  }
  void ThrowIfRefused() {
    if (std::exchange(m_transfer.isRefused, false)) ZEB::GetOutOfMemoryError().Throw();
  }

  TDirection m_direction;
  bool m_hasFailed = false;
};

CCodecPNG::CCodecPNG(ZEB::IErrorContext* errorContext) : CPageBufferCodec(errorContext) {}

// Defined here, where CSession is a complete type, as destroying the session requires.
CCodecPNG::~CCodecPNG() = default;

bool CCodecPNG::Probe(const ZEB::CStreamPtr& stream) { return ContinuesWith(stream, kSignatureStart); }

bool CCodecPNG::OpenReader() {
  if (!Probe(m_input)) return false;
  m_session = std::make_unique<CSession>(CSession::TDirection::eRead, *m_input, m_errorContext);
  m_pageCount = 1;
  // The probe has consumed the first four bytes of the signature. libpng is told so and checks
  // only the other four.
  return m_session->Run([this] { png_set_sig_bytes(m_session->png, kSignatureStart.size()); });
}

bool CCodecPNG::LoadPage(int) {
  if (!m_session->Run([this] { PrepareReading(m_session->png, m_session->info); })) return false;
  // The rows are given to libpng as bare pointers, so its row size must equal that of the buffer,
  // or it would write beyond a row.
  if (!Describe() || !AllocatePage() || m_rowBytes != png_get_rowbytes(m_session->png, m_session->info)) return false;
  // Declared outside the call to Run, since the jump out of a failed read would skip its
  // destructor there.
  std::vector<png_bytep> rows(m_description.height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = GetPageRow(y).data();
  return m_session->Run([&] { png_read_image(m_session->png, rows.data()); });
}

bool CCodecPNG::Describe() {
  const png_structp png = m_session->png;
  const png_infop info = m_session->info;
  const auto* model = std::ranges::find(kColorModels, png_get_color_type(png, info), &CColorModel::pngType);
  if (model == std::end(kColorModels)) return false;

  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  png_get_pHYs(png, info, &x, &y, &unit);
  // Without a pHYs chunk, or with one in another unit, the factor is 0 and so is the resolution
  // given to PlausibleResolution. 3780 pixels per metre make about 96 dots per inch.
  const double toDotsPerInch = unit == PNG_RESOLUTION_METER ? kMetresPerInch : 0;
  m_description = {
      .width = static_cast<int>(png_get_image_width(png, info)),
      .height = static_cast<int>(png_get_image_height(png, info)),
      .bitsPerComponent = png_get_bit_depth(png, info),
      .components = GetComponentCount(model->colorType),
      .colorType = model->colorType,
      .resolutionX = PlausibleResolution(x * toDotsPerInch),
      .resolutionY = PlausibleResolution(y * toDotsPerInch),
  };
  if (model->colorType == TColorType::eIndexed) m_description.palette = ReadPalette(png, info);
  return true;
}

bool CCodecPNG::OpenWriter() {
  m_session = std::make_unique<CSession>(CSession::TDirection::eWrite, *m_output, m_errorContext);
  // Creation can also fail without a refused block, in which case nothing is thrown and the
  // missing info structure is the only sign.
  return m_session->info != nullptr;
}

bool CCodecPNG::BeginPage() {
  if (m_pageCount > 0) return false;
  const CImageDescription& page = m_description;
  const auto* model = std::ranges::find(kColorModels, page.colorType, &CColorModel::colorType);
  if (model == std::end(kColorModels)) {
    ZEB::TraceError("PNG Codec", "Invalid colorspace.");
    return false;
  }
  // Built before Run for the same reason as the rows in LoadPage. It is empty for an image without
  // a palette.
  const std::vector<png_color> palette = DescribePalette(page);
  return m_session->Run([&, png = m_session->png, info = m_session->info] {
    png_set_IHDR(png, info, page.width, page.height, page.bitsPerComponent, model->pngType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    AddText(png, info, "Title", "Image");
    AddText(png, info, "Author", "Norvane");
    AddText(png, info, "Description", "Written by Quarnel");
    // An unknown resolution is left out of the file. 300 dots per inch are written as 11811 pixels
    // per metre.
    if (page.resolutionX > 0 && page.resolutionY > 0) {
      png_set_pHYs(png, info, ZEB::SaturatingCast<int32_t>(page.resolutionX * kInchesPerMetre),
                   ZEB::SaturatingCast<int32_t>(page.resolutionY * kInchesPerMetre), PNG_RESOLUTION_METER);
    }
    // Writes out what was set above, and has to come before the first row.
    png_write_info(png, info);
  });
}

bool CCodecPNG::WriteRow(int, std::span<const uint8_t> data) {
  // The row number is not used: libpng takes the rows as they come, so they must arrive from top
  // to bottom.
  return m_session->Run([&] { png_write_row(m_session->png, data.data()); });
}

bool CCodecPNG::EndPage() {
  return m_session->Run([this] { png_write_end(m_session->png, m_session->info); });
}

bool CCodecPNG::CloseFormat() {
  // The session refers to the stream without owning it, so it goes before the base class closes.
  m_session.reset();
  return CPageBufferCodec::CloseFormat();
}

}  // namespace PDF
