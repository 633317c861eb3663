// SPDX-License-Identifier: Apache-2.0
// Opens a PDF file, copies all its objects and saves them. To be compared with `qpdf IN OUT`.
//
//   bench_copy_file IN OUT [--object-streams] [--decode] [--password=TEXT]

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/error_handler.h"
#include "pdf/objects/copier.h"
#include "pdf/objects/file.h"
#include "streams/file_stream.h"

namespace {

using namespace PDF;

// Stores the streams decoded.
class CDecodingCopier : public CObjectCopier {
 public:
  using CObjectCopier::CObjectCopier;

  // Replaces the base copy for streams only; other objects take the inherited path. MapObject
  // pairs the source object number with an object of the output, and one that is not new is
  // returned as it stands, so a stream referenced from several places is filled once.
  CObjectPtr OnIndirect(const CObjectPtr& object) override {
    if (!object.IsStream()) return CObjectCopier::OnIndirect(object);
    const CMappedObject mapped = GetDestination()->MapObject(GetSource(), object.GetObjNumber());
    if (!mapped.isNew) return mapped.object;
    // The handles are captured by value, so the callable does not depend on this call's locals.
    Fill(mapped.object, [this, object, target = mapped.object] {
      const auto data = object.GetDecodedData();
      CopyContent(object, target);
      // Comes after CopyContent, so that the decoded data replaces what was copied; a stream that
      // cannot be decoded keeps its copied content.
      if (data) target.Encode(*data);
    });
    return mapped.object;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() < 2) {
    std::fputs("usage: bench_copy_file IN OUT [--object-streams] [--decode] [--password=TEXT]\n", stderr);
    return 2;
  }
  // Options count at any position, but the first two arguments are always taken as IN and OUT, so
  // options must follow them.
  const bool useObjectStreams = std::ranges::count(arguments, "--object-streams") != 0;
  const bool decode = std::ranges::count(arguments, "--decode") != 0;
  constexpr std::string_view kPasswordOption = "--password=";
  CTextString password;
  // The last --password= wins.
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(kPasswordOption)) password = CTextString(argument.substr(kPasswordOption.size()));
  }

  // Declared before both files, which get its address, so it is destroyed after them.
  ZEB::CErrorHandler errors;
  CFile input(&errors);
  CFile output(&errors);
  // The chain stops at the first failure: OUT is not created unless IN parses and the password is
  // accepted.
  bool succeeded = input.Parse(ZEB::MakeObject<ZEB::CFileStream>(arguments[0], ZEB::OpenMode::Read)) &&
                   input.InitSecurityHandler(password) &&
                   output.Open(ZEB::MakeObject<ZEB::CFileStream>(arguments[1], ZEB::OpenMode::CreateReadWrite),
                               {.useObjectStreams = useObjectStreams});
  if (succeeded) {
    // Object streams need PDF 1.5: with them a 1.4 input gives 1.5, while 1.7 stays 1.7.
    output.UpgradeVersion(std::max(input.GetVersion(), useObjectStreams ? CVersion{1, 5} : CVersion{}));
    CObjectCopier plain(&input, &output);
    CDecodingCopier decoding(&input, &output);
    // A reference to the base, so that the virtual OnIndirect of the chosen copier runs.
    CObjectCopier& copier = decode ? decoding : plain;
    copier.SetObjectStreamGroup(ObjectStreamGroup::First);
    output.SetRoot(copier.Copy(input.GetRoot()));
    output.SetInfo(copier.Copy(input.GetInfo()));
    succeeded = output.Close();
  }
  if (!succeeded) std::fprintf(stderr, "failed with 0x%08X\n", errors.GetLastCode());
  return succeeded ? 0 : 1;
}
