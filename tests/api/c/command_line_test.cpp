// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/command.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace API {
namespace {

using testing::HasSubstr;

// quarnel-convert as its users run it, with a temporary folder of its own.
class CommandLine : public testing::Test {
 protected:
  CommandLine() {
    std::filesystem::create_directory(m_temp);
    m_folder.Write("out.pdf", m_earlier);
  }

  // The exit status of a command line that ends, which a signal does not count as.
  Support::CommandResult Run(const std::string& arguments, const std::string& prefix = {}) const {
    return Support::RunCommand("cd " + m_folder.Path() + " && " + prefix + "TMPDIR=" + m_temp + ' ' + QUARNEL_CONVERT +
                               ' ' + arguments);
  }

  // Starts it without a shell, so that a signal reaches it and nothing else. The child only makes calls that are safe
  // after a fork.
  pid_t Start(const std::vector<std::string>& arguments) const {
    std::vector<char*> argv{const_cast<char*>(QUARNEL_CONVERT)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string temp = "TMPDIR=" + m_temp;
    std::vector<char*> environment{const_cast<char*>(temp.c_str())};
    for (char** variable = environ; *variable; ++variable) {
      if (!std::string_view(*variable).starts_with("TMPDIR=")) environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    const int quiet = open("/dev/null", O_WRONLY);
    if (chdir(m_folder.Path().c_str()) == 0 && dup2(quiet, STDERR_FILENO) >= 0) {
      execve(argv[0], argv.data(), environment.data());
    }
    _exit(127);
  }

  static std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  Support::CTempDir m_folder;
  const std::string m_temp = m_folder.Path("temp");
  const std::string m_earlier = "%PDF-1.7 the earlier output";
};

// A writer that the command line reads from, once it has opened its end; -1 if it ends before.
int OpenWritingEnd(const std::string& fifo, pid_t child) {
  for (;;) {
    const int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (descriptor >= 0) {
      fcntl(descriptor, F_SETFL, 0);
      return descriptor;
    }
    int status = 0;
    if (errno != ENXIO || waitpid(child, &status, WNOHANG) != 0) return -1;
    usleep(10'000);
  }
}

TEST_F(CommandLine, ASignalEndsARunWithItsNumberAndLeavesTheFilesAsTheyWere) {
  const std::string fifo = m_folder.Path("in.pdf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  const auto earlierPipeSignal = std::signal(SIGPIPE, SIG_IGN);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = Start({"in.pdf", "out.pdf"});
    const int writer = OpenWritingEnd(fifo, child);
    ASSERT_GE(writer, 0);
    // More than a pipe holds, so that the command line is copying the input when the last bytes are taken.
    const std::string input = "%PDF-1.4\n" + std::string(1 << 20, ' ');
    ASSERT_EQ(write(writer, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    kill(child, number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(writer);
    ASSERT_TRUE(WIFEXITED(status)) << number;
    EXPECT_EQ(WEXITSTATUS(status), 128 + number);
    EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << number;
    EXPECT_EQ(ListFolder(m_folder.Path()), listing) << number;
    EXPECT_TRUE(ListFolder(m_temp).empty()) << number;
  }
  std::signal(SIGPIPE, earlierPipeSignal);
}

// An endless input fills the disk, which here a limit on the size of files stands in for. A write beyond it raises
// SIGXFSZ, which ends a process as a shell leaves it and does nothing where a trap ignores it; either way the write
// fails, and the run with it.
TEST_F(CommandLine, ACopyOfAnInputThatFillsTheDiskFailsAtOnceAndSaysSo) {
  for (const std::string signal : {"trap '' XFSZ; ", ""}) {
    const Support::CommandResult result = Run("/dev/zero out.pdf", signal + "ulimit -f 2048; ");
    EXPECT_EQ(result.status, 1) << signal;
    EXPECT_THAT(result.errors, HasSubstr("The file is too large.")) << signal;
    EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << signal;
    EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"out.pdf", "temp"})) << signal;
    EXPECT_TRUE(ListFolder(m_temp).empty()) << signal;
  }
  // Where the disk takes not even the messages, the status still says that the run failed. The thread sanitizer's
  // runtime writes a file of its own before the program starts, which a limit of 0 ends the process for.
#ifndef __SANITIZE_THREAD__
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage();
  m_folder.Write("in.pdf", pdf.Build());
  const Support::CommandResult result = Run("in.pdf out.pdf 2>errors", "ulimit -f 0; ");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(m_folder.Read("errors"), "");
  EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier);
  EXPECT_TRUE(ListFolder(m_temp).empty());
#endif
}

TEST_F(CommandLine, TellsAMissingPasswordFromAWrongOne) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage();
  m_folder.Write("plain.pdf", pdf.Build());
  Support::OutputOf("cd " + m_folder.Path() + " && qpdf --encrypt user owner 256 -- plain.pdf in.pdf");
  const Support::CommandResult missing = Run("in.pdf out.pdf");
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.errors, HasSubstr("the input is encrypted, and --password gives its password"));
  const Support::CommandResult wrong = Run("--password wrong in.pdf out.pdf");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.errors, HasSubstr("the password does not open the input"));
  EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier);
}

TEST_F(CommandLine, AnAnalysisTakesNoOutput) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage();
  m_folder.Write("in.pdf", pdf.Build());
  const Support::CommandResult refused = Run("--analyze-only in.pdf out.pdf");
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.errors, HasSubstr("--analyze-only"));
  EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier);

  const Support::CommandResult analysed = Run("--analyze-only in.pdf");
  EXPECT_EQ(analysed.status, 5) << analysed.errors;
  EXPECT_THAT(analysed.output, testing::Not(HasSubstr("%PDF")));
  EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier);
  EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"in.pdf", "out.pdf", "temp"}));
}

// The names of a command line are bytes, which need not be UTF-8; each names the file of those bytes.
TEST_F(CommandLine, NamesThatAreNotUtf8NameTheirOwnFiles) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage();
  const std::string letter = pdf.Build();
  m_folder.Write("caf\xE9.pdf", letter);
  m_folder.Write("d\xE9p\xF4t.csv", "1;2");
  std::filesystem::create_directory(m_folder.Path("polices\xE9"));
  const Support::CommandResult result =
      Run("--compliance 3b --attach 'd\xE9p\xF4t.csv' --font-dir 'polices\xE9' --log 'journal\xE9' 'caf\xE9.pdf' "
          "'sortie\xE9.pdf'");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(
      Support::OutputOf("cd " + m_folder.Path() + " && qpdf --show-attachment=d\u00E9p\u00F4t.csv 'sortie\xE9.pdf'"),
      "1;2");
  // The attachment's name is text, read from the bytes as narrow text is.
  EXPECT_THAT(Support::DumpObjects(m_folder.Read("sortie\xE9.pdf")), HasSubstr("/UF <64e970f4742e637376>"));
  EXPECT_THAT(m_folder.Read("journal\xE9"), HasSubstr("caf\u00E9.pdf converted successfully."));
  EXPECT_EQ(ListFolder(m_folder.Path()),
            (std::vector<std::string>{"caf\xE9.pdf", "d\xE9p\xF4t.csv", "journal\xE9", "out.pdf", "polices\xE9",
                                      "sortie\xE9.pdf", "temp"}));

  const struct {
    std::string arguments;
    std::string_view message;
  } refusals[] = {
      {"'caf\xE9.pdf' 'caf\xE9.pdf'", "The output file is the input file: caf\u00E9.pdf"},
      {"'absent\xE9.pdf' new.pdf", "absent\u00E9.pdf: The file was not found."},
  };
  for (const auto& [arguments, message] : refusals) {
    const Support::CommandResult refused = Run(arguments);
    EXPECT_EQ(refused.status, 1) << arguments;
    EXPECT_THAT(refused.errors, HasSubstr(message)) << arguments;
  }
  EXPECT_EQ(m_folder.Read("caf\xE9.pdf"), letter);
}

}  // namespace
}  // namespace API
