# SPDX-License-Identifier: Apache-2.0
"""python3 check_cli.py PROGRAM SAMPLE WORK LIBRARY_DIR OCR_PLUGIN SIGN_PROGRAM

Runs quarnel-convert through the cases of a table: each gives the arguments, what standard input holds, the exit status,
what standard output and standard error must contain (or, after a !, must not), and which files must or must not exist
afterwards. The program uses a copy of the library with the OCR plug-in beside it.
"""

import json
import os
import pty
import re
import shutil
import socket
import subprocess
import sys

program, sample, work, library_dir, ocr_plugin, sign_program = sys.argv[1:7]
# Files of an earlier run would answer for the ones that a case must not write.
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)
beside = os.path.join(work, "library")
os.makedirs(beside)
for name in os.listdir(library_dir):
    if re.fullmatch(r"libquarnel(_com)?\.so\.\d+", name):
        shutil.copy(os.path.join(library_dir, name), beside)
shutil.copy(ocr_plugin, os.path.join(beside, "scripted.ocr"))


def write_pdf(name, objects):
    data = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref, size = len(data), len(objects) + 1
    data += b"xref\n0 %d\n0000000000 65535 f \n" % size
    data += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R /ID [<00> <00>] >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(name, "wb") as file:
        file.write(data)
    return name


def pdf_with_unknown_metadata():
    """A page whose XMP has a property of a namespace without a schema, which PDF/A-2 does not allow."""
    xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
           b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
           b'xmlns:u="http://example.com/unknown/"><u:Thing>x</u:Thing></rdf:Description></rdf:RDF></x:xmpmeta>'
           b'<?xpacket end="w"?>')
    return write_pdf("metadata.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n%s\nendstream" % (len(xmp), xmp),
    ])


def page_pdf(name, resources, content, objects):
    """One page of 200 by 200 points that shows the content with the resources; the objects are numbered from 5."""
    return write_pdf(name, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources %s >>" % resources,
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ] + objects)


def scanned_pdf():
    """A page that is only an image, as a scanner makes it."""
    pixels = bytes((x * 16) & 0xFF for x in range(32 * 32))
    return page_pdf("scanned.pdf", b"<< /XObject << /I 5 0 R >> >>", b"200 0 0 200 0 0 cm /I Do", [
        b"<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        b"/Length %d >>\nstream\n%s\nendstream" % (len(pixels), pixels),
    ])


def ligatures_pdf():
    """Ligatures of a font that is not embedded, whose installed face under the same name lacks them."""
    return page_pdf("ligatures.pdf", b"<< /Font << /F 5 0 R >> >>", b"BT /F 24 Tf 10 100 Td (\\001\\002\\003) Tj ET", [
        b"<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRoman /FirstChar 1 /LastChar 3 /Widths [600 800 800] "
        b"/Encoding << /Differences [1 /ff /ffi /ffl] >> /FontDescriptor 6 0 R >>",
        b"<< /Type /FontDescriptor /FontName /TimesNewRoman /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        b"/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>",
    ])


with open(sample, "rb") as file:
    sample_bytes = file.read()
# A link to a file in a folder that does not exist.
os.symlink("missing/words.tsv", "dangling.tsv")
metadata = pdf_with_unknown_metadata()
scanned = scanned_pdf()
ligatures = ligatures_pdf()
with open("xrechnung.xml", "w") as file:
    file.write('<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100" '
               'xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">'
               '<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>'
               'urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3</ram:ID>'
               '</ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>'
               '</rsm:CrossIndustryInvoice>')
os.makedirs("folder")
os.mkfifo("input.fifo")
os.symlink("loop.pdf", "loop.pdf")
# A socket opens as no file does, though anyone may read it.
unicode_socket = socket.socket(socket.AF_UNIX)
unicode_socket.bind("unicode.sock")
with open("secret", "w") as file:
    file.write("not the password\n")
with open("password", "wb") as file:
    file.write(b"user\r\n")
subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", sample, "encrypted.pdf"], check=True)

V4_PROFILE = "/usr/share/color/icc/colord/sRGB.icc"
VERSION = r"^quarnel-convert \d+\.\d+\.\d+\.\d+\n$"
PDF = b"%PDF-"

NOT_OPENED = r"^quarnel-convert: the conversion failed: The file couldn't be opened: "
NOT_CREATED = r"^quarnel-convert: the conversion failed: The file couldn't be created: "
IS_FOLDER = r": The path names a directory\. "
IS_LOOP = r": The path has too many levels of symbolic links\. "

# arguments, standard input, status, standard output holds, standard error holds, files made, files not made
CASES = [
    (["--version"], None, 0, VERSION, "", [], []),
    (["-V"], None, 0, VERSION, "", [], []),
    (["-h"], None, 0, "Usage: quarnel-convert", "", [], []),
    (["--help"], None, 0, "--accept LOSSES", "", [], []),
    ([], None, 2, "", "no input", [], []),
    (["--bogus", sample], None, 2, "", "unknown option --bogus", [], []),
    (["-x", sample], None, 2, "", "unknown option -x", [], []),
    (["--compliance"], None, 2, "", "no value for --compliance", [], []),
    (["--compliance=9z", sample, "a.pdf"], None, 2, "", "unknown compliance level 9z", [], ["a.pdf"]),
    (["--quiet=yes", sample], None, 2, "", "takes no value: --quiet=yes", [], []),
    ([sample, "b.pdf", "c.pdf"], None, 2, "", "one file too many: c.pdf", [], ["b.pdf", "c.pdf"]),
    (["--image-quality", "101", sample, "d.pdf"], None, 2, "", "not a number in the range", [], ["d.pdf"]),
    (["--accept", "XMPRemoved,Nothing", sample, "e.pdf"], None, 2, "", "unknown kind of loss", [], ["e.pdf"]),
    (["--invoice-type", "Zugferd,Other", sample, "f.pdf"], None, 2, "", "unknown invoice type", [], ["f.pdf"]),
    (["--refuse", "Nothing", sample, "f2.pdf"], None, 2, "", "unknown kind of loss in Nothing", [], ["f2.pdf"]),
    # Where the library refuses without a report, the command line says why rather than quote a success.
    (["--color-profile", "", sample, "g1.pdf"], None, 2, "", "no FILE for --color-profile", [], ["g1.pdf"]),
    (["--output-intent", "", sample, "g2.pdf"], None, 2, "", "no FILE for --output-intent", [], ["g2.pdf"]),
    (["--metadata", "", sample, "g3.pdf"], None, 2, "", "no FILE for --metadata", [], ["g3.pdf"]),
    # A profile is held to the final level, wherever the options give it.
    (["--output-intent", V4_PROFILE, "--compliance", "1b", sample, "g3d.pdf"], None, 1, "",
     "version is not supported", [], ["g3d.pdf"]),
    (["--color-profile", V4_PROFILE, "--compliance=1b", sample, "g3e.pdf"], None, 1, "", "version is not supported", [],
     ["g3e.pdf"]),
    (["--compliance", "1b", "--output-intent", V4_PROFILE, "--compliance", "2b", sample, "g3f.pdf"], None, 0, "",
     "Set RGB output intent profile 'sRGB.icc'.", ["g3f.pdf"], []),
    (["--compliance", "3b", "--attach", "", sample, "g3a.pdf"], None, 2, "", "no FILE for --attach", [], ["g3a.pdf"]),
    (["--compliance", "3b", "--invoice", "", sample, "g3b.pdf"], None, 2, "", "no FILE for --invoice", [],
     ["g3b.pdf"]),
    (["--export-text", "", sample, "g3c.pdf"], None, 2, "", "no FILE for --export-text", [], ["g3c.pdf"]),
    (["--ocr-languages", "eng", "--ocr-engine", "scripted", sample, "g4.pdf"], None, 2, "",
     "--ocr-languages needs an --ocr-engine before it", [], ["g4.pdf"]),
    (["--ocr-params", "x", sample, "g5.pdf"], None, 2, "", "--ocr-params needs an --ocr-engine before it", [],
     ["g5.pdf"]),
    (["--font-dir", "no-such-folder", sample, "g6.pdf"], None, 1, "", "--font-dir: not a folder: no-such-folder", [],
     ["g6.pdf"]),
    (["--font-dir", sample, sample, "g7.pdf"], None, 1, "", "--font-dir: not a folder: ", [], ["g7.pdf"]),
    (["--accept", "VisualDiff,", sample, "f3.pdf"], None, 2, "", "unknown kind of loss", [], ["f3.pdf"]),
    (["--info", "=x", sample, "g.pdf"], None, 2, "", "not KEY=VALUE", [], ["g.pdf"]),
    # A key longer than a name may be is refused by the library; one too long for the command line is wrong usage.
    (["--info", "K" * 128 + "=x", sample, "g0.pdf"], None, 1, "", "cannot set the entry", [], ["g0.pdf"]),
    (["--info", "K" * 256 + "=x", sample, "g0.pdf"], None, 2, "", "the key is too long in", [], ["g0.pdf"]),
    (["--sign-rect", "1,2,3", sample, "h.pdf"], None, 2, "", "not LEFT,BOTTOM,RIGHT,TOP", [], ["h.pdf"]),
    (["--sign-rect", "nan,20,220,120", sample, "h1.pdf"], None, 2, "", "not LEFT,BOTTOM,RIGHT,TOP", [], ["h1.pdf"]),
    (["--sign-rect", "20,20,1e39,120", sample, "h2.pdf"], None, 2, "", "not LEFT,BOTTOM,RIGHT,TOP", [], ["h2.pdf"]),
    (["--sign-fill-color", "0x1234", sample, "h.pdf"], None, 2, "", "not a colour RRGGBB or none", [], ["h.pdf"]),
    (["--sign-font-size", "inf", sample, "h.pdf"], None, 2, "", "not a size in points greater than 0", [], ["h.pdf"]),
    (["--sign", "x", "--sub-filter", "ETSI.CAdES.Detached", sample, "h.pdf"], None, 2, "",
     "not adbe.pkcs7.detached or ETSI.CAdES.detached: ETSI.CAdES.Detached", [], ["h.pdf"]),
    # A digest is named exactly as the library knows it.
    (["--sign", "x", "--digest", "MD5", sample, "h3.pdf"], None, 2, "",
     "not SHA-1, SHA-256, SHA-384, SHA-512 or RIPEMD-160: MD5", [], ["h3.pdf"]),
    (["--digest", "sha256", sample, "h4.pdf"], None, 2, "", "RIPEMD-160: sha256", [], ["h4.pdf"]),
    (["--password-env", "QUARNEL_TEST_UNSET", sample, "i.pdf"], None, 2, "", "no such environment variable", [],
     ["i.pdf"]),
    (["--password-file", "missing", sample, "j.pdf"], None, 1, "", "cannot read missing", [], ["j.pdf"]),
    (["--info", "CreationDate=yesterday", sample, "j0.pdf"], None, 1, "", "'yesterday' of CreationDate is invalid",
     [], ["j0.pdf"]),
    # A folder opens as a file but gives no bytes, which stood for an empty secret or a ToUnicode file read in silence.
    (["--password-file", ".", sample, "j1.pdf"], None, 1, "", "cannot read .: Is a directory", [], ["j1.pdf"]),
    (["--pin-file", ".", sample, "j2.pdf"], None, 1, "", "cannot read .: Is a directory", [], ["j2.pdf"]),
    (["--unicode-file", ".", sample, "j3.pdf"], None, 1, "", "cannot read .: Is a directory", [], ["j3.pdf"]),
    # A password from a file, its line end dropped, from standard input, or from the environment.
    (["-q", "--password-file", "password", "encrypted.pdf", "v.pdf"], None, 0, "", "^$", ["v.pdf"], []),
    (["-q", "--password-file", "-", "encrypted.pdf", "w.pdf"], b"user\n", 0, "", "^$", ["w.pdf"], []),
    (["-q", "--password-env", "QUARNEL_TEST_PASSWORD", "encrypted.pdf", "x.pdf"], None, 0, "", "^$", ["x.pdf"], []),
    (["-q", "--password-file", "secret", "encrypted.pdf", "y.pdf"], None, 1, "", "the password does not open", [],
     ["y.pdf"]),
    # Standard input gives one thing: a secret, or the input, also where a name such as /dev/stdin leads to its pipe.
    (["--password-file", "-", "-", "z.pdf"], b"user\n", 2, "", "both a secret and the INPUT", [], ["z.pdf"]),
    (["--password-file", "-", "--pin-file", "-", sample, "z.pdf"], b"user\n", 2, "", "only one secret", [],
     ["z.pdf"]),
    (["--password-file", "/dev/stdin", "-", "z.pdf"], b"user\n", 2, "", "both a secret and the INPUT", [], ["z.pdf"]),
    (["--password-file", "/dev/stdin", "--pin-file", "-", sample, "z.pdf"], b"user\n", 2, "", "only one secret", [],
     ["z.pdf"]),
    (["-q", "--password-file", "/dev/stdin", "encrypted.pdf", "w2.pdf"], b"user\n", 0, "", "^$", ["w2.pdf"], []),
    # A NUL byte would cut the secret short unseen, and /dev/zero holds nothing else.
    (["--password-file", "-", "encrypted.pdf", "w4.pdf"], b"us\0er\n", 2, "", "the secret holds a NUL byte in -", [],
     ["w4.pdf"]),
    (["--pin-file", "/dev/zero", sample, "w4.pdf"], None, 2, "", "the secret holds a NUL byte in /dev/zero", [],
     ["w4.pdf"]),
    (["-q", "--password-file", "-", "encrypted.pdf", "w5.pdf"], b"user\nus\0er\n", 0, "", "^$", ["w5.pdf"], []),
    # Nor does the pipe of the input give a file of an option: that is refused before anything reads the pipe, which
    # would otherwise give the PDF file to the option, or the rest to the input.
    *[(["-q", "--compliance", "3b", option, "/dev/stdin", "-", "w3.pdf"], sample_bytes, 2, "",
       "^quarnel-convert: the %s file is the pipe of the INPUT, which gives what it holds only once: /dev/stdin\n"
       % role, [], ["w3.pdf"])
      for option, role in (("--attach", "embedded"), ("--invoice", "invoice"), ("--metadata", "metadata"),
                           ("--unicode-file", "ToUnicode"), ("--color-profile", "ICC profile"),
                           ("--output-intent", "ICC profile"), ("--sign-image", "signature image"))],
    (["-q", "--metadata", "/dev/stdin", "/dev/stdin", "w3.pdf"], sample_bytes, 2, "", "the metadata file is the pipe",
     [], ["w3.pdf"]),
    (["--password-file", "-", "/dev/stdin", "z.pdf"], b"user\n", 2, "", "both a secret and the INPUT", [], ["z.pdf"]),
    # Nothing reads what is written into the pipe of standard input: a PDF file larger than the pipe would wait there.
    *[(arguments, b"", 2, "", "^quarnel-convert: the %s file is the pipe of standard input, which nothing here reads: "
       "/dev/stdin\n" % role, [], ["w6.pdf"])
      for arguments, role in (([sample, "/dev/stdin"], "output"), (["--log", "/dev/stdin", sample, "w6.pdf"], "log"),
                              (["--export-text", "/dev/stdin", sample, "w6.pdf"], "text export"))],
    # Embedded files need PDF/A-3, and are refused before any work.
    (["--attach", sample, sample, "k.pdf"], None, 2, "", "--attach needs --compliance 3a, 3b or 3u", [], ["k.pdf"]),
    (["--compliance", "2b", "--invoice", sample, sample, "l.pdf"], None, 2, "", "--invoice needs --compliance 3a",
     [], ["l.pdf"]),
    (["--compliance", "3b", "--attach", sample, "--mime-type", "text csv", sample, "l.pdf"], None, 1, "",
     "--attach: The specified argument MIME type 'text csv' is invalid", [], ["l.pdf"]),
    # A device that never ends is refused, not read for ever into the memory or a temporary file.
    (["--compliance", "3b", "--attach", "/dev/zero", sample, "l1.pdf"], None, 1, "",
     "--attach: /dev/zero: The file is too large.", [], ["l1.pdf"]),
    (["--metadata", "/dev/urandom", sample, "l2.pdf"], None, 1, "", "--metadata: /dev/urandom: The file is too large.",
     [], ["l2.pdf"]),
    (["/dev/zero", "l3.pdf"], None, 1, "", "The file couldn't be opened: /dev/zero: The file is too large.", [],
     ["l3.pdf"]),
    (["--unicode-file", "/dev/zero", sample, "l4.pdf"], None, 1, "", "cannot read /dev/zero: File too large", [],
     ["l4.pdf"]),
    (["-q", "--unicode-file", "/dev/null", sample, "l5.pdf"], None, 0, "", "^$", ["l5.pdf"], []),
    (["--unicode-file", "unicode.sock", sample, "l6.pdf"], None, 1, "",
     "cannot read unicode.sock: No such device or address", [], ["l6.pdf"]),
    # The analysis writes nothing and gives a verdict.
    (["--analyze-only", sample], None, 5, ": does not conform\n", "", [], []),
    (["--analyze-only", sample, "m.pdf"], None, 2, "", "takes no OUTPUT", [], ["m.pdf"]),
    # -q writes no log, so a log of - leaves standard output to the PDF file.
    (["-q", "--log", "-", sample], None, 0, PDF, "^$", [], []),
    # An empty name is no file, nor a standard stream.
    (["-q", sample, ""], None, 2, "^$", "the OUTPUT is empty", [], []),
    (["-q", "", "empty.pdf"], sample_bytes, 2, "", "the INPUT is empty", [], ["empty.pdf"]),
    (["--log", "", sample, "empty-log.pdf"], None, 2, "", "no FILE for --log", [], ["empty-log.pdf"]),
    # Nor does it write a text export, not even its header into a pipe.
    (["-q", "--analyze-only", "--ocr-engine", "scripted", "--export-text", "/dev/stdout", scanned], None, 5,
     r"^scanned\.pdf: does not conform\n\Z", "^$", [], []),
    (["-q", "--analyze-only", "--ocr-engine", "scripted", "--export-text", "analysis.tsv", scanned], None, 5, "", "^$",
     [], ["analysis.tsv"]),
    # A text export into the pipe of the PDF file is refused before its header is written there, and one into the named
    # pipe of the input before it waits there for a reader that the run itself would be.
    (["-q", "--export-text", "input.fifo", "input.fifo", "w7.pdf"], None, 1, "",
     "^quarnel-convert: the text export file is the input file: input.fifo\n$", [], ["w7.pdf"]),
    # Nor does a file of an option come from a named pipe that the run writes into, which would wait for the run.
    *[(options + [sample, "input.fifo"], None, 2, "",
       "^quarnel-convert: the %s file is a pipe that this run writes into: input.fifo\n" % role, [], [])
      for options, role in ((["--metadata", "input.fifo"], "metadata"), (["--unicode-file", "input.fifo"], "ToUnicode"),
                            (["--color-profile", "input.fifo"], "ICC profile"),
                            (["--compliance", "3b", "--attach", "input.fifo"], "embedded"))],
    (["--log", "input.fifo", "--metadata", "input.fifo", sample, "w7.pdf"], None, 2, "",
     "the metadata file is a pipe that this run writes into", [], ["w7.pdf"]),
    (["-q", "--ocr-engine", "scripted", "--export-text", "/dev/stdout", scanned, "-"], None, 1, "^$",
     "^quarnel-convert: the text export file is the output file: /dev/stdout\n$", [], []),
    # Conversions, with the options in either form and after --.
    (["--compliance=2b", "--", sample, "n.pdf"], None, 0, "", "converted successfully", ["n.pdf"], []),
    (["-q", "--compliance", "3b", "--attach", sample, sample, "-"], None, 0, PDF, "^$", [], []),
    (["-q", "-", "o.pdf"], sample_bytes, 0, "", "^$", ["o.pdf"], []),
    (["-q", "--compliance=3b", "--attach", sample, "--relationship", "Data", "--mime-type", "application/pdf",
      "--description", "the source", sample, "u.pdf"], None, 0, "", "^$", ["u.pdf"], []),
    (["--log", "p.log", sample, "p.pdf"], None, 0, "", "^$", ["p.pdf", "p.log"], []),
    (["--log", "-", sample, "o.pdf"], None, 0, "^- Opening file [^\r]*\n", "^$", ["o.pdf"], ["-"]),
    (["--log", "-", sample], None, 2, "", "cannot take both the PDF file and the log", [], ["-"]),
    # A loss that is refused names itself and the option that accepts it.
    ([metadata, "q.pdf"], None, 3, "", "not accepted: XMPRemoved. --accept XMPRemoved", ["q.pdf"], []),
    (["-q", "--accept", "xmpremoved", metadata, "r.pdf"], None, 0, "", "^$", ["r.pdf"], []),
    (["-q", "--accept=all", "--refuse", "XMPRemoved", metadata, "s.pdf"], None, 3, "", "--accept XMPRemoved",
     ["s.pdf"], []),
    # A name stands for its own kind only, not for the kinds listed after it.
    (["-q", "--accept", "VisualDiff", metadata, "s2.pdf"], None, 3, "", "not accepted: XMPRemoved", ["s2.pdf"], []),
    (["-q", "--accept=all", "--refuse", "VisualDiff", metadata, "s3.pdf"], None, 0, "", "^$", ["s3.pdf"], []),
    (["-q", "--accept=all", "--refuse", "VisualDiff,XMPRemoved", metadata, "s4.pdf"], None, 3, "",
     "not accepted: XMPRemoved", ["s4.pdf"], []),
    (["-q", "--compliance", "3b", "--invoice", "xrechnung.xml", "--invoice-type", "FacturX", sample, "inv1.pdf"],
     None, 1, "", "conflicts with the information in the XML", [], ["inv1.pdf"]),
    (["-q", "--compliance", "3b", "--invoice", "xrechnung.xml", "--invoice-type", "FacturX,Zugferd2p1XRechnung",
      sample, "inv2.pdf"], None, 0, "", "^$", ["inv2.pdf"], []),
    # Text that the installed font cannot show is not lost in silence.
    ([ligatures, "lig.pdf"], None, 1, "", "Font 'TimesNewRoman' required but missing", [], ["lig.pdf"]),
    # Text recognition and linearizing say that they ran once the output is written, and only then. Recognition is
    # told by the text that the engine found: an input without images gives it nothing to run on, in any mode.
    (["--ocr-engine", "scripted@text=Archive", scanned, "ocr.pdf"], None, 0, "",
     r"^[\s\S]*successfully\.\nquarnel-convert: text recognition ran with the OCR engine scripted and found text\.\n\Z",
     ["ocr.pdf"], []),
    (["--ocr-engine", "scripted@text=Archive", "--ocr-mode", "4", scanned, "ocr4.pdf"], None, 0, "",
     "quarnel-convert: text recognition ran", ["ocr4.pdf"], []),
    (["--ocr-engine", "scripted@text=Archive", "--ocr-mode", "2", sample, "ocrnone.pdf"], None, 0, "",
     "!text recognition", ["ocrnone.pdf"], []),
    (["--ocr-engine", "scripted@text=Archive", "--export-text", "words.tsv", scanned, "ocrx.pdf"], None, 0, "",
     "found text.", ["ocrx.pdf", "words.tsv"], []),
    (["--ocr-engine", "scripted@text=Archive;fail", scanned, "ocrfail.pdf"], None, 1, "", "!text recognition ran",
     [], ["ocrfail.pdf"]),
    (["--ocr-engine", "scripted", "--export-text", "missing/words.tsv", scanned, "ocrm.pdf"], None, 1, "",
     "^quarnel-convert: cannot create the text export file missing/words.tsv: No such file or directory\n$", [],
     ["ocrm.pdf"]),
    (["--ocr-engine", "scripted", "--export-text", ".", scanned, "ocrd.pdf"], None, 1, "",
     "^quarnel-convert: cannot create the text export file .: Is a directory\n$", [], ["ocrd.pdf"]),
    (["--ocr-engine", "scripted", "--export-text", "words/", scanned, "ocrs.pdf"], None, 1, "",
     "^quarnel-convert: cannot create the text export file words/: Is a directory\n$", [], ["ocrs.pdf", "words"]),
    (["--ocr-engine", "scripted", "--export-text", scanned + "/words.tsv", scanned, "ocrf.pdf"], None, 1, "",
     "^quarnel-convert: cannot create the text export file .*/words.tsv: Not a directory\n$", [], ["ocrf.pdf"]),
    (["--ocr-engine", "scripted", "--export-text", "dangling.tsv", scanned, "ocrl.pdf"], None, 1, "",
     "^quarnel-convert: cannot create the text export file dangling.tsv: No such file or directory\n$", [],
     ["ocrl.pdf"]),
    # A name that ends in a separator names a folder, and neither makes nor replaces a file.
    (["-q", sample, "slash.pdf/"], None, 1, "", NOT_CREATED + r"/.*/slash\.pdf/?" + IS_FOLDER + r"\(0x80410102\)\n$",
     [], ["slash.pdf"]),
    # A folder or a loop of links at a path is named as what it is, with the code that the library gives.
    (["-q", sample, "folder"], None, 1, "", NOT_CREATED + r"/.*/folder" + IS_FOLDER + r"\(0x80410102\)\n$", [], []),
    (["-q", "folder", "dirin.pdf"], None, 1, "", NOT_OPENED + r"/.*/folder" + IS_FOLDER + r"\(0x80410101\)\n$", [],
     ["dirin.pdf"]),
    (["--log", "folder", sample, "dirlog.pdf"], None, 1, "",
     NOT_CREATED + r"/.*/folder" + IS_FOLDER + r"\(0x80410102\)\n$", [], ["dirlog.pdf"]),
    (["-q", sample, "loop.pdf"], None, 1, "", NOT_CREATED + r"/.*/loop\.pdf" + IS_LOOP + r"\(0x80410102\)\n$", [], []),
    (["-q", "loop.pdf", "loopin.pdf"], None, 1, "", NOT_OPENED + r"/.*/loop\.pdf" + IS_LOOP + r"\(0x80410101\)\n$",
     [], ["loopin.pdf"]),
    # The library says only that a profile did not open; the command line says why.
    *[(["-q", option, name, sample, "dirprofile.pdf"], None, 1, "", "^quarnel-convert: cannot read %s: %s\n$" % (name, why),
       [], ["dirprofile.pdf"])
      for option in ("--color-profile", "--output-intent")
      for name, why in (("folder", "Is a directory"), ("missing.icc", "No such file or directory"),
                        ("/dev/zero", "File too large"))],
    (["-q", "--metadata", "loop.pdf", sample, "loopxmp.pdf"], None, 1, "",
     r"^quarnel-convert: --metadata: /.*/loop\.pdf" + IS_LOOP + r"\(0x00000781\)\n$", [], ["loopxmp.pdf"]),
    (["--linearize", sample, "lin.pdf"], None, 0, "",
     r"^[\s\S]*successfully\.\nquarnel-convert: the output was linearized\.\n\Z", ["lin.pdf"], []),
    (["--linearize", metadata, "lin3.pdf"], None, 3, "", "quarnel-convert: the output was linearized.", ["lin3.pdf"],
     []),
    (["--linearize", "--log", "lin.log", sample, "-"], None, 0, PDF, "^$", ["lin.log"], []),
    (["--linearize", "--analyze-only", sample], None, 5, "", "!linearized", [], []),
    (["-q", "--linearize", "--ocr-engine", "scripted", scanned, "-"], None, 0, PDF, "^$", [], []),
]

failures = []
# The private files of the command line go to a folder of the test's, which must be empty afterwards.
temporary = os.path.join(work, "temporary")
os.makedirs(temporary)
environment = {**os.environ, "LC_ALL": "C.UTF-8", "QUARNEL_TEST_PASSWORD": "user", "LD_LIBRARY_PATH": beside,
               "TMPDIR": temporary}


def matches(expected, actual):
    if isinstance(expected, bytes):
        return actual.startswith(expected)
    text = actual.decode("utf-8", "replace")
    if expected.startswith("!"):
        return expected[1:] not in text
    return re.search(expected, text) if expected.startswith("^") else expected in text


for arguments, given, status, output, errors, made, not_made in CASES:
    # A run that waits for ever fails the test rather than holding it.
    run = subprocess.run([program] + arguments, input=given if given is not None else b"", capture_output=True,
                         env=environment, timeout=120)
    problems = []
    if run.returncode != status:
        problems.append("exit status %d, not %d" % (run.returncode, status))
    if not matches(output, run.stdout):
        problems.append("standard output %r lacks %r" % (run.stdout[:200], output))
    if not matches(errors, run.stderr):
        problems.append("standard error %r lacks %r" % (run.stderr[:400], errors))
    problems += ["%s is missing" % name for name in made if not os.path.exists(name)]
    problems += ["%s was written" % name for name in not_made if os.path.exists(name)]
    for name in made:
        if name.endswith(".pdf") and os.path.exists(name) and not open(name, "rb").read(5) == PDF:
            problems.append("%s is no PDF file" % name)
    if problems:
        failures.append("quarnel-convert %s: %s" % (" ".join(arguments), "; ".join(problems)))

# A secret read from the named pipe that the INPUT names has taken what the pipe gave: the run is refused rather than
# wait there for a writer.
for option, role in (("--password-file", "password"), ("--pin-file", "PIN")):
    writer = subprocess.Popen(["sh", "-c", 'printf "user\\n" > input.fifo'])
    run = subprocess.run([program, option, "input.fifo", "input.fifo", "fifo-secret.pdf"], capture_output=True,
                         env=environment, timeout=120)
    # A run that never opens the pipe leaves the writer waiting there.
    try:
        writer.wait(timeout=10)
    except subprocess.TimeoutExpired:
        writer.kill()
        writer.wait()
    expected = b"the %s file is the pipe of the INPUT, which gives what it holds only once: input.fifo" % role.encode()
    if run.returncode != 2 or expected not in run.stderr or os.path.exists("fifo-secret.pdf"):
        failures.append("%s input.fifo input.fifo: status %d, %r" % (option, run.returncode, run.stderr[:200]))

# A file that an option reads, named also as the output, the log or the text export, is refused before any work and
# kept; the library checks the files that the conversion itself reads.
xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
       b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></x:xmpmeta><?xpacket end="w"?>')
for option, role, content in (("--metadata", "metadata", xmp), ("--password-file", "password", b"user\n"),
                              ("--pin-file", "PIN", b"1234\n"), ("--sign-password-file", "signing password", b"pw\n")):
    for writer, arguments in (("output", [sample, "read.file"]), ("log", ["--log", "read.file", sample, "rl.pdf"]),
                              ("text export", ["--ocr-engine", "scripted", "--export-text", "read.file", sample,
                                               "rx.pdf"])):
        with open("read.file", "wb") as file:
            file.write(content)
        run = subprocess.run([program, option, "read.file"] + arguments, capture_output=True, env=environment)
        with open("read.file", "rb") as file:
            kept = file.read() == content
        expected = "quarnel-convert: the %s file is the %s file: read.file\n" % (writer, role)
        if run.returncode != 1 or run.stderr.decode() != expected or not kept:
            failures.append("%s read.file as the %s: status %d, %r, the file %s" % (
                option, writer, run.returncode, run.stderr[:200], "kept" if kept else "replaced"))
for name in ("rl.pdf", "rx.pdf"):
    if os.path.exists(name):
        failures.append("%s was written although the run was refused" % name)

# Nor may a file of the run take the place of an installed font of a folder that the fonts are looked for in, or of the
# library or the OCR plug-in that the process runs from, which a log written in place would cut beneath it.
os.makedirs("own-fonts/sub")
shutil.copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "own-fonts/sub/Own.ttf")
shutil.copy("/usr/share/color/icc/colord/sRGB.icc", "own.icc")
# Files that options name for the conversion to read, and a key in a store, which the command line cannot name.
with open("own.unicode", "w") as file:
    file.write("0x0041 0x0042\n")
with open("attached.xml", "w") as file:
    file.write("<?xml version='1.0'?><data/>\n")
with open("seal.png", "wb") as file:
    file.write(b"\x89PNG\r\n\x1a\n")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Stored Signer", "-days", "30",
                "-keyout", "stored.pem", "-out", "stored.crt"], check=True, capture_output=True)
subprocess.run(["openssl", "pkcs12", "-export", "-inkey", "stored.pem", "-in", "stored.crt", "-passout", "pass:secret",
                "-out", "stored.p12"], check=True, capture_output=True)
plugin = os.path.join(beside, "scripted.ocr")
library = os.path.join(beside, next(name for name in os.listdir(beside) if name.startswith("libquarnel.so.")))
for role, written, options in (("installed font", "own-fonts/sub/Own.ttf", ["--font-dir", "own-fonts"]),
                               ("OCR plug-in", plugin, ["--ocr-engine", "scripted"]), ("library", library, [])):
    for writer, arguments in (("output", [sample, written]), ("log", ["--log", written, sample, "rf.pdf"]),
                              ("text export", ["--ocr-engine", "scripted", "--export-text", written, sample,
                                               "rf.pdf"])):
        with open(written, "rb") as file:
            content = file.read()
        run = subprocess.run([program] + options + arguments, capture_output=True, env=environment)
        with open(written, "rb") as file:
            kept = file.read() == content
        said = run.stderr.decode()
        named = "The %s file is the %s file: " % (writer, role) in said and os.path.basename(written) in said
        if run.returncode != 1 or not named or not kept or os.path.exists("rf.pdf"):
            failures.append("the %s file as the %s: status %d, %r, the file %s" % (
                role, writer, run.returncode, run.stderr[:300], "kept" if kept else "replaced"))

# Nor may standard output or error that a shell appends to such a file take the PDF file or the log, which would grow
# it; where standard error is the file, it takes the message of the refusal and nothing else. The log of --log -
# reaches standard output through a relay, which the command line checks against the files that the process runs from.
for role, written, options, stream, arguments, expected in (
        ("installed font", "own-fonts/sub/Own.ttf", ["--font-dir", "own-fonts"], "output", [sample, "-"],
         "The output file is the installed font file: "),
        ("installed font", "own-fonts/sub/Own.ttf", ["--font-dir", "own-fonts"], "error", [sample, "rf.pdf"],
         "The log file is the installed font file: /dev/stderr"),
        ("library", library, [], "output", [sample, "-"], "The output file is the library file: "),
        ("library", library, [], "error", [sample, "rf.pdf"], "The log file is the library file: /dev/stderr"),
        ("library", library, [], "output", ["--log", "-", sample, "rf.pdf"], "the log file is the library file: "),
        ("OCR plug-in", plugin, ["--ocr-engine", "scripted"], "output", ["--log", "-", sample, "rf.pdf"],
         "the log file is the library file: "),
        # Of an installed font or a profile the library names nothing to the command line: what the file holds tells.
        ("installed font", "own-fonts/sub/Own.ttf", ["--font-dir", "own-fonts"], "output",
         ["--log", "-", sample, "rf.pdf"], "the log file is a font file, which the log would write over: -"),
        ("ICC profile", "own.icc", ["--color-profile", "own.icc"], "output", ["--log", "-", sample, "rf.pdf"],
         "the log file is an ICC profile file, which the log would write over: -"),
        ("key", "stored.pem", [], "output", ["--log", "-", sample, "rf.pdf"],
         "the log file is a key or certificate file, which the log would write over: -"),
        ("PKCS#12", "stored.p12", [], "output", ["--log", "-", sample, "rf.pdf"],
         "the log file is a key or certificate file, which the log would write over: -"),
        # Those that the options name are told by their names.
        ("ToUnicode", "own.unicode", ["--unicode-file", "own.unicode"], "output", ["--log", "-", sample, "rf.pdf"],
         "the log file is the ToUnicode file: own.unicode"),
        ("embedded", "attached.xml", ["--compliance", "3b", "--attach", "attached.xml"], "output",
         ["--log", "-", sample, "rf.pdf"], "the log file is the embedded file: attached.xml"),
        ("invoice", "attached.xml", ["--compliance", "3b", "--invoice", "attached.xml"], "output",
         ["--log", "-", sample, "rf.pdf"], "the log file is the invoice file: attached.xml"),
        ("signature image", "seal.png", ["--sign", "Nobody", "--sign-rect", "0,0,90,40", "--sign-image", "seal.png"],
         "output", ["--log", "-", sample, "rf.pdf"], "the log file is the signature image file: seal.png")):
    with open(written, "rb") as file:
        content = file.read()
    with open(written, "ab") as appended:
        run = subprocess.run([program] + options + arguments, stdout=appended if stream == "output" else None,
                             stderr=appended if stream == "error" else subprocess.PIPE, env=environment)
    with open(written, "rb") as file:
        now = file.read()
    said = (now[len(content):] if stream == "error" else run.stderr).decode(errors="replace")
    message = now[len(content):]
    kept = now.startswith(content) and (message.startswith(b"quarnel-convert: ") and message.count(b"\n") == 1
                                         if stream == "error" else not message)
    if run.returncode != 1 or expected not in said or not kept or os.path.exists("rf.pdf"):
        failures.append("%s with standard %s appended to the %s file: status %d, %r, the file %s" % (
            " ".join(arguments), stream, role, run.returncode, said[:300], "kept" if kept else "grown"))
# Opened for reading and writing, as 1<> opens it, the font or the key would be written over from its start.
for written, options in (("own-fonts/sub/Own.ttf", ["--font-dir", "own-fonts"]), ("stored.p12", [])):
    with open(written, "rb") as file:
        content = file.read()
    with open(written, "r+b") as shared:
        run = subprocess.run([program] + options + ["--log", "-", sample, "rf.pdf"], stdout=shared,
                             stderr=subprocess.PIPE, env=environment)
    with open(written, "rb") as file:
        if run.returncode != 1 or file.read() != content or os.path.exists("rf.pdf"):
            failures.append("--log - into %s opened to be written over: status %d, %r" % (
                written, run.returncode, run.stderr[:300]))
# A text that begins as a font's tag does is no font, and takes the log.
with open("notes.txt", "wb") as file:
    file.write(b"true to the letter\n")
with open("notes.txt", "ab") as appended:
    run = subprocess.run([program, "--log", "-", sample, "rn.pdf"], stdout=appended, stderr=subprocess.PIPE,
                         env=environment)
with open("notes.txt", "rb") as file:
    if run.returncode != 0 or b"converted successfully" not in file.read():
        failures.append("--log - appended to a text: status %d, %r" % (run.returncode, run.stderr[:300]))

# Standard output that a shell appends to a file of the run, the input or a file that an option reads, takes neither
# the log, which reaches it through a relay, nor the PDF file: the run is refused and the file kept.
shutil.copy(sample, "appended.pdf")
with open("appended.pw", "wb") as file:
    file.write(b"user\n")
# The new output or text export would take the place of the file that the log went into, which would lose the log.
for name in ("appended-out.pdf", "appended.tsv"):
    with open(name, "wb") as file:
        file.write(b"earlier\n")
for arguments, given, target, expected in (
        (["--log", "-", sample, "appended-out.pdf"], None, "appended-out.pdf",
         "the log file is the output file: appended-out.pdf"),
        (["--ocr-engine", "scripted", "--log", "-", "--export-text", "appended.tsv", sample, "ap4.pdf"], None,
         "appended.tsv", "the log file is the text export file: appended.tsv"),
        (["--log", "-", "appended.pdf", "ap1.pdf"], None, "appended.pdf", "the log file is the input file: appended.pdf"),
        (["--log", "-", "-", "ap2.pdf"], "appended.pdf", "appended.pdf", "the log file is the input file: -"),
        (["--password-file", "appended.pw", sample, "-"], None, "appended.pw",
         "the output file is the password file: -"),
        (["--password-file", "appended.pw", sample, "ap3.pdf"], None, "appended.pw",
         "the log file is the password file: standard error")):
    with open(target, "rb") as file:
        content = file.read()
    on_error = expected.endswith("standard error")
    with open(target, "ab") as appended, open(given or os.devnull, "rb") as source:
        run = subprocess.run([program] + arguments, stdin=source, stdout=subprocess.PIPE if on_error else appended,
                             stderr=appended if on_error else subprocess.PIPE, env=environment)
    with open(target, "rb") as file:
        now = file.read()
    # Where standard error is the file, it takes the message of the refusal and nothing else.
    said = now[len(content):] if on_error else run.stderr
    kept = now == content + (b"quarnel-convert: " + expected.encode() + b"\n" if on_error else b"")
    run.stderr = said
    if run.returncode != 1 or expected.encode() not in run.stderr or not kept:
        failures.append("%s with standard output appended to %s: status %d, %r, the file %s" % (
            " ".join(arguments), target, run.returncode, run.stderr[:200], "kept" if kept else "changed"))

# A standard stream that is closed gives its number to no file of the run: the log never goes into the output, and a
# PDF file or a log for a closed stream fails the run, which leaves the earlier file as it was.
with open("closed-stream.pdf", "wb") as file:
    file.write(b"earlier")
os.symlink("/dev/stdout", "stdout-link")
for closing, arguments, expected in ((">&-", [sample, "-"], "standard output is closed, so it cannot take the PDF file"),
                                     (">&-", ["--log", "-", sample, "closed-stream.pdf"],
                                      "standard output is closed, so it cannot take the log"),
                                     ("2>&-", [sample, "closed-stream.pdf"], None),
                                     ("<&-", ["-", "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the INPUT"),
                                     ("<&-", ["--password-file", "-", "encrypted.pdf", "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the secret"),
                                     # Nor does a name that leads to the stream, where the PDF file would be lost.
                                     (">&-", ["-q", sample, "/dev/stdout"],
                                      "standard output is closed, so it cannot take the PDF file: /dev/stdout"),
                                     (">&-", ["-q", sample, "stdout-link"],
                                      "standard output is closed, so it cannot take the PDF file: stdout-link"),
                                     (">&-", ["--log", "/dev/fd/1", sample, "closed-stream.pdf"],
                                      "standard output is closed, so it cannot take the log: /dev/fd/1"),
                                     ("<&-", ["/dev/stdin", "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the INPUT: /dev/stdin"),
                                     ("<&-", ["--password-file", "/proc/self/fd/0", "encrypted.pdf",
                                              "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the secret: /proc/self/fd/0"),
                                     ("<&-", ["--compliance", "3b", "--attach", "/dev/stdin", sample,
                                              "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the embedded file: /dev/stdin"),
                                     ("<&-", ["--unicode-file", "/dev/fd/0", sample, "closed-stream.pdf"],
                                      "standard input is closed, so it cannot give the ToUnicode file: /dev/fd/0")):
    run = subprocess.run(["sh", "-c", '"$0" "$@" ' + closing, program] + arguments, capture_output=True,
                         env=environment)
    with open("closed-stream.pdf", "rb") as file:
        kept = file.read() == b"earlier"
    if run.returncode != 1 or not kept or (expected and expected.encode() not in run.stderr):
        failures.append("a run with %s: status %d, %r, the earlier file %s" % (
            closing, run.returncode, run.stderr[:200], "kept" if kept else "replaced"))
for closing, options in (("2>&-", []), (">&-", ["--log", "-"])):
    closed_quiet = subprocess.run(["sh", "-c", '"$0" "$@" ' + closing, program, "-q"] + options +
                                  [sample, "closed-quiet.pdf"], capture_output=True, env=environment)
    if closed_quiet.returncode != 0 or not open("closed-quiet.pdf", "rb").read().startswith(PDF):
        failures.append("a quiet run %s with %s gave status %d" % (" ".join(options), closing,
                                                                  closed_quiet.returncode))
    if os.path.exists("closed-quiet.pdf"):
        os.remove("closed-quiet.pdf")

# A refused run leaves its folder as it found it: no file is made where there was none, and one that was there keeps its
# bytes, its permissions and its time, whichever of the refusals ends the run.
refusals = os.path.join(work, "refusals")
os.makedirs(refusals)
shutil.copy(sample, os.path.join(refusals, "in.pdf"))
for name, content in (("earlier.pdf", b"%PDF-1.7 earlier"), ("pw", b"user\n"), ("module.so", b"not yet loaded")):
    with open(os.path.join(refusals, name), "wb") as file:
        file.write(content)
os.chmod(os.path.join(refusals, "earlier.pdf"), 0o640)
ocr = ["--ocr-engine", "scripted"]
for closing, arguments in (
        ("", ["--log", "new.pdf", "in.pdf", "new.pdf"]),
        ("", ["--log", "./new.pdf", "in.pdf", "new.pdf"]),
        ("", ["--log", "earlier.pdf", "in.pdf", "earlier.pdf"]),
        ("", ["--log", "in.pdf", "in.pdf", "new.pdf"]),
        ("", ["--log", "new.log"] + ocr + ["--export-text", "new.tsv", "in.pdf", "in.pdf"]),
        ("", ocr + ["--export-text", "new.pdf", "--log", "new.log", "in.pdf", "new.pdf"]),
        ("", ocr + ["--export-text", "earlier.pdf", "in.pdf", "earlier.pdf"]),
        ("", ocr + ["--export-text", "new.log", "--log", "new.log", "in.pdf", "new.pdf"]),
        ("", ocr + ["--export-text", "in.pdf", "--log", "new.log", "in.pdf", "new.pdf"]),
        ("", ["--password-file", "pw", "--log", "new.log"] + ocr + ["--export-text", "new.tsv", "in.pdf", "pw"]),
        ("", ["--pkcs11-module", "./module.so", "--sign", "Signer", "--log", "new.log", "in.pdf", "module.so"]),
        ("", ["--log", "new.log/", "in.pdf", "new.pdf"]),
        (">&-", ["--log", "new.log"] + ocr + ["--export-text", "new.tsv", "in.pdf", "-"]),
        (">&-", ["--log", "-"] + ocr + ["--export-text", "new.tsv", "in.pdf", "new.pdf"]),
        ("2>&-", ocr + ["--export-text", "new.tsv", "in.pdf", "new.pdf"])):
    def found():
        paths = [os.path.join(refusals, name) for name in os.listdir(refusals)]
        return {path: (os.stat(path).st_mode, os.stat(path).st_mtime_ns, open(path, "rb").read()) for path in paths}
    before = found()
    run = subprocess.run(["sh", "-c", '"$0" "$@" ' + closing, program] + arguments, capture_output=True,
                         env=environment, cwd=refusals)
    after = found()
    if run.returncode != 1 or after != before:
        failures.append("a refused run %s %s: status %d, %r, the folder gained %r and changed %r" % (
            " ".join(arguments), closing, run.returncode, run.stderr[:200],
            [os.path.basename(name) for name in after if name not in before],
            [os.path.basename(name) for name in before if name in after and after[name] != before[name]]))
    for name in set(after) - set(before):
        os.remove(name)

# The log in a pipe is plain text with LF line ends; in a file it has a byte-order mark and CR LF.
piped = subprocess.run([program, sample, "t.pdf"], capture_output=True).stderr
if b"\r" in piped or piped.count(b"\n") < 2 or not piped.startswith(b"- Opening"):
    failures.append("the log in a pipe has a byte-order mark or carriage returns: %r" % piped[:60])
# A log that standard error no longer takes fails the conversion, as it does without the relay, whether SIGPIPE is
# ignored, as this script ignores it, or ends the process by default: the run ends with the status of a failure, not
# that of a signal, and the output is not delivered.
for restored in (False, True):
    closed = subprocess.Popen([program, sample, "closed.pdf"], stderr=subprocess.PIPE, env=environment,
                              restore_signals=restored)
    closed.stderr.close()
    if closed.wait() != 1 or os.path.exists("closed.pdf"):
        failures.append("a log that cannot be passed on (SIGPIPE %s) gave status %d, and closed.pdf was %swritten"
                        % ("by default" if restored else "ignored", closed.returncode,
                           "" if os.path.exists("closed.pdf") else "not "))


def unread_pipe():
    reader, writer = os.pipe()
    os.close(reader)
    return writer


def unread_socket():
    ours, theirs = socket.socketpair()
    theirs.close()
    return ours.detach()


def unread_open_socket():
    ours, theirs = socket.socketpair()
    theirs.shutdown(socket.SHUT_RD)
    open_peers.append(theirs)
    return ours.detach()


def unread_named_pipe():
    os.mkfifo("unread.fifo")
    reader = os.open("unread.fifo", os.O_RDONLY | os.O_NONBLOCK)
    writer = os.open("unread.fifo", os.O_WRONLY)
    os.close(reader)
    os.remove("unread.fifo")
    return writer


# So does a short log, of the analysis of a conforming file, into a pipe whose reader has gone before the run began, or
# a socket whose peer has gone or no longer reads, on every run, however soon the library has written it; and a named
# pipe does not keep the run waiting for another reader.
open_peers = []
for place, make in (("a pipe without a reader", unread_pipe), ("a socket without a peer", unread_socket),
                    ("a socket whose peer does not read", unread_open_socket),
                    ("a named pipe without a reader", unread_named_pipe)):
    for stream, arguments in ((2, []), (1, ["--log", "-"])):
        for attempt in range(10):
            writer = make()
            try:
                status = subprocess.run([program, "--analyze-only", "t.pdf"] + arguments, env=environment,
                                        stdout=writer if stream == 1 else subprocess.DEVNULL,
                                        stderr=writer if stream == 2 else subprocess.DEVNULL, timeout=30).returncode
            except subprocess.TimeoutExpired:
                status = "none, as it was still waiting after 30 s,"
            os.close(writer)
            if status != 1:
                failures.append("an analysis whose log goes into %s (%s) gave status %s"
                                % (place, " ".join(arguments) or "standard error", status))
                break
for peer in open_peers:
    peer.close()

# The help and the version are given only where standard output takes them: not into a full device, a closed stream
# or a pipe without a reader.
for option, what in (("--help", "help"), ("--version", "version")):
    for place in ("full", "closed", "pipe"):
        writer = unread_pipe()
        command = ["sh", "-c", '"$0" "$@" >&-', program, option] if place == "closed" else [program, option]
        with open("/dev/full", "wb") as full:
            given = subprocess.run(command, stdout={"full": full, "pipe": writer}.get(place), stderr=subprocess.PIPE,
                                   env=environment, restore_signals=True)
        os.close(writer)
        if given.returncode != 1 or b"standard output did not take the " + what.encode() not in given.stderr:
            failures.append("%s into a %s standard output: status %d, %r" % (option, place, given.returncode,
                                                                            given.stderr[:200]))

# The signing example ends with its own status too where its message finds no reader: 2 for wrong usage, 1 for a run
# that fails, here as its log cannot be written.
for arguments, status in (([], 2), ([sample, "signed.pdf", "Nobody"], 1)):
    writer = unread_pipe()
    signing = subprocess.run([sign_program] + arguments, env={**environment, "QUARNEL_SECRET": "secret"},
                             stderr=writer, restore_signals=True)
    os.close(writer)
    if signing.returncode != status or os.path.exists("signed.pdf"):
        failures.append("quarnel-sign %s with standard error a pipe without a reader gave status %d"
                        % (" ".join(arguments), signing.returncode))
with open("p.log", "rb") as file:
    logged = file.read()
if not logged.startswith(b"\xef\xbb\xbf- Opening") or b"\r\n" not in logged:
    failures.append("the log file lacks the byte-order mark or CR LF: %r" % logged[:60])

# What the command line says ran did run: the text is there, the output is linearized, and the log file keeps its form.
recognized = subprocess.run(["pdftotext", "ocr.pdf", "-"], capture_output=True).stdout
if b"Archive" not in recognized:
    failures.append("the recognised text is not in ocr.pdf: %r" % recognized[:200])
for name in ("lin.pdf", "lin3.pdf"):
    checked = subprocess.run(["qpdf", "--check-linearization", name], capture_output=True)
    if checked.returncode != 0:
        failures.append("%s is not linearized: %r" % (name, checked.stdout[:200]))
with open("lin.log", "rb") as file:
    if not file.read().endswith(b"successfully.\r\nquarnel-convert: the output was linearized.\r\n"):
        failures.append("the log file does not end by saying that the output was linearized")
# So does a standard error that is a file, and the user's table of the recognised text keeps its rows.
with open("stderr.log", "wb") as file:
    subprocess.run([program, "--linearize", "--ocr-engine", "scripted@text=Archive", scanned, "lin-ocr.pdf"],
                   stderr=file, env=environment)
with open("stderr.log", "rb") as file:
    if not file.read().endswith(b"and found text.\r\nquarnel-convert: the output was linearized.\r\n"):
        failures.append("a standard error that is a file does not end its lines in CR LF")
with open("words.tsv", "rb") as file:
    if b"\tArchive\r\n" not in file.read():
        failures.append("words.tsv lacks the recognised text")
if os.listdir(temporary):
    failures.append("private files were left behind: %r" % os.listdir(temporary))
# A log of - into a file that standard output appends to follows what the file held, and keeps its CR LF also in the
# lines that the command line adds.
with open("stdout.log", "wb") as file:
    file.write(b"before\n")
with open("stdout.log", "ab") as file:
    subprocess.run([program, "--linearize", "--log", "-", sample, "lin-out.pdf"], stdout=file, env=environment)
with open("stdout.log", "rb") as file:
    appended = file.read()
if not appended.startswith(b"before\n- Opening") or not appended.endswith(
        b"successfully.\r\nquarnel-convert: the output was linearized.\r\n"):
    failures.append("a log of - in a file does not follow what the file held whole: %r" % appended[:60])

# A log into a named pipe whose reader leaves once the library has closed it loses the line that the command line adds,
# and the run ends: opening the pipe again waits for no reader. The reader leaves before that open or after it, as it
# happens, so the run is made a few times.
os.mkfifo("log.fifo")
for attempt in range(8):
    reader = subprocess.Popen(["cat", "log.fifo"], stdout=subprocess.PIPE)
    try:
        fifo_status = subprocess.run([program, "--linearize", "--log", "log.fifo", sample, "lin-fifo.pdf"],
                                     capture_output=True, env=environment, timeout=30).returncode
    except subprocess.TimeoutExpired:
        fifo_status = "no end"
    if fifo_status != 0 or b"converted successfully" not in reader.communicate()[0]:
        failures.append("a log into a named pipe whose reader left gave %r" % (fifo_status,))
        break

# The attributes of an attached file reach its file specification, as qpdf reads it.
expanded = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "u.pdf", "-"], capture_output=True).stdout
for wanted in (b"/AFRelationship /Data", b"/Subtype /application#2fpdf", b"(the source)"):
    if wanted not in expanded:
        failures.append("the attached file of u.pdf lacks %r" % wanted)

# The appearance of a signature takes its colours, in RRGGBB, and its sizes from the command line.
store = os.path.join(work, "signer", "Norvane", "Certificates", "MY")
os.makedirs(store, exist_ok=True)
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=CLI Signer", "-days", "30",
                "-keyout", os.path.join(store, "key.pem"), "-out", os.path.join(store, "cert.pem")],
               check=True, capture_output=True)
signed = subprocess.run([program, "-q", "--sign", "CLI Signer", "--no-revocation-info", "--sign-rect", "10,10,200,80",
                         "--sign-fill-color", "FF0000", "--sign-stroke-color", "none", "--sign-font-size", "20",
                         "--sign-line-width", "3", sample, "signed.pdf"],
                        capture_output=True, env={**os.environ, "XDG_CACHE_HOME": os.path.join(work, "signer")})
expanded = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "signed.pdf", "-"], capture_output=True).stdout
appearance = re.search(rb"\n3 w\n(.*?)\nET\n", expanded, re.S)
if signed.returncode != 0 or not appearance:
    failures.append("signing gave %d, and no appearance: %r" % (signed.returncode, signed.stderr[:300]))
else:
    drawn = appearance.group(1)
    for wanted in (b"\n1 0 0 scn\n", b"\n/F1 20 Tf\n"):
        if wanted not in drawn:
            failures.append("the signature's appearance lacks %r: %r" % (wanted, drawn[:300]))
    if re.search(rb"\n(s|S|b|B)\n", drawn):
        failures.append("the signature's appearance strokes a frame of colour none: %r" % drawn[:300])

# Any page number below 1 or past the end puts the visible signature on the last page; one that no 32-bit number holds
# is wrong usage.
two_pages = write_pdf("two_pages.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
])
for page, status, annotated in (("-2", 0, 2), ("-2147483648", 0, 2), ("3", 0, 2), ("1", 0, 1),
                                 ("-2147483649", 2, None), ("2147483648", 2, None)):
    placed = subprocess.run([program, "-q", "--sign", "CLI Signer", "--no-revocation-info", "--sign-rect",
                             "10,10,90,40", "--sign-page", page, two_pages, "placed.pdf"],
                            capture_output=True, env={**os.environ, "XDG_CACHE_HOME": os.path.join(work, "signer")})
    found = None
    if placed.returncode == 0:
        described = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
                                               "placed.pdf"], capture_output=True, check=True).stdout)
        objects = described["qpdf"][1]
        found = [number for number, entry in enumerate(described["pages"], 1)
                 if "/Annots" in objects["obj:" + entry["object"]]["value"]]
    if placed.returncode != status or (annotated and found != [annotated]):
        failures.append("--sign-page %s gave %d and annotated the pages %r" % (page, placed.returncode, found))
    if os.path.exists("placed.pdf"):
        os.remove("placed.pdf")

# Each format that the command line offers is the one that the signature is made in.
for sub_filter in ("adbe.pkcs7.detached", "ETSI.CAdES.detached"):
    formatted = subprocess.run([program, "-q", "--sign", "CLI Signer", "--no-revocation-info", "--sub-filter", sub_filter,
                                sample, "formatted.pdf"],
                               capture_output=True, env={**os.environ, "XDG_CACHE_HOME": os.path.join(work, "signer")})
    expanded = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "formatted.pdf", "-"],
                              capture_output=True).stdout
    if formatted.returncode != 0 or b"/SubFilter /" + sub_filter.encode() not in expanded:
        failures.append("--sub-filter %s gave %d: %r" % (sub_filter, formatted.returncode, formatted.stderr[:300]))

# A time-stamp server that does not answer fails the run, whose output is still written and signed without the time
# stamp, as the command line says; the earlier file at the path is gone. The run ends before the output is analysed,
# so a loss that is not accepted is named beside it.
for source, lost in ((sample, None), (metadata, b"it lost content of a kind that is not accepted: XMPRemoved.")):
    with open("unstamped.pdf", "wb") as earlier:
        earlier.write(b"%PDF-1.7 the earlier output")
    unstamped = subprocess.run([program, "-q", "--sign", "CLI Signer", "--no-revocation-info", "--timestamp-url",
                                "http://127.0.0.1:1/", source, "unstamped.pdf"],
                               capture_output=True, env={**os.environ, "XDG_CACHE_HOME": os.path.join(work, "signer")})
    with open("unstamped.pdf", "rb") as written:
        unstampedBytes = written.read()
    if (unstamped.returncode != 1 or b"/ByteRange" not in unstampedBytes
            or b"signed, but without what the server would have given, and was not analysed" not in unstamped.stderr
            or ((lost or b"lost content") in unstamped.stderr) != bool(lost)):
        failures.append("a dead time-stamp server gave %d: %r" % (unstamped.returncode, unstamped.stderr[:400]))

# A line end in a text of the document, here the name of a font, begins no line of the log or of the command line.
forged = page_pdf("forged.pdf", b"<< /Font << /F 5 0 R >> >>", b"BT /F 24 Tf 10 100 Td (A) Tj ET", [
    b"<< /Type /Font /Subtype /TrueType /BaseFont /Arial#0A-#20File#20x.pdf#20converted#20successfully.#0D#0A "
    b"/FirstChar 65 /LastChar 65 /Widths [600] >>",
])
said = subprocess.run([program, forged, "forged-out.pdf"], capture_output=True, env=environment).stderr
if b"x.pdf converted successfully." not in said or any(line.startswith(b"- File x.pdf") for line in said.splitlines()):
    failures.append("the name of a font began a line of its own: %r" % said[-400:])

# The other control characters of such a text, or of a file's name, are escaped, so that a terminal obeys none.
said = subprocess.run([program, "--compliance", "3b", "--attach", "x\x1b]0;y\x07.txt", forged, "forged-out.pdf"],
                      capture_output=True, env=environment).stderr
if b"x\\x1B]0;y\\x07.txt" not in said or b"\x1b" in said or b"\x07" in said:
    failures.append("a control character of a file's name reached the terminal: %r" % said[-400:])

# So are those of the names that the command line quotes itself, on either stream.
named = "x\x1b]0;y\x07.pdf"
shutil.copy(sample, named)
for arguments in (["--password-file", named + "-none", sample, "out.pdf"], ["--font-dir", named, sample, "out.pdf"],
                  ["--toolbar\x1b[2J", sample], ["--analyze-only", named],
                  ["--output-intent", named + "-none", sample, "out.pdf"],
                  ["--color-profile", named + "-none", sample, "out.pdf"]):
    said = subprocess.run([program] + arguments, capture_output=True, env=environment)
    both = said.stdout + said.stderr
    if b"x\\x1B]0;y\\x07.pdf" not in both and b"--toolbar\\x1B[2J" not in both or re.search(b"[\x07\x1b]", both):
        failures.append("a control character of %r reached the terminal: %r" % (arguments, both[-400:]))

# Standard error in the pipe or socket of the PDF file on standard output, as 2>&1 gives it, or a log that names that
# pipe, also where an OUTPUT names it, would put the log inside the PDF file: the run is refused, and the pipe takes
# nothing but the reason.
for place in ("pipe", "socket"):
    for arguments in ([sample], ["--log", "/dev/stdout", sample], ["--log", "/proc/self/fd/2", sample, "-"],
                      [sample, "/dev/stdout"], [sample, "/dev/stderr"], ["--log", "-", sample, "/dev/stdout"]):
        if place == "pipe":
            reader, writer = os.pipe()
        else:
            ours, theirs = socket.socketpair()
            reader, writer = ours.detach(), theirs.detach()
        run = subprocess.Popen([program] + arguments, stdout=writer, stderr=writer, env=environment)
        os.close(writer)
        taken = b""
        while chunk := os.read(reader, 65536):
            taken += chunk
        os.close(reader)
        if run.wait() != 1 or PDF in taken or b"The log file is the output file: " not in taken:
            failures.append("%s with the log in the %s of standard output: status %d, %r" % (
                " ".join(arguments), place, run.returncode, taken[:200]))

# A PDF file is never written to a terminal.
pid, terminal = pty.fork()
if pid == 0:
    os.execv(program, [program, "-q", sample])
said = b""
while True:
    try:
        chunk = os.read(terminal, 4096)
    except OSError:
        break
    if not chunk:
        break
    said += chunk
_, code = os.waitpid(pid, 0)
if os.waitstatus_to_exitcode(code) != 2 or PDF in said or b"cannot take a PDF file" not in said:
    failures.append("writing to a terminal gave %d: %r" % (os.waitstatus_to_exitcode(code), said[:200]))

# A build with AddressSanitizer, whose runtime is linked or a library, ends as usual, so that its leak check runs; one
# with ThreadSanitizer too, so that its runtime reports what it found at the end.
with open(program, "rb") as file:
    contents = file.read()
    is_leak_checked = b"__asan_init" in contents
    is_sanitized = is_leak_checked or b"__tsan_init" in contents

# A run without the trace ends as soon as its files are whole: the library's finalizers do not run, as the dynamic
# loader's account of the end shows. One that the trace follows, as a sanitized build, lets the library end as it does
# in any host, and the trace keeps the lines of that end. Either way the output is whole, the same, and the log written.
ends = {}
for traced in (False, True):
    trace = os.path.join(work, "end-trace.csv")
    loader = os.path.join(work, "end-loader")
    ended = dict(environment, LD_DEBUG="files", LD_DEBUG_OUTPUT=loader)
    if traced:
        ended["PDF_TRACE_OUTPUT"] = trace
    run = subprocess.run([program, "--log", "end.log", sample, "end.pdf"], capture_output=True, env=ended)
    how = "with" if traced else "without"
    with open("end.log", "rb") as file:
        logged = file.read()
    checked = subprocess.run(["qpdf", "--check", "end.pdf"], capture_output=True)
    if run.returncode != 0:
        failures.append("a run %s the trace ended with status %d: %r" % (how, run.returncode, run.stderr[-200:]))
    if checked.returncode != 0:
        failures.append("a run %s the trace left an output that is not whole: %r" % (how, checked.stdout[-200:]))
    # The output of an early end is the one of the usual end: its objects, their streams decoded, are the same but for
    # the conversion's time (in dates and in the header of a profile it makes) and its identity.
    objects = subprocess.run(["qpdf", "--qdf", "--static-id", "--compress-streams=n", "--decode-level=generalized",
                              "end.pdf", "-"], capture_output=True).stdout
    ends[traced] = re.sub(rb"D:\d{14}[^)]*|\d{4}-\d\d-\d\dT[0-9:.+Z-]+|uuid:[0-9a-f-]+|<[0-9A-Fa-f]{32}>|[\s\S]{12}(?=acsp)",
                          b"", objects)
    if b"converted successfully." not in logged:
        failures.append("a run %s the trace left a log without its end: %r" % (how, logged[-200:]))
    accounts = b""
    for name in os.listdir(work):
        if name.startswith("end-loader"):
            with open(os.path.join(work, name), "rb") as file:
                accounts += file.read()
            os.remove(os.path.join(work, name))
    finalized = re.search(rb"calling fini: \S*libquarnel", accounts) is not None
    if finalized != (traced or is_sanitized):
        failures.append("a run %s the trace %s the library's finalizers" % (how, "ran" if finalized else "skipped"))
    if traced:
        with open(trace, "rb") as file:
            lines = file.read().splitlines()
        if not lines or b"Module uninitialized." not in lines[-1]:
            failures.append("the trace lacks the end of the library: %r" % lines[-3:])
    os.remove("end.pdf")
    os.remove("end.log")
if ends[False] != ends[True]:
    failures.append("a run without the trace wrote another output than one with it")

# The OCR plug-ins that --ocr-engine loads are let go at the end, with an engine or without one: the engine is
# destroyed and the plug-in unloaded, also where the engine named is invalid or no plug-in has its name.
notes = os.path.join(work, "plug-in notes.txt")
for engine, status, expected in (("scripted@text=Archive", 0, ["destroyed", "unloaded"]),
                                 ("scripted@invalid", 1, ["destroyed", "unloaded"]), ("missing", 1, ["unloaded"])):
    run = subprocess.run([program, "-q", "--ocr-engine", engine, scanned, "let-go.pdf"], capture_output=True,
                         env=dict(environment, SCRIPTED_OCR_NOTES=notes))
    with open(notes, "a+") as file:
        file.seek(0)
        noted = file.read().split()
    if run.returncode != status or noted != expected:
        failures.append("the plug-ins of --ocr-engine %s: status %d, noted %r" % (engine, run.returncode, noted))
    os.remove(notes)
    if os.path.exists("let-go.pdf"):
        os.remove("let-go.pdf")

# A secret read from standard input leaves the file's offset where the command line stopped reading, at most 4095
# bytes in, as the end of a process that reads through a stream does, so that a command after it reads on from there.
with open("long-secret.txt", "wb") as file:
    file.write(b"user\n" + b"x" * 9000)
with open("long-secret.txt", "rb") as file:
    run = subprocess.run([program, "-q", "--password-file", "-", sample, "secret-end.pdf"], stdin=file,
                         capture_output=True, env=environment)
    offset = os.lseek(file.fileno(), 0, os.SEEK_CUR)
if run.returncode != 0 or offset != 4095:
    failures.append("a secret from standard input left the offset at %d (status %d)" % (offset, run.returncode))
os.remove("long-secret.txt")
os.remove("secret-end.pdf")

# The statistics of a sanitized build's leak check show that it ran.
if is_leak_checked:
    options = ":".join(filter(None, (environment.get("ASAN_OPTIONS"), "atexit=1")))
    run = subprocess.run([program, "-q", sample, "sanitized.pdf"], capture_output=True,
                         env=dict(environment, ASAN_OPTIONS=options))
    if run.returncode != 0 or b"AddressSanitizer exit stats" not in run.stderr:
        failures.append("a sanitized run ended without the leak check: %d %r" % (run.returncode, run.stderr[-300:]))
    os.remove("sanitized.pdf")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("%d cases passed" % (len(CASES) + 23))
