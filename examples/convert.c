/* Converts one PDF file to PDF/A. Each option is one call of the interface. */

#include <quarnel/quarnel.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#define COUNT(array) (sizeof(array) / sizeof(array)[0])

enum TExit { kSuccess, kFailure, kWrongUsage, kConversionErrors, kOutputNotConforming, kInputNotConforming };

static const char kUsage[] =
    "Usage: quarnel-convert [OPTIONS] INPUT [OUTPUT]\n"
    "Converts INPUT, a file or an http(s) URL, to PDF/A. Without OUTPUT it writes to standard output.\n"
    "\n"
    "  --compliance LEVEL  1a, 1b, 2a, 2b (default), 2u, 3a, 3b or 3u\n"
    "  --password P        open an encrypted input\n"
    "  --analyze-only      only tell whether the input conforms\n"
    "  --convert-always    convert even an input that conforms\n"
    "  --allow-upgrade     let PDF/A-1 give way to PDF/A-2 rather than lose content\n"
    "  --allow-downgrade   let the level fall from a to u to b\n"
    "  --report-details    log every finding\n"
    "  --report-summary    log the categories of the findings\n"
    "  --linearize         arrange the output for fast viewing over a network\n"
    "  --font-dir DIR      also look there for fonts that are not embedded\n"
    "  --attach FILE       embed a file\n"
    "  --invoice FILE      embed a ZUGFeRD or Factur-X invoice (PDF/A-3)\n"
    "  --log FILE          write the log there, not to standard error\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 wrong usage, 3 converted with a loss,\n"
    "4 the output does not conform, 5 the analysed input does not conform.\n";

static const struct {
  const char* name;
  void (*set)(TQuarnelConverter*, int32_t);
} kSwitches[] = {
    {"--analyze-only", QuarnelSetAnalyzeOnly},     {"--convert-always", QuarnelSetConvertAlways},
    {"--allow-upgrade", QuarnelSetAllowUpgrade},   {"--allow-downgrade", QuarnelSetAllowDowngrade},
    {"--report-details", QuarnelSetReportDetails}, {"--report-summary", QuarnelSetReportSummary},
    {"--linearize", QuarnelSetLinearize},
};

static const struct {
  const char* name;
  TPDFCompliance compliance;
} kLevels[] = {
    {"1a", ePDFA1a}, {"1b", ePDFA1b}, {"2a", ePDFA2a}, {"2b", ePDFA2b},
    {"2u", ePDFA2u}, {"3a", ePDFA3a}, {"3b", ePDFA3b}, {"3u", ePDFA3u},
};

struct CJob {
  TQuarnelConverter* converter;
  const char* input;
  const char* output;
  const char* password;
  const char* log;
};

static bool Is(const char* text, const char* other) { return strcmp(text, other) == 0; }

static enum TExit WrongUsage(const char* problem, const char* argument) {
  fprintf(stderr, "quarnel-convert: %s%s\nTry 'quarnel-convert --help'.\n", problem, argument);
  return kWrongUsage;
}

static enum TExit Conclude(TQuarnelConverter* converter, int32_t succeeded) {
  if (succeeded) return kSuccess;
  const uint32_t code = QuarnelGetErrorCode(converter);
  const char* message = QuarnelGetErrorMessageA(converter);
  fprintf(stderr, "quarnel-convert: %s (0x%08X)\n", message ? message : "Unknown error.", (unsigned)code);
  switch (code) {
    case PDF_E_CONVERSION:
      return kConversionErrors;
    case PDF_E_POSTANALYSIS:
      return kOutputNotConforming;
    case PDF_E_CONFORMANCE:
      return kInputNotConforming;
    default:
      return kFailure;
  }
}

static bool ApplySwitch(TQuarnelConverter* converter, const char* name) {
  for (size_t i = 0; i < COUNT(kSwitches); ++i) {
    if (Is(name, kSwitches[i].name)) {
      kSwitches[i].set(converter, 1);
      return true;
    }
  }
  return false;
}

static enum TExit ApplyLevel(TQuarnelConverter* converter, const char* name) {
  for (size_t i = 0; i < COUNT(kLevels); ++i) {
    if (Is(name, kLevels[i].name)) {
      QuarnelSetCompliance(converter, kLevels[i].compliance);
      return kSuccess;
    }
  }
  return WrongUsage("unknown compliance level ", name);
}

static enum TExit ApplyOption(struct CJob* job, const char* name, const char* value) {
  TQuarnelConverter* converter = job->converter;
  if (!value) return WrongUsage("unknown option, or one without its value: ", name);
  if (Is(name, "--compliance")) return ApplyLevel(converter, value);
  if (Is(name, "--font-dir")) return Conclude(converter, QuarnelAddFontDirectoryA(value));
  if (Is(name, "--attach")) return Conclude(converter, QuarnelAddEmbeddedFileA(converter, value, NULL));
  if (Is(name, "--invoice"))
    return Conclude(converter, QuarnelAddInvoiceXmlA(converter, ePDFInvoiceZugferd | ePDFInvoiceFacturX, value, NULL));

  if (Is(name, "--password"))
    job->password = value;
  else if (Is(name, "--log"))
    job->log = value;
  else
    return WrongUsage("unknown option ", name);
  return kSuccess;
}

static enum TExit Run(TQuarnelConverter* converter, char** arguments) {
  struct CJob job = {.converter = converter};
  for (; *arguments; ++arguments) {
    const char* argument = *arguments;
    if (Is(argument, "--help")) {
      fputs(kUsage, stdout);
      return kSuccess;
    }
    if (strncmp(argument, "--", 2) != 0) {
      if (job.output) return WrongUsage("one file too many: ", argument);
      *(job.input ? &job.output : &job.input) = argument;
    } else if (!ApplySwitch(converter, argument)) {
      const enum TExit status = ApplyOption(&job, argument, *++arguments);
      if (status != kSuccess) return status;
    }
  }
  if (!job.input) return WrongUsage("no input", "");
  return Conclude(converter, QuarnelConvertA(converter, job.input, job.password, job.output, job.log));
}

int main(int argc, char** argv) {
  if (argc < 1) return kWrongUsage;
  QuarnelInitialize();
  TQuarnelConverter* converter = QuarnelCreateObject();
  const enum TExit status = converter ? Run(converter, argv + 1) : Conclude(converter, 0);
  QuarnelDestroyObject(converter);
  QuarnelUnInitialize();
  return (int)status;
}
