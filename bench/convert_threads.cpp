// SPDX-License-Identifier: Apache-2.0
// Converts files one after another on one handle, then on several threads with a handle each, and compares what each
// file gave: the result, the codes, the log and the output, and prints the files that differ. Run it under
// ThreadSanitizer (the thread preset, with TSAN_OPTIONS=suppressions=tests/thread_sanitizer.supp) to check that handles
// share nothing unguarded. The throughput of threads is bench_threads's to measure.
//
//   bench_convert_threads [-t THREADS] [-c COMPLIANCE | -m] [-p PASSWORDS] [-k FOLDER] FILE...
//
// COMPLIANCE is a code such as 0x1701 (the default). With -m, the files take turns through a table of levels and
// settings (losses accepted, linearized, fonts embedded whole, details and summary reported), which each handle is set
// to before each conversion, and each file is converted on two threads at once. PASSWORDS is a file of lines
// "name<TAB>password". Outputs are compared as qpdf writes their objects out, object streams opened and data
// uncompressed, with dates and identifiers masked; those inside a converted embedded PDF stay. With -k, both outputs of
// a file that differs are kept in FOLDER, to be compared decoded (qpdf --qdf --object-streams=disable
// --decode-level=all).

#include <quarnel/quarnel.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/memory_conversion.h"
#include "support/stable_bytes.h"

namespace {

// How a handle is set for one conversion; what is not set stays as a new handle has it.
struct CSetting {
  uint32_t compliance;
  bool acceptAll = false;
  bool linearize = false;
  bool embedWhole = false;
  bool report = false;  // the details and the summary
};

constexpr CSetting kMixedSettings[] = {
    {ePDFA2b, false, false, false, true}, {ePDFA1b, true, false, false, true}, {ePDFA3b, false, true, false, true},
    {ePDFA2u, false, false, false, true}, {ePDFA2a, true, false, false, true}, {ePDFA1b, false, false, true, true},
    {ePDFA2b, false, true, false, false}, {ePDFA3b, true, false, true, true},
};

struct CJob {
  std::string name;
  std::string input;
  std::string password;
  CSetting setting;
};

using CResult = Support::CMemoryConversion;

// A PDF/A-2 or -3 output keeps most objects, the Info dictionary among them, in object streams, whose compressed
// data would hide a date. A failed conversion has no output to open.
bool HaveSameOutput(const CResult& a, const CResult& b) {
  if (Support::MaskVolatileParts(a.output) == Support::MaskVolatileParts(b.output)) return true;
  if (a.output.empty() || b.output.empty()) return false;
  return Support::MaskVolatileObjects(a.output) == Support::MaskVolatileObjects(b.output);
}

bool AreSame(const CResult& a, const CResult& b) {
  return a.succeeded == b.succeeded && a.code == b.code && a.conversionErrors == b.conversionErrors && a.log == b.log &&
         HaveSameOutput(a, b);
}

std::map<std::string, std::string> ReadPasswords(const std::string& path) {
  std::map<std::string, std::string> passwords;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) passwords[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return passwords;
}

void Set(TQuarnelConverter* converter, const CSetting& setting, uint32_t defaultMask) {
  QuarnelSetCompliance(converter, setting.compliance);
  QuarnelSetAllowDowngrade(converter, setting.compliance == ePDFA2u || setting.compliance == ePDFA2a);
  QuarnelSetConversionErrorMask(converter, setting.acceptAll ? 0 : defaultMask);
  QuarnelSetLinearize(converter, setting.linearize);
  QuarnelSetEmbedAllFonts(converter, setting.embedWhole);
  QuarnelSetSubsetFonts(converter, !setting.embedWhole);
  QuarnelSetReportDetails(converter, setting.report);
  QuarnelSetReportSummary(converter, setting.report);
}

CResult Convert(TQuarnelConverter* converter, const CJob& job, uint32_t defaultMask) {
  Set(converter, job.setting, defaultMask);
  return Support::ConvertToMemory(converter, job.input, job.password.empty() ? nullptr : job.password.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int threadCount = 8;
  uint32_t compliance = ePDFA2b;
  std::map<std::string, std::string> passwords;
  bool mixed = false;
  std::string keep;
  std::vector<CJob> jobs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-t" && i + 1 < argc) {
      threadCount = std::atoi(argv[++i]);
    } else if (argument == "-c" && i + 1 < argc) {
      compliance = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (argument == "-m") {
      mixed = true;
    } else if (argument == "-k" && i + 1 < argc) {
      keep = argv[++i];
    } else if (argument == "-p" && i + 1 < argc) {
      passwords = ReadPasswords(argv[++i]);
    } else {
      const std::string name = argument.substr(argument.rfind('/') + 1);
      jobs.push_back({argument, Support::ReadFile(argument), passwords.contains(name) ? passwords[name] : ""});
    }
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].setting = mixed ? kMixedSettings[i % std::size(kMixedSettings)] : CSetting{compliance};
  }
  if (jobs.empty() || threadCount < 1) {
    std::fprintf(stderr,
                 "usage: bench_convert_threads [-t THREADS] [-c COMPLIANCE | -m] [-p PASSWORDS] [-k FOLDER] FILE...\n");
    return 2;
  }

  QuarnelInitialize();
  std::vector<CResult> serial;
  TQuarnelConverter* converter = QuarnelCreateObject();
  const uint32_t defaultMask = QuarnelGetConversionErrorMask(converter);
  for (const CJob& job : jobs) serial.push_back(Convert(converter, job, defaultMask));
  QuarnelDestroyObject(converter);

  // With -m, the two conversions of a file come one after the other, so that two threads work on it at once.
  const size_t copies = mixed ? 2 : 1;
  std::vector<CResult> parallel(jobs.size() * copies);
  std::atomic<size_t> next = 0;
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < threadCount; ++i) {
      threads.emplace_back([&] {
        TQuarnelConverter* own = QuarnelCreateObject();
        for (size_t conversion = next++; conversion < parallel.size(); conversion = next++) {
          parallel[conversion] = Convert(own, jobs[conversion / copies], defaultMask);
        }
        QuarnelDestroyObject(own);
      });
    }
  }
  QuarnelUnInitialize();

  int differing = 0;
  for (size_t conversion = 0; conversion < parallel.size(); ++conversion) {
    const size_t i = conversion / copies;
    if (AreSame(parallel[conversion], serial[i])) continue;
    ++differing;
    const CResult& result = parallel[conversion];
    std::printf("differs: %s at 0x%04x (%s%s%s%s)\n", jobs[i].name.c_str(), jobs[i].setting.compliance,
                result.succeeded != serial[i].succeeded ? " result" : "", result.code != serial[i].code ? " code" : "",
                result.log != serial[i].log ? " log" : "", HaveSameOutput(result, serial[i]) ? "" : " output");
    if (keep.empty()) continue;
    const std::string name = keep + "/" + std::to_string(conversion);
    Support::WriteFile(name + "-serial.pdf", serial[i].output);
    Support::WriteFile(name + "-parallel.pdf", result.output);
  }
  std::printf("files=%zu conversions=%zu threads=%d differing=%d\n", jobs.size(), parallel.size(), threadCount,
              differing);
  return differing == 0 ? 0 : 1;
}
