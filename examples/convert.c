/* SPDX-License-Identifier: Apache-2.0 */
/* Converts one PDF file to PDF/A. Each option is one call of the interface. */

#define _DEFAULT_SOURCE /* explicit_bzero */

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <math.h>
#include <poll.h>
#include <pthread.h>
#include <quarnel/quarnel.h>
#include <signal.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#define COUNT(array) (sizeof(array) / sizeof(array)[0])

enum TExit { kSuccess, kFailure, kWrongUsage, kConversionErrors, kOutputNotConforming, kInputNotConforming };

/* A secret read from a file holds at most this many bytes. */
enum { kMaxSecret = 4096, kMaxAttachments = 64, kMaxProfiles = 16 };
/* The colour of the signature's appearance that draws nothing. */
static const uint32_t kNoColor = 0xFFFFFFFF;

/* A file that the options read before the conversion, which no file that the conversion writes may take the place of.
 */
enum TReadFile { kPasswordFile, kPinFile, kSigningPasswordFile, kMetadataFile, kReadFileCount };
static const char* const kReadFileRoles[kReadFileCount] = {"password", "PIN", "signing password", "metadata"};
struct CReadFile {
  const char* path; /* or null when none was read */
  dev_t device;
  ino_t inode;
};

/* What the options gather before the conversion: what needs the final compliance, and the secrets. */
struct CJob {
  TQuarnelConverter* converter;
  TQuarnelSignature* signature;
  const char* input;
  const char* output;
  const char* log;
  bool isQuiet;
  bool hasOutput;
  bool isSecretOnStandardInput; /* a secret file of - has been read, so the input cannot be - too */
  char password[kMaxSecret];
  bool hasPassword;
  char signingPassword[kMaxSecret];
  bool hasSigningPassword;
  char pin[kMaxSecret];
  bool hasPin;
  char timeStampCredentials[kMaxSecret];
  const char* module;
  const char* tokenLabel;
  const char* digest;
  char ocrEngine[256];       /* the name of the engine that is set, without its parameters, which may hold a key */
  bool hasOcrPlugins;        /* --ocr-engine has loaded the plug-ins, also where it set no engine */
  const char* textExport;    /* the file of --export-text */
  char textRecord[PATH_MAX]; /* the table of the recognised text that the command line reads, or empty */
  char textRecordFolder[PATH_MAX]; /* the private folder of that table when the user asked for none, or empty */
  const char* attachments[kMaxAttachments];
  size_t attachmentCount;
  struct CProfileOption {
    const char* path;
    bool isOutputIntent;
  } profiles[kMaxProfiles]; /* in the order given */
  size_t profileCount;
  const char* relationship;
  const char* mimeType;
  const char* description;
  const char* invoice;
  const char* unicodeFile;
  const char* metadata; /* the files of --unicode-file and --metadata, read once the INPUT is known */
  const char* invoiceRelationship;
  uint32_t invoiceTypes;
  float rect[4];
  bool hasRect;
  struct CReadFile filesRead[kReadFileCount];
  bool isStreamClosed[3]; /* standard input, output and error, when the run began with them closed */
};

typedef enum TExit (*TApply)(struct CJob* job, const char* value);

struct COption {
  const char* name;  /* the long name, without its dashes; NULL for the heading of a group */
  char letter;       /* the short name, or 0 */
  const char* value; /* what the value is called in the help; NULL for a switch */
  const char* help;
  TApply apply;
  /* Instead of apply: the value is kept in this member of the job, or given to this setter of the signature. */
  size_t kept;
  void (*signatureText)(TQuarnelSignature* signature, const char* text);
};

#define KEPT(member) NULL, offsetof(struct CJob, member), NULL
#define SIGNATURE_TEXT(setter) NULL, 0, QuarnelSignatureSet##setter##A

static bool Is(const char* text, const char* other) { return strcmp(text, other) == 0; }

enum { kDelete = 0x7F };

/* A text that comes from outside, such as a file's name or a message that quotes the document, may hold line ends,
   which would begin lines that are not this program's own; they are written as spaces. Its other control characters,
   such as the escape that begins a terminal's command, are written as \xHH, as the log writes them, so that the
   terminal obeys none of them. */
static void WriteText(FILE* stream, const char* text) {
  for (const char* c = text; *c; ++c) {
    const unsigned char byte = (unsigned char)*c;
    if (byte == '\r' || byte == '\n')
      fputc(' ', stream);
    else if (byte < ' ' || byte == kDelete)
      fprintf(stream, "\\x%02X", byte);
    else
      fputc(byte, stream);
  }
}

/* Says what went wrong with a text from outside, and why when a reason is given. */
static void SayOf(const char* what, const char* text, const char* reason) {
  fprintf(stderr, "quarnel-convert: %s", what);
  WriteText(stderr, text);
  if (reason) fprintf(stderr, ": %s", reason);
  fputc('\n', stderr);
}

static enum TExit WrongUsage(const char* problem, const char* argument) {
  SayOf(problem, argument, NULL);
  fputs("Try 'quarnel-convert --help'.\n", stderr);
  return kWrongUsage;
}

/* What failed may be a text from outside too, such as the name of a profile that cannot be read. */
static enum TExit Failed(TQuarnelConverter* converter, const char* what) {
  /* A call that fails without a report leaves the code of success, which is no reason. */
  if (QuarnelGetErrorCode(converter) == 0) {
    SayOf("", what, NULL);
    return kFailure;
  }
  const char* message = QuarnelGetErrorMessageA(converter);
  fputs("quarnel-convert: ", stderr);
  WriteText(stderr, what);
  fputs(": ", stderr);
  WriteText(stderr, message ? message : "Unknown error.");
  fprintf(stderr, " (0x%08X)\n", (unsigned)QuarnelGetErrorCode(converter));
  return kFailure;
}

static enum TExit Check(struct CJob* job, int32_t succeeded, const char* what) {
  return succeeded ? kSuccess : Failed(job->converter, what);
}

/* ---- Names of values ---- */

static const struct {
  const char* name;
  TPDFCompliance compliance;
} kLevels[] = {
    {"1a", ePDFA1a}, {"1b", ePDFA1b}, {"2a", ePDFA2a}, {"2b", ePDFA2b},
    {"2u", ePDFA2u}, {"3a", ePDFA3a}, {"3b", ePDFA3b}, {"3u", ePDFA3u},
};

struct CNamedBits {
  const char* name;
  uint32_t bits;
};

/* The conversion-error categories, by the names of TPDFConversionError. */
static const struct CNamedBits kLosses[] = {
    {"VisualDiff", ePDFConversionErrorVisualDiff},
    {"Colorants", ePDFConversionErrorColorants},
    {"OCGRemoved", ePDFConversionErrorOCGRemoved},
    {"TranspRemoved", ePDFConversionErrorTranspRemoved},
    {"EFRemoved", ePDFConversionErrorEFRemoved},
    {"XMPRemoved", ePDFConversionErrorXMPRemoved},
    {"DocSigned", ePDFConversionErrorDocSigned},
    {"Corrupt", ePDFConversionErrorCorrupt},
    {"FontSubst", ePDFConversionErrorFontSubst},
    {"ActionRemoved", ePDFConversionErrorActionRemoved},
    {"StructureRemoved", ePDFConversionErrorStructureRemoved},
};

/* The kinds of invoice, by the names of TPDFInvoiceType. */
static const struct CNamedBits kInvoiceTypes[] = {
    {"Zugferd", ePDFInvoiceZugferd},
    {"FacturX", ePDFInvoiceFacturX},
    {"Zugferd1p0Basic", ePDFInvoiceZugferd1p0Basic},
    {"Zugferd1p0Comfort", ePDFInvoiceZugferd1p0Comfort},
    {"Zugferd1p0Extended", ePDFInvoiceZugferd1p0Extended},
    {"Zugferd2p0Minimum", ePDFInvoiceZugferd2p0Minimum},
    {"Zugferd2p0BasicWL", ePDFInvoiceZugferd2p0BasicWL},
    {"Zugferd2p0Basic", ePDFInvoiceZugferd2p0Basic},
    {"Zugferd2p0EN16931", ePDFInvoiceZugferd2p0EN16931},
    {"Zugferd2p0Extended", ePDFInvoiceZugferd2p0Extended},
    {"FacturX1p0Minimum", ePDFInvoiceFacturX1p0Minimum},
    {"FacturX1p0BasicWL", ePDFInvoiceFacturX1p0BasicWL},
    {"FacturX1p0Basic", ePDFInvoiceFacturX1p0Basic},
    {"FacturX1p0EN16931", ePDFInvoiceFacturX1p0EN16931},
    {"FacturX1p0Extended", ePDFInvoiceFacturX1p0Extended},
    {"Zugferd2p1Minimum", ePDFInvoiceZugferd2p1Minimum},
    {"Zugferd2p1BasicWL", ePDFInvoiceZugferd2p1BasicWL},
    {"Zugferd2p1Basic", ePDFInvoiceZugferd2p1Basic},
    {"Zugferd2p1EN16931", ePDFInvoiceZugferd2p1EN16931},
    {"Zugferd2p1Extended", ePDFInvoiceZugferd2p1Extended},
    {"Zugferd2p1XRechnung", ePDFInvoiceZugferd2p1XRechnung},
};

/* Reads "NAME,NAME,..." into bits; "all" stands for every name. */
static bool ParseNames(const struct CNamedBits* names, size_t count, const char* list, uint32_t* bits) {
  *bits = 0;
  for (const char* name = list;; ++name) {
    const size_t length = strcspn(name, ",");
    const bool isAll = length == 3 && strncasecmp(name, "all", 3) == 0;
    bool isKnown = isAll;
    for (size_t i = 0; i < count; ++i) {
      if (isAll || (strlen(names[i].name) == length && strncasecmp(name, names[i].name, length) == 0)) {
        *bits |= names[i].bits;
        isKnown = true;
      }
    }
    if (!isKnown) return false;
    name += length;
    if (!*name) return true;
  }
}

static enum TExit ParseNumber(const char* text, long minimum, long maximum, long* number) {
  char* end;
  errno = 0;
  *number = strtol(text, &end, 10);
  if (errno || end == text || *end || *number < minimum || *number > maximum)
    return WrongUsage("not a number in the range that the option takes: ", text);
  return kSuccess;
}

static enum TExit ParseReal(const char* text, float* number) {
  char* end;
  errno = 0;
  *number = strtof(text, &end);
  return errno || end == text || *end ? WrongUsage("not a number: ", text) : kSuccess;
}

/* ---- Secrets, which an argument would show to every user in the process list ---- */

static void Wipe(char* secret) { explicit_bzero(secret, kMaxSecret); }

static bool IsSamePipe(const struct stat* status, const struct stat* other) {
  return (S_ISFIFO(status->st_mode) || S_ISSOCK(status->st_mode)) && status->st_dev == other->st_dev &&
         status->st_ino == other->st_ino;
}

/* Whether two streams are one pipe or socket, as where a shell gives standard error to standard output, or a file
   such as /dev/stdin names the pipe of standard input. */
static bool IsOnePipe(int stream, int other) {
  struct stat status, otherStatus;
  return fstat(stream, &status) == 0 && fstat(other, &otherStatus) == 0 && IsSamePipe(&status, &otherStatus);
}

/* Whether a name leads to the pipe or socket of a standard stream, as /dev/stderr or the name of a named pipe may; an
   empty name is standard output. */
static bool IsInPipeOf(const char* path, int stream) {
  if (!*path) return IsOnePipe(STDOUT_FILENO, stream);
  struct stat status, streamStatus;
  return stat(path, &status) == 0 && fstat(stream, &streamStatus) == 0 && IsSamePipe(&status, &streamStatus);
}

/* The standard stream that a name of the system's leads to, such as /dev/stdout, /dev/fd/1 or /proc/self/fd/1, also
   through links to one of these, or -1. A closed stream is held on /dev/null, which these names then lead to as
   /dev/null itself does, so only the name tells the two apart. */
static int FindStreamNamed(const char* path) {
  static const char* const kNames[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  static const char* const kFolders[] = {"/dev/fd/", "/proc/self/fd/"};
  enum { kMaxLinks = 8 };
  char name[PATH_MAX];
  if (!path || strlen(path) >= sizeof name) return -1;
  strcpy(name, path);
  for (int links = 0; links <= kMaxLinks; ++links) {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
      if (Is(name, kNames[stream])) return stream;
    }
    for (size_t i = 0; i < COUNT(kFolders); ++i) {
      const size_t length = strlen(kFolders[i]);
      const char digit = name[length];
      if (strncmp(name, kFolders[i], length) == 0 && digit >= '0' && digit <= '2' && !name[length + 1])
        return digit - '0';
    }
    char target[PATH_MAX];
    const ssize_t size = readlink(name, target, sizeof target - 1);
    if (size < 0) return -1;
    target[size] = 0;
    /* A relative target is read from the folder of the link. */
    const char* const slash = strrchr(name, '/');
    const size_t folder = target[0] == '/' || !slash ? 0 : (size_t)(slash - name) + 1;
    if (folder + (size_t)size >= sizeof name) return -1;
    memcpy(name + folder, target, (size_t)size + 1);
  }
  return -1;
}

/* Whether a name leads to a standard stream that was closed as the run began; what holds its place gives nothing and
   keeps nothing, so a file there would be read as empty or written to be lost. It is then refused. */
enum TUse { kFileRead, kFileWritten };

static bool IsClosedStreamNamed(const struct CJob* job, const char* path, enum TUse use, const char* what) {
  const int stream = FindStreamNamed(path);
  if (stream < 0 || !job->isStreamClosed[stream]) return false;
  static const char* const kStreams[] = {"input", "output", "error"};
  char problem[128];
  snprintf(problem, sizeof problem, "standard %s is closed, so it cannot %s the %s: ", kStreams[stream],
           use == kFileRead ? "give" : "take", what);
  SayOf(problem, path, NULL);
  return true;
}

/* The first line of the file, without its line end. Standard input is read to its end, so it gives one secret. */
static enum TExit ReadSecretFile(struct CJob* job, const char* path, char* secret, enum TReadFile role) {
  if (IsClosedStreamNamed(job, path, kFileRead, "secret")) return kFailure;
  if (Is(path, "-")) {
    if (job->isStreamClosed[STDIN_FILENO]) {
      fputs("quarnel-convert: standard input is closed, so it cannot give the secret\n", stderr);
      return kFailure;
    }
    if (job->isSecretOnStandardInput) return WrongUsage("standard input gives only one secret", "");
    job->isSecretOnStandardInput = true;
  }
  FILE* file = Is(path, "-") ? stdin : fopen(path, "rb");
  if (!file) {
    SayOf("cannot read ", path, strerror(errno));
    return kFailure;
  }
  /* A name of the pipe of standard input, such as /dev/stdin, reads from it as - does. */
  if (file != stdin && IsOnePipe(fileno(file), STDIN_FILENO)) {
    if (job->isSecretOnStandardInput) {
      fclose(file);
      return WrongUsage("standard input gives only one secret", "");
    }
    job->isSecretOnStandardInput = true;
  }
  struct stat status;
  if (file != stdin && fstat(fileno(file), &status) == 0)
    job->filesRead[role] = (struct CReadFile){path, status.st_dev, status.st_ino};
  const size_t length = fread(secret, 1, kMaxSecret - 1, file);
  const bool isWhole = length < kMaxSecret - 1 || feof(file);
  /* A file that cannot be read, such as a folder, gives no secret, not an empty one. */
  const int readError = ferror(file) ? errno : 0;
  if (file != stdin) fclose(file);
  if (readError) {
    Wipe(secret);
    SayOf("cannot read ", path, strerror(readError));
    return kFailure;
  }
  size_t lineLength = 0;
  while (lineLength < length && secret[lineLength] != '\r' && secret[lineLength] != '\n') ++lineLength;
  /* A NUL byte would end the secret there unseen, and no password, PIN or key password holds one. */
  const bool hasNul = memchr(secret, 0, lineLength) != NULL;
  secret[lineLength] = 0;
  if (hasNul) {
    Wipe(secret);
    return WrongUsage("the secret holds a NUL byte in ", path);
  }
  if (!isWhole && lineLength == length) {
    Wipe(secret);
    return WrongUsage("the secret is too long in ", path);
  }
  return kSuccess;
}

static enum TExit ReadSecretVariable(const char* name, char* secret) {
  const char* value = getenv(name);
  if (!value) return WrongUsage("no such environment variable: ", name);
  if (strlen(value) >= kMaxSecret) return WrongUsage("the secret is too long in ", name);
  strcpy(secret, value);
  return kSuccess;
}

/* ---- What each option does ---- */

static TQuarnelSignature* Signature(struct CJob* job) {
  if (!job->signature) job->signature = QuarnelSignatureCreateObject();
  return job->signature;
}

#define SWITCH(Function, setting, on)                               \
  static enum TExit Function(struct CJob* job, const char* value) { \
    (void)value;                                                    \
    QuarnelSet##setting(job->converter, on);                        \
    return kSuccess;                                                \
  }

SWITCH(AnalyzeOnly, AnalyzeOnly, 1)
SWITCH(ConvertAlways, ConvertAlways, 1)
SWITCH(AllowUpgrade, AllowUpgrade, 1)
SWITCH(AllowDowngrade, AllowDowngrade, 1)
SWITCH(NoPostAnalyze, PostAnalyze, 0)
SWITCH(ReportDetails, ReportDetails, 1)
SWITCH(ReportSummary, ReportSummary, 1)
SWITCH(Linearize, Linearize, 1)
SWITCH(FlattenSignatures, FlattenSignatures, 1)
SWITCH(ConvertEmbeddedPdf, TryConvertEmbPDF, 1)
SWITCH(NoSubsetFonts, SubsetFonts, 0)
SWITCH(EmbedAllFonts, EmbedAllFonts, 1)
SWITCH(EmbedType1AsCff, EmbedT1asCFF, 1)
SWITCH(EmbedCMaps, ForceEmbeddingOfCMaps, 1)
SWITCH(OcrDeskew, OCRDeskewImage, 1)
SWITCH(OcrReembedImages, OCRReembedImages, 1)
SWITCH(NoCache, NoCache, 1)
SWITCH(NoDss, NoDSS, 1)

static enum TExit Help(struct CJob* job, const char* value);
static enum TExit Version(struct CJob* job, const char* value);

static enum TExit Quiet(struct CJob* job, const char* value) {
  (void)value;
  job->isQuiet = true;
  return kSuccess;
}

/* An option that names a file for the job to use once the options are read; an empty name is refused. */
#define FILE_OPTION(Function, field, option)                        \
  static enum TExit Function(struct CJob* job, const char* value) { \
    if (!*value) return WrongUsage("no FILE for ", option);         \
    job->field = value;                                             \
    return kSuccess;                                                \
  }

/* The library takes an empty name for standard error, which the name does not say. */
FILE_OPTION(Log, log, "--log")

static enum TExit Compliance(struct CJob* job, const char* value) {
  for (size_t i = 0; i < COUNT(kLevels); ++i) {
    if (strcasecmp(value, kLevels[i].name) == 0) {
      QuarnelSetCompliance(job->converter, kLevels[i].compliance);
      return kSuccess;
    }
  }
  return WrongUsage("unknown compliance level ", value);
}

static enum TExit Password(struct CJob* job, const char* value) {
  if (strlen(value) >= kMaxSecret) return WrongUsage("the password is too long", "");
  strcpy(job->password, value);
  job->hasPassword = true;
  return kSuccess;
}

/* A secret comes from a file or from the environment, never from an argument that every user can see. */
#define SECRET_SOURCES(Name, secret, given, role)                     \
  static enum TExit Name##File(struct CJob* job, const char* value) { \
    job->given = true;                                                \
    return ReadSecretFile(job, value, job->secret, role);             \
  }                                                                   \
  static enum TExit Name##Env(struct CJob* job, const char* value) {  \
    job->given = true;                                                \
    return ReadSecretVariable(value, job->secret);                    \
  }

SECRET_SOURCES(Password, password, hasPassword, kPasswordFile)
SECRET_SOURCES(Pin, pin, hasPin, kPinFile)
SECRET_SOURCES(SignPassword, signingPassword, hasSigningPassword, kSigningPasswordFile)
static enum TExit ChangeLosses(struct CJob* job, const char* value, bool accept) {
  uint32_t bits;
  if (!ParseNames(kLosses, COUNT(kLosses), value, &bits)) return WrongUsage("unknown kind of loss in ", value);
  const uint32_t mask = QuarnelGetConversionErrorMask(job->converter);
  QuarnelSetConversionErrorMask(job->converter, accept ? mask & ~bits : mask | bits);
  return kSuccess;
}

static enum TExit Accept(struct CJob* job, const char* value) { return ChangeLosses(job, value, true); }
static enum TExit Refuse(struct CJob* job, const char* value) { return ChangeLosses(job, value, false); }

/* The library takes any name, and a folder that is not there holds no fonts: a name that is mistyped is said. */
static enum TExit FontDir(struct CJob* job, const char* value) {
  struct stat status;
  if (stat(value, &status) != 0 || !S_ISDIR(status.st_mode)) {
    SayOf("--font-dir: not a folder: ", value, NULL);
    return kFailure;
  }
  return Check(job, QuarnelAddFontDirectoryA(value), "cannot use the font folder");
}

/* A setting of the converter that takes a whole number within bounds. */
#define COUNT_SETTING(Function, setting, low, high)                                \
  static enum TExit Function(struct CJob* job, const char* value) {                \
    long number;                                                                   \
    const enum TExit status = ParseNumber(value, low, high, &number);              \
    if (status == kSuccess) QuarnelSet##setting(job->converter, (uint32_t)number); \
    return status;                                                                 \
  }

/* A setting of the converter that takes a resolution, which the converter may refuse. */
#define RESOLUTION_SETTING(Function, setting)                                                         \
  static enum TExit Function(struct CJob* job, const char* value) {                                   \
    float dpi;                                                                                        \
    const enum TExit status = ParseReal(value, &dpi);                                                 \
    return status != kSuccess ? status : Check(job, QuarnelSet##setting(job->converter, dpi), value); \
  }

COUNT_SETTING(ImageQuality, ImageQuality, 1, 100)
COUNT_SETTING(OcrMode, OCRMode, 1, 4)
RESOLUTION_SETTING(OcrResolution, OCRResolutionDPI)
RESOLUTION_SETTING(OcrThreshold, OCRThresholdDPI)

/* The library refuses an empty name without a word. A profile is set once the compliance is final, which limits the
   versions that its part admits. */
static enum TExit AddProfile(struct CJob* job, const char* value, const char* option, bool isOutputIntent) {
  if (!*value) return WrongUsage("no FILE for ", option);
  if (job->profileCount == kMaxProfiles) return WrongUsage("too many profiles: ", value);
  job->profiles[job->profileCount++] = (struct CProfileOption){value, isOutputIntent};
  return kSuccess;
}

static enum TExit ColorProfile(struct CJob* job, const char* value) {
  return AddProfile(job, value, "--color-profile", false);
}

static enum TExit OutputIntent(struct CJob* job, const char* value) {
  return AddProfile(job, value, "--output-intent", true);
}

/* The library reads no device that never ends: a character device other than a terminal or the null device. */
static bool IsEndlessDevice(const char* path, const struct stat* status) {
  struct stat null;
  if (!S_ISCHR(status->st_mode) || (stat("/dev/null", &null) == 0 && status->st_rdev == null.st_rdev)) return false;
  const int descriptor = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const bool isTerminal = descriptor >= 0 && isatty(descriptor);
  if (descriptor >= 0) close(descriptor);
  return !isTerminal;
}

/* Why this user cannot read the file of a path, as the system tells it, or 0. A socket may be read by those who may,
   yet it opens as no file does. */
static int FindWhyUnreadable(const char* path) {
  struct stat status;
  const bool isFound = stat(path, &status) == 0;
  return access(path, R_OK) != 0                     ? errno
         : isFound && S_ISDIR(status.st_mode)        ? EISDIR
         : isFound && S_ISSOCK(status.st_mode)       ? ENXIO
         : isFound && IsEndlessDevice(path, &status) ? EFBIG
                                                     : 0;
}

/* The library takes any name and says nothing of a file that it cannot read, so one that cannot be read is said here.
 */
static enum TExit UnicodeFile(struct CJob* job, const char* value) {
  const int reason = FindWhyUnreadable(value);
  if (reason) {
    SayOf("cannot read ", value, strerror(reason));
    return kFailure;
  }
  job->unicodeFile = value;
  return kSuccess;
}

static enum TExit Metadata(struct CJob* job, const char* value) {
  struct stat status;
  if (!*value) return WrongUsage("no FILE for ", "--metadata");
  if (stat(value, &status) == 0)
    job->filesRead[kMetadataFile] = (struct CReadFile){value, status.st_dev, status.st_ino};
  job->metadata = value;
  return kSuccess;
}

/* The library reads these files when it is given them, so they are given once the INPUT is known: the pipe that it
   comes through may give nothing else. */
static enum TExit ReadFilesNamed(struct CJob* job) {
  if (job->metadata && !QuarnelSetMetadataA(job->converter, job->metadata)) return Failed(job->converter, "--metadata");
  if (job->unicodeFile) QuarnelSetToUnicodeFileA(job->converter, job->unicodeFile);
  return kSuccess;
}

static enum TExit Info(struct CJob* job, const char* value) {
  const char* equals = strchr(value, '=');
  if (!equals || equals == value) return WrongUsage("not KEY=VALUE: ", value);
  char key[256];
  if ((size_t)(equals - value) >= sizeof key) return WrongUsage("the key is too long in ", value);
  memcpy(key, value, (size_t)(equals - value));
  key[equals - value] = 0;
  return Check(job, QuarnelSetInfoEntryA(job->converter, key, equals + 1), "cannot set the entry");
}

/* The library refuses an empty name without a word. */
static enum TExit Attach(struct CJob* job, const char* value) {
  if (!*value) return WrongUsage("no FILE for ", "--attach");
  if (job->attachmentCount == kMaxAttachments) return WrongUsage("too many files to attach: ", value);
  job->attachments[job->attachmentCount++] = value;
  return kSuccess;
}

FILE_OPTION(Invoice, invoice, "--invoice")

static enum TExit InvoiceType(struct CJob* job, const char* value) {
  if (!ParseNames(kInvoiceTypes, COUNT(kInvoiceTypes), value, &job->invoiceTypes))
    return WrongUsage("unknown invoice type in ", value);
  return kSuccess;
}

static enum TExit OcrEngine(struct CJob* job, const char* value) {
  job->ocrEngine[0] = 0;
  job->hasOcrPlugins = true;
  if (!QuarnelSetOCREngineA(job->converter, value)) return Failed(job->converter, "cannot use the OCR engine");
  snprintf(job->ocrEngine, sizeof job->ocrEngine, "%.*s", (int)strcspn(value, "@"), value);
  return kSuccess;
}

/* Languages and parameters go to the engine that is set; without one, the library refuses them without a word. */
static enum TExit OcrLanguages(struct CJob* job, const char* value) {
  if (!job->ocrEngine[0]) return WrongUsage("--ocr-languages needs an --ocr-engine before it", "");
  return Check(job, QuarnelSetOCRLanguagesA(job->converter, value), "the OCR engine refuses the languages");
}

static enum TExit OcrParams(struct CJob* job, const char* value) {
  if (!job->ocrEngine[0]) return WrongUsage("--ocr-params needs an --ocr-engine before it", "");
  return Check(job, QuarnelSetOCRParamsA(job->converter, value), "the OCR engine refuses the parameters");
}

static enum TExit OcrBitonal(struct CJob* job, const char* value) {
  (void)value;
  return Check(job, QuarnelSetOCRBitonalRecognition(job->converter, 1), "--ocr-bitonal");
}

static enum TExit OcrRotatePages(struct CJob* job, const char* value) {
  (void)value;
  return Check(job, QuarnelSetOCRRotatePage(job->converter, 1), "--ocr-rotate-pages");
}

static enum TExit OcrBarcodes(struct CJob* job, const char* value) {
  (void)value;
  return Check(job, QuarnelSetOCREmbedBarcodes(job->converter, 1), "--ocr-barcodes");
}

/* Why this user can make no file at the path, as the system tells it: the file there, a folder or one that may not be
   written, a path through what is no folder, or else its folder; 0 where neither stands in the way. */
static int FindWhyNoFileAt(const char* path) {
  struct stat status;
  if (stat(path, &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return errno;
  } else if (errno != ENOENT) {
    /* A file on the way, a folder closed to this user or a loop of links. */
    return errno;
  } else if (lstat(path, &status) == 0) {
    /* A link to a file in a folder that does not exist. */
    return ENOENT;
  }
  const size_t length = strlen(path);
  if (length > 0 && path[length - 1] == '/') return EISDIR;
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s", path);
  char* end = strrchr(folder, '/');
  if (end == folder) ++end;
  if (end) *end = 0;
  return faccessat(AT_FDCWD, end ? folder : ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

/* The export is made once the options are all read, since an analysis makes none. */
FILE_OPTION(ExportText, textExport, "--export-text")

/* An analysis writes nothing, so it makes no text export either: a pipe or a device would take its header at once. */
static enum TExit BeginTextExport(struct CJob* job) {
  if (QuarnelGetAnalyzeOnly(job->converter)) job->textExport = NULL;
  const char* const path = job->textExport;
  if (!path) return kSuccess;
  /* A pipe or a socket is given the table's header as the export begins, so one that the PDF file goes into would
     hold it before the library refuses the pair, and a run that delivers nothing would have written there. The export
     waits for the reader of a named pipe, which for the INPUT's pipe is this run, later. */
  const char* const output = !job->output || Is(job->output, "-") ? "" : job->output;
  struct stat exported, other;
  const bool isFound = stat(path, &exported) == 0;
  const bool isInInputPipe = isFound &&
                             (Is(job->input, "-") ? fstat(STDIN_FILENO, &other) : stat(job->input, &other)) == 0 &&
                             IsSamePipe(&exported, &other);
  const bool isInOutputPipe =
      *output ? isFound && stat(output, &other) == 0 && IsSamePipe(&exported, &other) : IsInPipeOf(path, STDOUT_FILENO);
  if (isInInputPipe || isInOutputPipe) {
    SayOf(isInInputPipe ? "the text export file is the input file: " : "the text export file is the output file: ",
          path, NULL);
    return kFailure;
  }
  if (QuarnelExportTextA(job->converter, path)) return kSuccess;
  /* The library reports nothing of this, so its last message is not about it. */
  const int reason = FindWhyNoFileAt(path);
  if (reason == 0) {
    SayOf("cannot create the text export file ", path, NULL);
  } else {
    SayOf("cannot create the text export file ", path, strerror(reason));
  }
  return kFailure;
}

static enum TExit SignMachineStore(struct CJob* job, const char* value) {
  (void)value;
  QuarnelSignatureSetStoreLocation(Signature(job), 0);
  return kSuccess;
}

static enum TExit NoRevocationInfo(struct CJob* job, const char* value) {
  (void)value;
  QuarnelSignatureSetEmbedRevocationInfo(Signature(job), 0);
  return kSuccess;
}

static enum TExit TimeStampCredentialsEnv(struct CJob* job, const char* value) {
  return ReadSecretVariable(value, job->timeStampCredentials);
}

static enum TExit SignPage(struct CJob* job, const char* value) {
  long page;
  const enum TExit status = ParseNumber(value, INT32_MIN, INT32_MAX, &page);
  if (status == kSuccess) QuarnelSignatureSetPageNo(Signature(job), (int32_t)page);
  return status;
}

#define SIGNATURE_SIZE(Function, property)                                                                 \
  static enum TExit Function(struct CJob* job, const char* value) {                                        \
    float size;                                                                                            \
    const enum TExit status = ParseReal(value, &size);                                                     \
    if (status != kSuccess) return status;                                                                 \
    if (!(size > 0) || !isfinite(size)) return WrongUsage("not a size in points greater than 0: ", value); \
    QuarnelSignatureSet##property(Signature(job), size);                                                   \
    return kSuccess;                                                                                       \
  }

SIGNATURE_SIZE(SignFontSize, FontSize1)
SIGNATURE_SIZE(SignFontSize2, FontSize2)
SIGNATURE_SIZE(SignLineWidth, LineWidth)

/* RRGGBB as the web writes it, or none, into the interface's 0x00BBGGRR. */
static enum TExit ParseColor(const char* text, uint32_t* color) {
  if (strcasecmp(text, "none") == 0) {
    *color = kNoColor;
    return kSuccess;
  }
  if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6)
    return WrongUsage("not a colour RRGGBB or none: ", text);
  const unsigned long rgb = strtoul(text, NULL, 16);
  *color = (uint32_t)((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
  return kSuccess;
}

#define SIGNATURE_COLOR(Function, property)                                       \
  static enum TExit Function(struct CJob* job, const char* value) {               \
    uint32_t color = 0;                                                           \
    const enum TExit status = ParseColor(value, &color);                          \
    if (status == kSuccess) QuarnelSignatureSet##property(Signature(job), color); \
    return status;                                                                \
  }

SIGNATURE_COLOR(SignStrokeColor, StrokeColor)
SIGNATURE_COLOR(SignFillColor, FillColor)

static enum TExit SignRect(struct CJob* job, const char* value) {
  char rest;
  if (sscanf(value, "%f,%f,%f,%f%c", &job->rect[0], &job->rect[1], &job->rect[2], &job->rect[3], &rest) != 4)
    return WrongUsage("not LEFT,BOTTOM,RIGHT,TOP: ", value);
  /* A corner that is no finite number places nothing that can be seen. */
  for (size_t i = 0; i < COUNT(job->rect); ++i) {
    if (!isfinite(job->rect[i])) return WrongUsage("not LEFT,BOTTOM,RIGHT,TOP: ", value);
  }
  job->hasRect = true;
  return kSuccess;
}

/* The library signs any other name as adbe.pkcs7.detached, which is not the format that was asked for. */
static enum TExit SubFilter(struct CJob* job, const char* value) {
  if (!Is(value, "adbe.pkcs7.detached") && !Is(value, "ETSI.CAdES.detached"))
    return WrongUsage("not adbe.pkcs7.detached or ETSI.CAdES.detached: ", value);
  QuarnelSignatureSetSubFilterA(Signature(job), value);
  return kSuccess;
}

/* The library knows these names spelt exactly so, and refuses another only once the document is converted. */
static enum TExit Digest(struct CJob* job, const char* value) {
  static const char* const kDigests[] = {"SHA-1", "SHA-256", "SHA-384", "SHA-512", "RIPEMD-160"};
  for (size_t i = 0; i < COUNT(kDigests); ++i) {
    if (Is(value, kDigests[i])) {
      job->digest = value;
      return kSuccess;
    }
  }
  return WrongUsage("not SHA-1, SHA-256, SHA-384, SHA-512 or RIPEMD-160: ", value);
}

static enum TExit Pkcs11Module(struct CJob* job, const char* value) {
  job->module = value;
  Signature(job);
  return kSuccess;
}

/* The order of the help. The manual page quarnel-convert.1 describes each option again, and a test holds it to this. */
static const struct COption kOptions[] = {
    {NULL, 0, NULL, "General", NULL},
    {"help", 'h', NULL, "show this text", Help},
    {"version", 'V', NULL, "show the version of the library", Version},
    {"quiet", 'q', NULL, "write no log", Quiet},
    {"log", 0, "FILE", "write the log there, - for standard output (default: standard error)", Log},

    {NULL, 0, NULL, "Conversion", NULL},
    {"compliance", 0, "LEVEL", "1a, 1b, 2a, 2b, 2u, 3a, 3b or 3u (default 2b)", Compliance},
    {"password", 0, "P", "open an encrypted input; other users can see P, so prefer the next two", Password},
    {"password-file", 0, "FILE", "take that password from the first line of FILE (- for standard input)", PasswordFile},
    {"password-env", 0, "NAME", "take that password from the environment variable NAME", PasswordEnv},
    {"analyze-only", 0, NULL, "only tell whether the input conforms; takes no OUTPUT and writes nothing", AnalyzeOnly},
    {"convert-always", 0, NULL, "convert even an input that conforms, which is otherwise copied", ConvertAlways},
    {"allow-upgrade", 0, NULL, "let PDF/A-1 give way to PDF/A-2 rather than lose content", AllowUpgrade},
    {"allow-downgrade", 0, NULL, "let the level fall from a to u to b", AllowDowngrade},
    {"no-post-analyze", 0, NULL, "do not analyse the output after writing it", NoPostAnalyze},
    {"accept", 0, "LOSSES",
     "let a conversion with these losses succeed (default: Colorants, DocSigned, FontSubst, ActionRemoved, "
     "StructureRemoved)",
     Accept},
    {"refuse", 0, "LOSSES",
     "let a conversion with these losses fail (default: VisualDiff, OCGRemoved, TranspRemoved, EFRemoved, XMPRemoved, "
     "Corrupt)",
     Refuse},
    {"flatten-signatures", 0, NULL, "keep the look of the signatures that the conversion removes", FlattenSignatures},
    {"convert-embedded-pdf", 0, NULL, "convert embedded PDF files also for PDF/A-3", ConvertEmbeddedPdf},
    {"linearize", 0, NULL, "arrange the output for fast viewing over a network", Linearize},

    {NULL, 0, NULL, "Reports", NULL},
    {"report-details", 0, NULL, "log every finding of the analysis of the input", ReportDetails},
    {"report-summary", 0, NULL, "log one line for each category of findings", ReportSummary},

    {NULL, 0, NULL, "Fonts, colour and images", NULL},
    {"font-dir", 0, "DIR", "also look there for fonts that are not embedded", FontDir},
    {"no-subset-fonts", 0, NULL,
     "replace a font by the installed font of its name where their glyphs agree, and embed the glyphs of all "
     "its codes, not only those used",
     NoSubsetFonts},
    {"embed-all-fonts", 0, NULL, "embed also the fonts that conformance does not require", EmbedAllFonts},
    {"embed-type1-as-cff", 0, NULL, "embed Type 1 fonts in the Compact Font Format", EmbedType1AsCff},
    {"embed-cmaps", 0, NULL, "embed also the predefined CMaps", EmbedCMaps},
    {"unicode-file", 0, "FILE", "take the Unicode values of fonts that lack them from FILE", UnicodeFile},
    {"color-profile", 0, "FILE", "the ICC profile of device gray, RGB or CMYK, after its kind", ColorProfile},
    {"output-intent", 0, "FILE", "the same, and an RGB or CMYK one the output intent of documents that have none",
     OutputIntent},
    {"image-quality", 0, "N", "1 to 100, for images that are compressed again with loss (default 80)", ImageQuality},

    {NULL, 0, NULL, "Metadata, attachments and invoices", NULL},
    {"metadata", 0, "FILE", "replace the metadata of the input with the XMP packet in FILE", Metadata},
    {"info", 0, "KEY=VALUE", "set an entry of the document information, such as Title", Info},
    {"attach", 0, "FILE", "embed a file, associated with the document (level 3 only)", Attach},
    {"relationship", 0, "NAME",
     "how the attached files relate to the document: Source, Data, Alternative, Supplement, Unspecified or "
     "a second-class name",
     KEPT(relationship)},
    {"mime-type", 0, "TYPE", "the media type of the attached files, such as text/csv", KEPT(mimeType)},
    {"description", 0, "TEXT", "a description of the attached files", KEPT(description)},
    {"invoice", 0, "FILE", "make the output an electronic invoice with the XML in FILE (level 3 only)", Invoice},
    {"invoice-relationship", 0, "NAME", "how the invoice relates to the document (default: after its type)",
     KEPT(invoiceRelationship)},
    {"invoice-type", 0, "TYPES", "what the invoice may be, as TPDFInvoiceType names them (default Zugferd,FacturX)",
     InvoiceType},

    {NULL, 0, NULL, "Text recognition", NULL},
    {"ocr-engine", 0, "ENGINE", "recognise text with a plug-in: NAME or NAME@PARAMETERS", OcrEngine},
    {"ocr-languages", 0, "LANGUAGES", "the languages, in the form that the engine takes", OcrLanguages},
    {"ocr-params", 0, "PARAMETERS", "further parameters for the engine", OcrParams},
    {"ocr-mode", 0, "N",
     "1 images without text (default); 2 all, removing invisible text; 3 that, also without an engine; 4 only "
     "documents without text",
     OcrMode},
    {"ocr-resolution", 0, "DPI", "reduce images to this resolution for the engine (default 300)", OcrResolution},
    {"ocr-threshold", 0, "DPI", "reduce them from this resolution; never if negative (default 400)", OcrThreshold},
    {"ocr-bitonal", 0, NULL, "hand images to the engine in black and white", OcrBitonal},
    {"ocr-deskew", 0, NULL, "straighten skewed scans", OcrDeskew},
    {"ocr-reembed-images", 0, NULL, "embed the images that the engine returns", OcrReembedImages},
    {"ocr-rotate-pages", 0, NULL, "turn pages to the orientation of their text", OcrRotatePages},
    {"ocr-barcodes", 0, NULL, "record the barcodes found in the metadata", OcrBarcodes},
    {"export-text", 0, "FILE", "write the recognised text to FILE as a tab-separated table", ExportText},

    {NULL, 0, NULL, "Signing", NULL},
    {"sign", 0, "NAME", "sign with the certificate of this common name", SIGNATURE_TEXT(Name)},
    {"sign-fingerprint", 0, "HEX", "sign with the certificate of this SHA-1 fingerprint",
     SIGNATURE_TEXT(SignerFingerprintStr)},
    {"sign-issuer", 0, "NAME", "with --sign-serial, sign with the certificate of this issuer", SIGNATURE_TEXT(Issuer)},
    {"sign-serial", 0, "HEX", "and this serial number", SIGNATURE_TEXT(SerialNumber)},
    {"sign-store", 0, "NAME", "the store of certificates to look in (default MY)", SIGNATURE_TEXT(Store)},
    {"sign-machine-store", 0, NULL, "look in the machine's stores, not the user's", SignMachineStore},
    {"sign-password-file", 0, "FILE", "the password of the key files in the store, from FILE", SignPasswordFile},
    {"sign-password-env", 0, "NAME", "the same from the environment variable NAME", SignPasswordEnv},
    {"pkcs11-module", 0, "FILE", "sign with a key on the token of this PKCS#11 module", Pkcs11Module},
    {"token-label", 0, "LABEL", "the token to use when the module has several", KEPT(tokenLabel)},
    {"pin-file", 0, "FILE", "the PIN of the token, from FILE", PinFile},
    {"pin-env", 0, "NAME", "the PIN of the token, from the environment variable NAME", PinEnv},
    {"digest", 0, "NAME", "SHA-1, SHA-256 (default), SHA-384, SHA-512 or RIPEMD-160", Digest},
    {"sub-filter", 0, "NAME", "the format of the signature: adbe.pkcs7.detached or ETSI.CAdES.detached", SubFilter},
    {"reason", 0, "TEXT", "why the document is signed", SIGNATURE_TEXT(Reason)},
    {"location", 0, "TEXT", "where it is signed", SIGNATURE_TEXT(Location)},
    {"contact", 0, "TEXT", "how to reach the signer", SIGNATURE_TEXT(ContactInfo)},
    {"timestamp-url", 0, "URL", "add an RFC 3161 time stamp from this server", SIGNATURE_TEXT(TimeStampURL)},
    {"timestamp-credentials-env", 0, "NAME", "USER:PASSWORD for that server, from the environment variable NAME",
     TimeStampCredentialsEnv},
    {"no-revocation-info", 0, NULL, "embed no OCSP responses or revocation lists", NoRevocationInfo},
    {"no-dss", 0, NULL, "write no document security store", NoDss},
    {"no-cache", 0, NULL, "bypass the caches of time stamps and revocation data", NoCache},
    {"sign-page", 0, "N", "the page of the visible signature; below 1 or past the end, the last (default -1)",
     SignPage},
    {"sign-rect", 0, "L,B,R,T", "where it is on that page, in points (default: invisible)", SignRect},
    {"sign-text", 0, "TEXT", "the first text of the appearance", SIGNATURE_TEXT(Text1)},
    {"sign-text2", 0, "TEXT", "the second text of the appearance", SIGNATURE_TEXT(Text2)},
    {"sign-image", 0, "FILE", "an image for the appearance", SIGNATURE_TEXT(ImageFileName)},
    {"sign-font", 0, "FONT", "the font of the first text: an installed font's name or a font file",
     SIGNATURE_TEXT(FontName1)},
    {"sign-font-size", 0, "N", "the size of the first text, in points (default 16)", SignFontSize},
    {"sign-font2", 0, "FONT", "the font of the second text", SIGNATURE_TEXT(FontName2)},
    {"sign-font-size2", 0, "N", "the size of the second text, in points (default 8)", SignFontSize2},
    {"sign-line-width", 0, "N", "the width of the frame, in points (default 2)", SignLineWidth},
    {"sign-stroke-color", 0, "RRGGBB", "the colour of the frame, or none (default 404080)", SignStrokeColor},
    {"sign-fill-color", 0, "RRGGBB", "the colour of the background, or none (default C0C0FF)", SignFillColor},
};

static const char kUsage[] =
    "Usage: quarnel-convert [OPTIONS] INPUT [OUTPUT]\n"
    "Converts INPUT, a file or an http(s) URL, to PDF/A. Without OUTPUT, or with -, it writes to standard output,\n"
    "unless that is a terminal. An INPUT of - is standard input. --OPTION=VALUE and -- work as usual.\n"
    "LOSSES are kinds of TPDFConversionError, and TYPES of TPDFInvoiceType: names separated by commas, or all.\n"
    "The kinds of loss are VisualDiff, Colorants, OCGRemoved, TranspRemoved, EFRemoved, XMPRemoved, DocSigned,\n"
    "Corrupt, FontSubst, ActionRemoved and StructureRemoved.\n";

static const char kExitStatus[] =
    "\n"
    "Exit status: 0 success, 1 failure, 2 wrong usage, 3 converted with a loss that is not accepted,\n"
    "4 the output does not conform, 5 the analysed input does not conform, 128+N interrupted by signal N.\n";

/* Continues a text that is too long for its line beneath where it began. */
static void PrintWrapped(const char* text) {
  enum { kIndent = 37, kWidth = 120 - kIndent };
  while (strlen(text) > kWidth) {
    int length = kWidth;
    while (length > 0 && text[length] != ' ') --length;
    if (length == 0) break;
    printf("%.*s\n%*s", length, text, kIndent, "");
    text += length + 1;
  }
  printf("%s\n", text);
}

/* The help and the version count as given only once standard output has taken them whole. */
static enum TExit Deliver(const struct CJob* job, const char* what) {
  const bool isDelivered = !job->isStreamClosed[STDOUT_FILENO] && fflush(stdout) == 0 && !ferror(stdout);
  if (isDelivered) return kSuccess;
  fprintf(stderr, "quarnel-convert: standard output did not take the %s\n", what);
  return kFailure;
}

static enum TExit Help(struct CJob* job, const char* value) {
  (void)value;
  fputs(kUsage, stdout);
  for (size_t i = 0; i < COUNT(kOptions); ++i) {
    const struct COption* option = &kOptions[i];
    if (!option->name) {
      printf("\n%s:\n", option->help);
      continue;
    }
    const char* value = option->value ? option->value : "";
    char names[64];
    if (option->letter)
      snprintf(names, sizeof names, "-%c, --%s%s%s", option->letter, option->name, *value ? " " : "", value);
    else
      snprintf(names, sizeof names, "    --%s%s%s", option->name, *value ? " " : "", value);
    printf("  %-34s ", names);
    PrintWrapped(option->help);
  }
  fputs(kExitStatus, stdout);
  return Deliver(job, "help");
}

static enum TExit Apply(const struct COption* option, struct CJob* job, const char* value) {
  if (option->signatureText) {
    option->signatureText(Signature(job), value);
    return kSuccess;
  }
  if (option->kept) {
    *(const char**)((char*)job + option->kept) = value;
    return kSuccess;
  }
  return option->apply(job, value);
}

static enum TExit Version(struct CJob* job, const char* value) {
  (void)value;
  printf("quarnel-convert %s\n", QuarnelGetProductVersionA());
  return Deliver(job, "version");
}

/* ---- The conversion ---- */

static const struct COption* FindOption(const char* argument, const char** value) {
  *value = NULL;
  if (argument[0] == '-' && argument[1] && argument[1] != '-' && !argument[2]) {
    for (size_t i = 0; i < COUNT(kOptions); ++i)
      if (kOptions[i].name && kOptions[i].letter == argument[1]) return &kOptions[i];
    return NULL;
  }
  if (strncmp(argument, "--", 2) != 0) return NULL;
  const char* name = argument + 2;
  const size_t length = strcspn(name, "=");
  if (name[length] == '=') *value = name + length + 1;
  for (size_t i = 0; i < COUNT(kOptions); ++i) {
    if (kOptions[i].name && strlen(kOptions[i].name) == length && strncmp(kOptions[i].name, name, length) == 0)
      return &kOptions[i];
  }
  return NULL;
}

static bool IsLevelThree(TQuarnelConverter* converter) {
  const uint32_t compliance = QuarnelGetCompliance(converter);
  return compliance == ePDFA3a || compliance == ePDFA3b || compliance == ePDFA3u;
}

/* What the compliance decides, once it is known, before any work. */
static enum TExit SetProfiles(struct CJob* job) {
  for (size_t i = 0; i < job->profileCount; ++i) {
    const struct CProfileOption* profile = &job->profiles[i];
    const int32_t set = profile->isOutputIntent ? QuarnelSetOutputIntentProfileA(job->converter, profile->path)
                                                : QuarnelSetColorSpaceProfileA(job->converter, profile->path);
    if (set) continue;
    /* The library says only that the file did not open. */
    const int reason = QuarnelGetErrorCode(job->converter) == PDF_E_FILEOPEN ? FindWhyUnreadable(profile->path) : 0;
    if (!reason) return Failed(job->converter, profile->path);
    SayOf("cannot read ", profile->path, strerror(reason));
    return kFailure;
  }
  return kSuccess;
}

static enum TExit AddFiles(struct CJob* job) {
  if ((job->attachmentCount || job->invoice) && !IsLevelThree(job->converter)) {
    return WrongUsage(job->invoice ? "--invoice" : "--attach",
                      " needs --compliance 3a, 3b or 3u: only PDF/A-3 allows embedded files");
  }
  const bool hasAttributes = job->relationship || job->mimeType || job->description;
  for (size_t i = 0; i < job->attachmentCount; ++i) {
    const char* path = job->attachments[i];
    const int32_t added = hasAttributes ? QuarnelAddAssociatedFileA(job->converter, path, NULL, 0, job->relationship,
                                                                    job->mimeType, job->description, NULL)
                                        : QuarnelAddEmbeddedFileA(job->converter, path, NULL);
    if (!added) return Failed(job->converter, "--attach");
  }
  if (job->invoice && !QuarnelAddInvoiceXmlA(job->converter, job->invoiceTypes, job->invoice, job->invoiceRelationship))
    return Failed(job->converter, "--invoice");
  return kSuccess;
}

static enum TExit BeginSigning(struct CJob* job) {
  if (!job->signature) return kSuccess;
  if (job->hasRect) QuarnelSignatureSetRect(job->signature, job->rect);
  if (job->timeStampCredentials[0]) QuarnelSignatureSetTimeStampCredentialsA(job->signature, job->timeStampCredentials);
  if (!QuarnelAddSignature(job->converter, job->signature)) return Failed(job->converter, "cannot sign");

  TQuarnelConverter* converter = job->converter;
  if (job->hasPin) QuarnelSetSessionPropertyStringA(converter, "PIN", job->pin);
  if (job->hasSigningPassword) QuarnelSetSessionPropertyStringA(converter, "Password", job->signingPassword);
  if (job->tokenLabel) QuarnelSetSessionPropertyStringA(converter, "TokenLabel", job->tokenLabel);
  if (job->digest) QuarnelSetSessionPropertyStringA(converter, "MessageDigestAlgorithm", job->digest);
  const int32_t begun = QuarnelBeginSessionA(converter, job->module);
  Wipe(job->pin);
  Wipe(job->signingPassword);
  return begun ? kSuccess : Failed(converter, "cannot open the signing session");
}

/* Names the kinds of loss of the conversion that are not accepted, separated by commas; empty when there are none. */
static void NameRefusedLosses(TQuarnelConverter* converter, char names[256]) {
  const uint32_t refused = QuarnelGetConversionErrors(converter) & QuarnelGetConversionErrorMask(converter);
  names[0] = 0;
  for (size_t i = 0; i < COUNT(kLosses); ++i) {
    if (!(refused & kLosses[i].bits)) continue;
    if (names[0]) strcat(names, ",");
    strcat(names, kLosses[i].name);
  }
}

static void ExplainLosses(TQuarnelConverter* converter) {
  char names[256];
  NameRefusedLosses(converter, names);
  fprintf(stderr,
          "quarnel-convert: the output was written, but the conversion lost content of a kind that is not accepted: "
          "%s. --accept %s lets such a conversion succeed.\n",
          names[0] ? names : "unknown", names[0] ? names : "all");
}

static enum TExit Conclude(struct CJob* job, int32_t succeeded) {
  TQuarnelConverter* converter = job->converter;
  const bool isAnalysis = QuarnelGetAnalyzeOnly(converter);
  const uint32_t code = succeeded ? 0 : QuarnelGetErrorCode(converter);
  if (isAnalysis && (succeeded || code == PDF_E_CONFORMANCE)) {
    WriteText(stdout, job->input);
    printf(": %s\n", succeeded ? "conforms" : "does not conform");
    return succeeded ? kSuccess : kInputNotConforming;
  }
  if (succeeded) return kSuccess;
  switch (code) {
    case PDF_E_CONVERSION:
      ExplainLosses(converter);
      return kConversionErrors;
    case PDF_E_POSTANALYSIS:
      Failed(converter, "the output does not conform");
      return kOutputNotConforming;
    case PDF_E_PASSWORD:
      return Failed(converter, job->hasPassword ? "the password does not open the input"
                                                : "the input is encrypted, and --password gives its password");
    /* The signature is made and the output written without what the server did not give. The conversion ends there,
       before the output is analysed and its losses are weighed, so whoever keeps that output is told what it lost. */
    case SIG_CREA_E_TSP:
    case SIG_CREA_E_OCSP:
    case SIG_CREA_E_CRL: {
      Failed(converter,
             "the output was written and signed, but without what the server would have given, and was not analysed");
      char names[256];
      NameRefusedLosses(converter, names);
      if (names[0]) fprintf(stderr, "quarnel-convert: it lost content of a kind that is not accepted: %s.\n", names);
      return kFailure;
    }
    default:
      return Failed(converter, "the conversion failed");
  }
}

/* The signals that end a run as an interruption. */
static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

/* The library ends the lines of its log in CR LF, the form a log file keeps. On a terminal or in a pipe, read by people
   and by programs that take lines, the log is passed on with LF alone. */
struct CLogRelay {
  int ends[2];       /* the pipe that the library writes into, and that the relay reads */
  int to;            /* standard error, or standard output for a log of - */
  bool keepsReturns; /* the place is a file, which takes the log as the library writes it */
  bool isReading;    /* the place takes the log, and a thread passes it on */
  pthread_t thread;
  char name[32];
};

static bool Pass(int to, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(to, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= (size_t)written;
  }
  return true;
}

/* Once the log's place takes no more, the relay stops reading, so that the library's next line fails as it would
   there, and with it the conversion. */
static void* Relay(void* argument) {
  const struct CLogRelay* relay = argument;
  const int from = relay->ends[0];
  char received[4096], passed[sizeof received + 1];
  bool isReturnHeld = false; /* a CR at the end of a read, which the next byte tells to keep or drop */
  bool isPassing = true;
  while (isPassing) {
    const ssize_t count = read(from, received, sizeof received);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    if (relay->keepsReturns) {
      isPassing = Pass(relay->to, received, (size_t)count);
      continue;
    }
    size_t kept = 0;
    for (ssize_t i = 0; i < count; ++i) {
      if (isReturnHeld && received[i] != '\n') passed[kept++] = '\r';
      isReturnHeld = received[i] == '\r';
      if (!isReturnHeld) passed[kept++] = received[i];
    }
    isPassing = Pass(relay->to, passed, kept);
  }
  if (isPassing && isReturnHeld) Pass(relay->to, "\r", 1);
  close(from);
  return NULL;
}

/* A pipe whose reader has gone, or a socket whose peer has, gets a relay that reads nothing, so that the library's
   first line fails there and with it the run. A relay that read would learn of it only once it passed a line on, by
   when the library may have written a short log whole into the relay's pipe, and the run would then fail or succeed by
   chance. Nor is the library given the place by name: a named pipe whose reader has gone would keep its open waiting
   for another. A stream socket whose peer, still there, no longer reads shows nothing to poll, but refuses a send of
   nothing, which it would otherwise take without passing anything on. */
static bool HasLostItsReader(int to) {
  struct pollfd place = {.fd = to, .events = POLLOUT};
  if (poll(&place, 1, 0) > 0 && (place.revents & (POLLERR | POLLHUP))) return true;
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(to, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
         send(to, "", 0, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EPIPE;
}

/* The name by which the library opens the relay's pipe. */
static const char* NameLogRelay(struct CLogRelay* relay) {
  snprintf(relay->name, sizeof relay->name, "/dev/fd/%d", relay->ends[1]);
  return relay->name;
}

/* Starts the relay and gives the name to log into; none for standard error in a file, where the library writes the log
   itself. Standard output in a file is relayed as well, unchanged: the library would open that file anew, from its
   start, and the lines that the command line adds through standard output would then overwrite the log. */
static const char* StartLogRelay(struct CLogRelay* relay, int to) {
  struct stat status;
  relay->ends[0] = relay->ends[1] = -1;
  relay->to = to;
  const char* unrelayed = to == STDOUT_FILENO ? "/dev/stdout" : NULL;
  if (fstat(to, &status) != 0) return unrelayed;
  relay->keepsReturns = S_ISREG(status.st_mode);
  if ((relay->keepsReturns && to == STDERR_FILENO) || pipe(relay->ends) != 0) return unrelayed;
  fcntl(relay->ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(relay->ends[1], F_SETFD, FD_CLOEXEC);
  relay->isReading = !HasLostItsReader(to);
  if (!relay->isReading) {
    close(relay->ends[0]);
    return NameLogRelay(relay);
  }
  /* The signals that end the run reach the thread of the conversion, which holds them back while the output takes its
     place. */
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (size_t i = 0; i < COUNT(kEndingSignals); ++i) sigaddset(&ending, kEndingSignals[i]);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  const int started = pthread_create(&relay->thread, NULL, Relay, relay);
  pthread_sigmask(SIG_SETMASK, &previous, NULL);
  if (started != 0) {
    close(relay->ends[0]);
    close(relay->ends[1]);
    relay->ends[1] = -1;
    return unrelayed;
  }
  return NameLogRelay(relay);
}

/* Waits until the relay has passed on the whole log. */
static void EndLogRelay(struct CLogRelay* relay) {
  if (relay->ends[1] < 0) return;
  close(relay->ends[1]);
  if (relay->isReading) pthread_join(relay->thread, NULL);
}

/* The table of the recognised text has a row for each piece of text that the engine found, which is how the command
   line tells that the engine ran: the log of the library says nothing of it. Without --export-text the table is a
   private file, which goes once it is read. */
static void BeginTextRecord(struct CJob* job) {
  job->textRecord[0] = job->textRecordFolder[0] = 0;
  if (!job->ocrEngine[0] || job->isQuiet || QuarnelGetAnalyzeOnly(job->converter)) return;
  if (job->textExport) {
    snprintf(job->textRecord, sizeof job->textRecord, "%s", job->textExport);
    return;
  }
  const char* temporary = getenv("TMPDIR");
  /* A folder name cut to fit would make the table where nobody looks for it. */
  const int length = snprintf(job->textRecordFolder, sizeof job->textRecordFolder, "%s/quarnel-convert-XXXXXX",
                              temporary && *temporary ? temporary : "/tmp");
  if (length < 0 || (size_t)length + sizeof "/text.tsv" > sizeof job->textRecord || !mkdtemp(job->textRecordFolder)) {
    job->textRecordFolder[0] = 0;
    return;
  }
  if (snprintf(job->textRecord, sizeof job->textRecord, "%s/text.tsv", job->textRecordFolder) < 0 ||
      !QuarnelExportTextA(job->converter, job->textRecord))
    job->textRecord[0] = 0;
}

/* Removes the private table; async-signal-safe, since an interruption ends the run through it too. */
static void RemoveTextRecord(const struct CJob* job) {
  if (!job->textRecordFolder[0]) return;
  unlink(job->textRecord);
  rmdir(job->textRecordFolder);
}

/* Whether the table holds a row beneath its header. Only a file is read back: a pipe or a device gave its rows away. */
static bool HasRecognizedText(const struct CJob* job) {
  struct stat status;
  if (!job->textRecord[0] || stat(job->textRecord, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  FILE* file = fopen(job->textRecord, "rb");
  if (!file) return false;
  int lines = 0;
  for (int c; lines < 2 && (c = getc(file)) != EOF;) lines += c == '\n';
  fclose(file);
  return lines >= 2;
}

/* Opens the log file to add to it. A named pipe whose reader has gone would keep the open waiting for another, so the
   open waits for none, and where no one reads the pipe there is no log to add to. */
static FILE* OpenLogToAppend(const char* path) {
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (file < 0) return NULL;
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  FILE* log = fdopen(file, "ab");
  if (!log) close(file);
  return log;
}

/* The log of the library has no line for text recognition or for linearizing, so the command line adds its own, where
   the log goes, once the output is written, in the log's line ends. */
static void SayWhatRan(const struct CJob* job, int32_t converted, bool hasPlainLineEnds) {
  TQuarnelConverter* converter = job->converter;
  const uint32_t code = converted ? 0 : QuarnelGetErrorCode(converter);
  const bool isWritten = code == 0 || code == PDF_E_CONVERSION || code == PDF_E_POSTANALYSIS;
  if (job->isQuiet || QuarnelGetAnalyzeOnly(converter) || !isWritten) return;
  const bool isRecognized = HasRecognizedText(job);
  const bool isLinearized = QuarnelGetLinearize(converter);
  if (!isRecognized && !isLinearized) return;

  const bool isStandardOutput = job->log && Is(job->log, "-");
  const bool isFile = job->log && *job->log && !isStandardOutput;
  FILE* log = isFile ? OpenLogToAppend(job->log) : isStandardOutput ? stdout : stderr;
  if (!log) return;
  /* A pipe whose reader leaves meanwhile loses the lines, and the run ends as the conversion did. */
  const char* end = hasPlainLineEnds ? "\n" : "\r\n";
  if (isRecognized)
    fprintf(log, "quarnel-convert: text recognition ran with the OCR engine %s and found text.%s", job->ocrEngine, end);
  if (isLinearized) fprintf(log, "quarnel-convert: the output was linearized.%s", end);
  if (isFile) fclose(log);
  if (isStandardOutput) fflush(stdout);
}

/* The file of a standard stream, which only a regular file makes a file of the run. */
static bool StatStream(int stream, struct stat* status) {
  return fstat(stream, status) == 0 && S_ISREG(status->st_mode);
}

/* The file that a written path names; - is standard output. */
static bool StatWritten(const char* path, struct stat* status) {
  return Is(path, "-") ? StatStream(STDOUT_FILENO, status) : stat(path, status) == 0;
}

/* The path of a library or a plug-in that the process runs from and that is the file, or none. */
static bool FindFileRunFrom(const struct stat* file, char* path, size_t size) {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return false;
  char line[PATH_MAX + 128];
  bool isFound = false;
  while (!isFound && fgets(line, sizeof line, maps)) {
    char* mapped = strchr(line, '/');
    if (!mapped) continue;
    mapped[strcspn(mapped, "\n")] = 0;
    struct stat status;
    isFound = stat(mapped, &status) == 0 && status.st_dev == file->st_dev && status.st_ino == file->st_ino;
    if (isFound) snprintf(path, size, "%s", mapped);
  }
  fclose(maps);
  return isFound;
}

/* Whether the bytes begin the table directory of a TrueType or OpenType font: its tag, and a number of tables that the
   search range after it agrees with, as in no text. */
static bool IsTableDirectory(const unsigned char* head, ssize_t count) {
  static const char* const kTags[] = {"\0\1\0\0", "OTTO", "true", "typ1"};
  enum { kTableEntrySize = 16 };
  if (count < 8) return false;
  bool isTagged = false;
  for (size_t i = 0; i < COUNT(kTags); ++i) isTagged |= memcmp(head, kTags[i], 4) == 0;
  const unsigned tables = (unsigned)head[4] << 8 | head[5];
  const unsigned range = (unsigned)head[6] << 8 | head[7];
  unsigned wanted = kTableEntrySize;
  while (wanted * 2 <= tables * kTableEntrySize) wanted *= 2;
  return isTagged && tables > 0 && range == wanted;
}

/* What a file that standard output leads to holds, where its first bytes show it to be a font program, an ICC
   profile or a key or certificate, such as an installed font, a default profile or a file of a certificate store that
   the library reads and the command line cannot name: no log begins as they do. NULL for anything else. */
static const char* KindOfFileRead(void) {
  static const struct {
    const char* head;
    size_t size;
    const char* kind;
  } kHeads[] = {{"ttcf", 4, "a font"},
                {"wOFF", 4, "a font"},
                {"wOF2", 4, "a font"},
                {"\x80\x01", 2, "a font"},
                {"%!PS-AdobeFont", 14, "a font"},
                {"%!FontType1", 11, "a font"},
                /* PEM, and the DER SEQUENCE of a PKCS#12 file, a key or a certificate */
                {"-----BEGIN ", 11, "a key or certificate"},
                {"\x30\x80", 2, "a key or certificate"},
                {"\x30\x81", 2, "a key or certificate"},
                {"\x30\x82", 2, "a key or certificate"},
                {"\x30\x83", 2, "a key or certificate"}};
  enum { kProfileSignature = 36 };
  const int file = open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC);
  if (file < 0) return NULL;
  unsigned char head[kProfileSignature + 4];
  const ssize_t count = pread(file, head, sizeof head, 0);
  close(file);
  if (count == (ssize_t)sizeof head && memcmp(head + kProfileSignature, "acsp", 4) == 0) return "an ICC profile";
  if (IsTableDirectory(head, count)) return "a font";
  for (size_t i = 0; i < COUNT(kHeads); ++i) {
    if (count >= (ssize_t)kHeads[i].size && memcmp(head, kHeads[i].head, kHeads[i].size) == 0) return kHeads[i].kind;
  }
  return NULL;
}

/* Whether the file of a path that an option names, which has the role given, is the file that may not be one of them;
   it then says why it is refused. */
typedef bool (*TIsRefusedFile)(const struct CJob* job, const struct stat* file, const char* path, const char* role);

/* Whether the file of a path, which has the role given, is the log's; the log is then refused. */
static bool IsTheLog(const struct CJob* job, const struct stat* log, const char* path, const char* role) {
  (void)job;
  struct stat status;
  if (!path || Is(path, "-") || stat(path, &status) != 0) return false;
  if (status.st_dev != log->st_dev || status.st_ino != log->st_ino) return false;
  char what[64];
  snprintf(what, sizeof what, "the log file is the %s file: ", role);
  SayOf(what, path, NULL);
  return true;
}

/* Whether a file that the options name for the conversion to read, in the roles that the library gives them, is
   refused as the file given. Each text of the signature is asked for as it is compared, since the next one takes its
   place. */
static bool IsAFileNamedRefused(const struct CJob* job, const struct stat* file, TIsRefusedFile isRefused) {
  for (size_t i = 0; i < job->attachmentCount; ++i) {
    if (isRefused(job, file, job->attachments[i], "embedded")) return true;
  }
  for (size_t i = 0; i < job->profileCount; ++i) {
    if (isRefused(job, file, job->profiles[i].path, "ICC profile")) return true;
  }
  TQuarnelSignature* const signature = job->signature;
  return isRefused(job, file, job->metadata, "metadata") || isRefused(job, file, job->invoice, "invoice") ||
         isRefused(job, file, job->unicodeFile, "ToUnicode") || isRefused(job, file, job->module, "PKCS#11 module") ||
         isRefused(job, file, QuarnelSignatureGetImageFileNameA(signature), "signature image") ||
         isRefused(job, file, QuarnelSignatureGetFontName1A(signature), "signature font") ||
         isRefused(job, file, QuarnelSignatureGetFontName2A(signature), "signature font") ||
         isRefused(job, file, QuarnelSignatureGetProviderA(signature), "PKCS#11 module");
}

/* Whether the file of a path, which has the role given, is the pipe or socket given; it is then refused, for the reason
   given. */
static bool IsRefusedPipe(const struct stat* pipe, const char* path, const char* role, const char* reason) {
  struct stat status;
  if (!path || stat(path, &status) != 0 || !IsSamePipe(&status, pipe)) return false;
  char what[128];
  snprintf(what, sizeof what, "the %s file is %s: ", role, reason);
  WrongUsage(what, path);
  return true;
}

/* Whether the file of a path, which has the role given, is the pipe or socket that the INPUT comes through, which
   gives what it holds only once; it is then refused. */
static bool IsThePipeOfTheInput(const struct CJob* job, const struct stat* input, const char* path, const char* role) {
  (void)job;
  return IsRefusedPipe(input, path, role, "the pipe of the INPUT, which gives what it holds only once");
}

/* The files that a run writes, by the names that the options give them, and what each is to the run; a name is null
   where the run writes no such file, or the log goes to standard error. */
enum { kWrittenFileCount = 3 };
struct CWrittenFile {
  const char* path;
  const char* role;
};

static void ListFilesWritten(const struct CJob* job, struct CWrittenFile written[kWrittenFileCount]) {
  written[0] = (struct CWrittenFile){job->output, "output"};
  written[1] = (struct CWrittenFile){job->isQuiet ? NULL : job->log, "log"};
  written[2] = (struct CWrittenFile){job->textExport, "text export"};
}

/* Whether the file of a path that an option names, which has the role given, is the pipe or socket that the run writes
   a file into: reading it would wait for what the run writes only later. It is then refused. */
static bool IsAPipeWritten(const struct CJob* job, const struct stat* written, const char* path, const char* role) {
  (void)job;
  return IsRefusedPipe(written, path, role, "a pipe that this run writes into");
}

/* Whether the file of a path that an option names, which has the role given, is a standard stream that was closed as
   the run began, which would give it as empty; it is then refused. */
static bool IsAClosedStream(const struct CJob* job, const struct stat* unused, const char* path, const char* role) {
  (void)unused;
  char what[64];
  snprintf(what, sizeof what, "%s file", role);
  return IsClosedStreamNamed(job, path, kFileRead, what);
}

/* A named pipe or socket that the run writes into is for others to read. The pipe of standard input, where a name such
   as /dev/stdin leads, is read only by this run, and never what it writes: a file written there would wait for a reader
   once the pipe is full, or be lost. Nor may a file that an option names be such a pipe. */
static enum TExit RefuseWritingIntoPipesRead(const struct CJob* job) {
  struct CWrittenFile written[kWrittenFileCount];
  ListFilesWritten(job, written);
  for (size_t i = 0; i < kWrittenFileCount; ++i) {
    const char* const path = written[i].path;
    struct stat status;
    if (!path || !*path || Is(path, "-") || stat(path, &status) != 0) continue;
    if (IsInPipeOf(path, STDIN_FILENO)) {
      char what[96];
      snprintf(what, sizeof what,
               "the %s file is the pipe of standard input, which nothing here reads: ", written[i].role);
      return WrongUsage(what, path);
    }
    if (IsAFileNamedRefused(job, &status, IsAPipeWritten)) return kWrongUsage;
  }
  return kSuccess;
}

/* The pipe or socket that the INPUT comes through can give nothing else: neither a secret, which has been read from it
   already, nor a file of an option, which is refused before anything reads it. */
static enum TExit RefuseTheInputPipeTwice(const struct CJob* job) {
  const bool isStandardInput = Is(job->input, "-");
  if (job->isSecretOnStandardInput && (isStandardInput || IsInPipeOf(job->input, STDIN_FILENO)))
    return WrongUsage("standard input cannot give both a secret and the INPUT", "");
  struct stat input;
  if ((isStandardInput ? fstat(STDIN_FILENO, &input) : stat(job->input, &input)) != 0) return kSuccess;
  /* A secret has been read from a named pipe already, which leaves the INPUT to wait there for a writer. */
  for (size_t role = 0; role < kReadFileCount; ++role) {
    const char* const path = job->filesRead[role].path;
    if (path && IsThePipeOfTheInput(job, &input, path, kReadFileRoles[role])) return kWrongUsage;
  }
  return IsAFileNamedRefused(job, &input, IsThePipeOfTheInput) ? kWrongUsage : kSuccess;
}

/* The log of - reaches standard output through a relay, so the library cannot tell that standard output is the input,
   a file that the conversion reads, or a library or plug-in that the process runs from, which the log would grow into
   or write over, or the output or the text export, whose new file takes the place of the one that the log went into. */
static enum TExit RefuseLogIntoInput(const struct CJob* job) {
  struct stat log, input;
  if (job->isQuiet || !job->log || !Is(job->log, "-") || !StatWritten("-", &log)) return kSuccess;
  char library[PATH_MAX];
  if (FindFileRunFrom(&log, library, sizeof library)) {
    SayOf("the log file is the library file: ", library, NULL);
    return kFailure;
  }
  const char* const kind = KindOfFileRead();
  if (kind) {
    fprintf(stderr, "quarnel-convert: the log file is %s file, which the log would write over: -\n", kind);
    return kFailure;
  }
  if (IsTheLog(job, &log, job->output, "output") || IsTheLog(job, &log, job->textExport, "text export") ||
      IsAFileNamedRefused(job, &log, IsTheLog))
    return kFailure;
  if (!job->input) return kSuccess;
  const bool isStandardInput = Is(job->input, "-");
  if ((isStandardInput ? fstat(STDIN_FILENO, &input) : stat(job->input, &input)) != 0) return kSuccess;
  if (input.st_dev != log.st_dev || input.st_ino != log.st_ino) return kSuccess;
  SayOf("the log file is the input file: ", job->input, NULL);
  return kFailure;
}

/* The output, the log and the text export take the place of their paths, so none of them may be a file that the
   options have read; the library checks the files that the conversion itself reads. */
static enum TExit RefuseWritingFilesRead(const struct CJob* job) {
  struct CWrittenFile written[kWrittenFileCount];
  ListFilesWritten(job, written);
  for (size_t i = 0; i < kWrittenFileCount; ++i) {
    struct stat status;
    /* Without a name the log goes to standard error. */
    const bool isOnStandardError = written[i].role == written[1].role && !job->isQuiet && !job->log;
    if (isOnStandardError ? !StatStream(STDERR_FILENO, &status)
                          : !written[i].path || !StatWritten(written[i].path, &status))
      continue;
    for (size_t role = 0; role < kReadFileCount; ++role) {
      const struct CReadFile* read = &job->filesRead[role];
      if (!read->path || read->device != status.st_dev || read->inode != status.st_ino) continue;
      char what[64];
      snprintf(what, sizeof what, "the %s file is the %s file: ", written[i].role, kReadFileRoles[role]);
      SayOf(what, isOnStandardError ? "standard error" : written[i].path, NULL);
      return kFailure;
    }
  }
  return kSuccess;
}

static enum TExit Convert(struct CJob* job) {
  if (QuarnelGetAnalyzeOnly(job->converter)) {
    if (job->hasOutput) return WrongUsage("--analyze-only writes nothing, so it takes no OUTPUT", "");
  } else if ((!job->output || Is(job->output, "-")) && isatty(STDOUT_FILENO)) {
    return WrongUsage(
        "standard output is a terminal, which cannot take a PDF file: name an OUTPUT, or redirect standard output", "");
  }
  /* -q writes no log, wherever --log would put it. */
  const bool isLogOnStandardOutput = !job->isQuiet && job->log && Is(job->log, "-");
  if (isLogOnStandardOutput && !QuarnelGetAnalyzeOnly(job->converter) && (!job->output || Is(job->output, "-"))) {
    return WrongUsage("standard output cannot take both the PDF file and the log: name an OUTPUT, or a log file", "");
  }
  const bool isOutputOnStandardOutput =
      !QuarnelGetAnalyzeOnly(job->converter) && (!job->output || Is(job->output, "-"));
  if (job->isStreamClosed[STDOUT_FILENO] && (isOutputOnStandardOutput || isLogOnStandardOutput)) {
    fprintf(stderr, "quarnel-convert: standard output is closed, so it cannot take the %s\n",
            isOutputOnStandardOutput ? "PDF file" : "log");
    return kFailure;
  }
  /* A closed standard input would give the INPUT as the empty file that holds its place. */
  if (job->isStreamClosed[STDIN_FILENO] && Is(job->input, "-")) {
    fputs("quarnel-convert: standard input is closed, so it cannot give the INPUT\n", stderr);
    return kFailure;
  }
  if (IsClosedStreamNamed(job, job->input, kFileRead, "INPUT")) return kFailure;
  struct CWrittenFile written[kWrittenFileCount];
  ListFilesWritten(job, written);
  for (size_t i = 0; i < kWrittenFileCount; ++i) {
    const char* const what = i == 0 ? "PDF file" : written[i].role;
    if (IsClosedStreamNamed(job, written[i].path, kFileWritten, what)) return kFailure;
  }
  if (IsAFileNamedRefused(job, NULL, IsAClosedStream)) return kFailure;
  /* A log that cannot be written fails the conversion, and there is nowhere to say so. */
  if (job->isStreamClosed[STDERR_FILENO] && !job->isQuiet && !job->log) return kFailure;
  enum TExit status = ReadFilesNamed(job);
  if (status == kSuccess) status = BeginTextExport(job);
  if (status == kSuccess) status = SetProfiles(job);
  if (status == kSuccess) status = RefuseWritingFilesRead(job);
  if (status == kSuccess) status = RefuseLogIntoInput(job);
  if (status == kSuccess) status = AddFiles(job);
  if (status == kSuccess) status = BeginSigning(job);
  if (status != kSuccess) return status;

  const char* input = Is(job->input, "-") ? "" : job->input;
  const char* output = !job->output || Is(job->output, "-") ? "" : job->output;
  // Without a log name the library writes the log to standard error; a log of - goes to standard output. A standard
  // stream of the log in the pipe of the PDF file is given to the library as it is, which refuses it there as it
  // refuses the file that both go into: through a relay the log would reach the pipe inside the PDF file.
  const int logStream = isLogOnStandardOutput ? STDOUT_FILENO : STDERR_FILENO;
  const bool isLogWithOutput = !job->isQuiet && (!job->log || isLogOnStandardOutput) &&
                               !QuarnelGetAnalyzeOnly(job->converter) && IsInPipeOf(output, logStream);
  struct CLogRelay relay = {.ends = {-1, -1}};
  const char* log = job->isQuiet            ? "/dev/null"
                    : isLogWithOutput       ? (isLogOnStandardOutput ? "/dev/stdout" : NULL)
                    : isLogOnStandardOutput ? StartLogRelay(&relay, STDOUT_FILENO)
                    : job->log              ? job->log
                                            : StartLogRelay(&relay, STDERR_FILENO);
  const bool hasPlainLineEnds = relay.ends[1] >= 0 && !relay.keepsReturns;
  BeginTextRecord(job);
  const int32_t converted =
      QuarnelConvertA(job->converter, input, job->hasPassword ? job->password : NULL, output, log);
  EndLogRelay(&relay);
  Wipe(job->password);
  SayWhatRan(job, converted, hasPlainLineEnds);
  RemoveTextRecord(job);
  status = Conclude(job, converted);
  if (job->signature) QuarnelEndSession(job->converter);
  return status;
}

static enum TExit Run(struct CJob* job, char** arguments) {
  bool hasOptions = true;
  for (; *arguments; ++arguments) {
    const char* argument = *arguments;
    const char* value = NULL;
    const struct COption* option = NULL;
    if (hasOptions && Is(argument, "--")) {
      hasOptions = false;
      continue;
    }
    if (hasOptions && argument[0] == '-' && argument[1]) {
      option = FindOption(argument, &value);
      if (!option) return WrongUsage("unknown option ", argument);
      if (option->value && !value && !(value = *++arguments)) return WrongUsage("no value for ", argument);
      if (!option->value && value) return WrongUsage("takes no value: ", argument);
      const enum TExit status = Apply(option, job, value);
      if (status != kSuccess || option->apply == Help || option->apply == Version) return status;
    } else if (!job->input) {
      /* The library takes an empty name for a standard stream, which the name does not say. */
      if (!*argument) return WrongUsage("the INPUT is empty: name a file, or - for standard input", "");
      job->input = argument;
    } else if (!job->hasOutput) {
      if (!*argument) return WrongUsage("the OUTPUT is empty: name a file, or - for standard output", "");
      job->output = argument;
      job->hasOutput = true;
    } else {
      return WrongUsage("one file too many: ", argument);
    }
  }
  if (!job->input) return WrongUsage("no input", "");
  enum TExit status = RefuseTheInputPipeTwice(job);
  if (status == kSuccess) status = RefuseWritingIntoPipesRead(job);
  return status == kSuccess ? Convert(job) : status;
}

/* The job of this run, whose private files an interruption removes. */
static const struct CJob* runningJob;

/* The library's temporary files have no name and go with the process, and the output takes the place of an earlier
   file only once it is whole, so an interrupted run leaves the files as they were. A signal that comes while the output
   takes its place waits until it has, and then ends the run with that output in place. */
static void Interrupt(int number) {
  if (runningJob) RemoveTextRecord(runningJob);
  _exit(128 + number);
}

static void HandleInterrupts(void) {
  struct sigaction action = {.sa_handler = Interrupt};
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < COUNT(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, NULL);
  /* A message or a log beyond the limit on the size of files fails as a write, as it does in the library, so that the
     run ends with the status of a failure rather than that of a signal. A standard stream whose reader has gone does
     the same, so that a log that cannot be passed on fails the conversion and the run ends with its status. */
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

/* A standard stream that is closed leaves its number to the next file that the run opens, which would then be given
   what is written to the stream: the log would go into the output. Each such stream is held open on /dev/null instead.
 */
static void HoldClosedStandardStreams(struct CJob* job) {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    job->isStreamClosed[stream] = true;
    /* The lower numbers are open, so the new one is this. */
    open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

/* The sanitizers check for leaks and report races at the ordinary end. GCC names them by macros, Clang by features. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IS_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IS_SANITIZED
#endif
#endif
#ifdef IS_SANITIZED
static const bool kIsSanitized = true;
#else
static const bool kIsSanitized = false;
#endif

/* Releasing the converter, the installed fonts and the library's tables gives nothing back that the end of the process
   does not, and costs a short conversion a few hundredths of its time. What an OCR plug-in, with or without an engine,
   or a signing provider does when it is let go, and the last lines of the trace, are left to the ordinary end,
   as is the end of a program built with a sanitizer. The end of the process would also give back to a standard input
   that a secret was read from what its stream read ahead, so that a command after this one reads on where the secret's
   reading stopped; flushing the stream does that too. */
static bool EndsAtOnce(const struct CJob* job) {
  if (kIsSanitized || job->signature || job->hasOcrPlugins || getenv("PDF_TRACE_OUTPUT")) return false;
  return fflush(NULL) == 0 && (!job->isSecretOnStandardInput || fflush(stdin) == 0);
}

/* A conversion takes and gives back blocks of a hundred kilobytes to a few megabytes (the data of images as the
   analyses read them, font programs, the work areas of compression) many times over. By default the heap maps a block
   above 128 KiB from the system and gives back a free top of the heap above as much, thresholds that rise only as such
   blocks are given back; every page mapped or taken anew is faulted in and cleared again. The command owns its
   process and ends after one conversion, so it keeps such blocks in its heap; a library cannot choose this for the
   process that loads it. Thresholds that the user gives the heap in the environment stand. */
static void KeepLargeBlocks(void) {
#ifdef __GLIBC__
  const char* tunables = getenv("GLIBC_TUNABLES");
  if (getenv("MALLOC_MMAP_THRESHOLD_") || getenv("MALLOC_TRIM_THRESHOLD_") ||
      (tunables && strstr(tunables, "glibc.malloc."))) {
    return;
  }
  enum { kMapThreshold = 4 << 20, kTrimThreshold = 8 << 20 };
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

int main(int argc, char** argv) {
  if (argc < 1) return kWrongUsage;
  KeepLargeBlocks();
  static struct CJob job = {.invoiceTypes = ePDFInvoiceZugferd | ePDFInvoiceFacturX};
  HoldClosedStandardStreams(&job);
  runningJob = &job;
  HandleInterrupts();
  QuarnelInitialize();
  job.converter = QuarnelCreateObject();
  enum TExit status = kFailure;
  if (job.converter) {
    status = Run(&job, argv + 1);
  } else {
    fputs("quarnel-convert: out of memory\n", stderr);
  }
  Wipe(job.password);
  Wipe(job.pin);
  Wipe(job.signingPassword);
  Wipe(job.timeStampCredentials);
  if (EndsAtOnce(&job)) _exit((int)status);
  QuarnelSignatureDestroyObject(job.signature);
  QuarnelDestroyObject(job.converter);
  QuarnelTerminate();
  QuarnelUnInitialize();
  return (int)status;
}
