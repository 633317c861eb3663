# SPDX-License-Identifier: Apache-2.0
"""python3 check_tracer_stopped.py SCRIPT

Hands ctest logs to scripts/tracer-stopped and checks which programs it names and its exit status: a program may run
again only where every test passed and LeakSanitizer's tracer stopped at its end; any other failure stands.
"""

import os
import subprocess
import sys
import tempfile

script = sys.argv[1]

PASSED = ["[==========] 12 tests from 3 test suites ran. (15568 ms total)", "[  PASSED  ] 12 tests."]
TRACER = ["Tracer caught signal 11: addr=0x2e28 pc=0x7f669ece80f0 sp=0x7f669bf10d10",
          "==20678==LeakSanitizer has encountered a fatal error.",
          "==20678==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1",
          "==20678==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)"]
LEAK = ["=================================================================",
        "==20678==ERROR: LeakSanitizer: detected memory leaks", "",
        "Direct leak of 8 byte(s) in 1 object(s) allocated from:",
        "    #0 0x7f669ec1b9a7 in operator new(unsigned long)", "",
        "SUMMARY: AddressSanitizer: 8 byte(s) leaked in 1 allocation(s)."]
FAILED_TEST = ["[==========] 12 tests from 3 test suites ran. (15568 ms total)", "[  PASSED  ] 11 tests.",
               "[  FAILED  ] 1 test, listed below:", "[  FAILED  ] Dct.Progressive"]
ADDRESS = ["==20678==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010",
           "SUMMARY: AddressSanitizer: heap-use-after-free"]


def ctest_log(programs):
    """A log as ctest --output-on-failure writes it; `programs` lists (name, status, output lines)."""
    lines = ["Test project /tmp/build-sanitize"]
    for number, (name, _, _) in enumerate(programs, 1):
        lines.append("      Start %2d: %s" % (number, name))
    failed = []
    for number, (name, status, output) in enumerate(programs, 1):
        dots = "." * (30 - len(name))
        if status == "Passed":
            lines.append("%d/%d Test #%d: %s %s   Passed    1.00 sec" % (number, len(programs), number, name, dots))
            continue
        lines.append("%d/%d Test #%d: %s %s***%s   1.00 sec" % (number, len(programs), number, name, dots, status))
        lines += output + [""]
        failed.append((number, name, "Timeout" if status == "Timeout" else "Failed"))
    passed = len(programs) - len(failed)
    lines += ["", "%d%% tests passed, %d tests failed out of %d" % (100 * passed // len(programs), len(failed),
                                                                   len(programs)), "",
              "Total Test time (real) =   2.00 sec"]
    if failed:
        lines.append("")
        lines.append("The following tests FAILED:")
        lines += ["\t%3d - %s (%s)" % entry for entry in failed]
        lines.append("Errors while running CTest")
    return "\n".join(lines) + "\n"


# (what the case shows, the programs of the log, the programs named, the exit status)
CASES = [
    ("one program whose tracer stopped", [("codecs", "Passed", []), ("streams", "Failed", PASSED + TRACER)],
     ["streams"], 0),
    ("two such programs", [("streams", "Failed", PASSED + TRACER), ("api", "Failed", PASSED + TRACER)],
     ["streams", "api"], 0),
    ("beside it a program whose test failed",
     [("streams", "Failed", PASSED + TRACER), ("fonts", "Failed", FAILED_TEST)], ["streams"], 1),
    ("beside it a program that leaked", [("streams", "Failed", PASSED + TRACER), ("api", "Failed", PASSED + LEAK)],
     ["streams"], 1),
    ("beside it a program that ran out of time", [("streams", "Failed", PASSED + TRACER), ("api", "Timeout", [])],
     ["streams"], 1),
    ("a test of the same program failed", [("streams", "Failed", FAILED_TEST + TRACER)], [], 1),
    ("the same program reported a fault", [("streams", "Failed", ADDRESS + PASSED + TRACER)], [], 1),
    ("the program stopped before its tests ended", [("streams", "Failed", PASSED[:1] + TRACER)], [], 1),
    ("the tracer stopped with no fatal error after it", [("streams", "Failed", PASSED + TRACER[:1])], [], 1),
    ("something else follows the fatal error", [("streams", "Failed", PASSED + TRACER + ["Segmentation fault"])],
     [], 1),
    ("a leak report only", [("api", "Failed", PASSED + LEAK)], [], 1),
    ("nothing failed", [("streams", "Passed", []), ("api", "Passed", [])], [], 1),
]

failures = []
with tempfile.TemporaryDirectory() as work:
    path = os.path.join(work, "ctest.log")
    for title, programs, named, status in CASES:
        with open(path, "w", encoding="utf-8") as log:
            log.write(ctest_log(programs))
        run = subprocess.run(["bash", script, path], capture_output=True, text=True)
        if run.returncode != status or run.stdout.split() != named:
            failures.append("%s: exit status %d and %r, not %d and %r" % (title, run.returncode, run.stdout.split(),
                                                                          status, named))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
