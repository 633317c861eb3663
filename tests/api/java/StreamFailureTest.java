// SPDX-License-Identifier: Apache-2.0
import com.norvane.quarnel.*;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import java.util.regex.Pattern;

/**
 * Takes the path of a file that converts without loss, and the folder of the library's temporary files ($TMPDIR).
 *
 * <p>Each call of each stream of convertStream fails in turn: it throws, or it answers as a stream that has failed. The
 * conversion then fails with a code and a message, or it gives what the clean conversion gives. Either way the input is
 * left as it was, the temporary folder ends empty, no exception comes out of the native, and the next conversion
 * succeeds. The same holds for the stream of setMetadataStream, whose packet is then taken whole or left out.
 */
class StreamFailureTest {
  static byte[] sample;
  static File temp;
  static final List<String> problems = new ArrayList<>();
  static int failedRuns;

  enum Failure {
    THROWS,
    // A failed seek, a length or position of -1, an end of the data that comes too early. A write can only throw.
    ANSWERS
  }

  public static void main(String[] arguments) throws Exception {
    sample = Files.readAllBytes(Path.of(arguments[0]));
    temp = new File(arguments[1]);
    for (File left : Objects.requireNonNull(temp.listFiles())) left.delete();

    try (QuarnelAPI converter = new QuarnelAPI()) {
      // The output is read back after it is written.
      converter.setPostAnalyze(true);
      int runs = 0;
      // Linearizing writes the output twice, first to a temporary file.
      for (boolean linearize : new boolean[] {false, true}) {
        converter.setLinearize(linearize);
        runs += failEachCall(converter, linearize ? " linearized" : "");
      }
      System.out.println(runs + " conversions with a failing stream, " + failedRuns + " of which failed");
      refuseAStreamGivenTwice(converter);
    }
    failEachCallOfTheMetadata();
    if (problems.isEmpty()) return;
    problems.stream().limit(20).forEach(System.out::println);
    System.out.println(problems.size() + " problems");
    System.exit(1);
  }

  // One object as input and output, or as input and log, would be written while it is read.
  static void refuseAStreamGivenTwice(QuarnelAPI converter) {
    MemoryStream stream = new MemoryStream(300, sample);
    MemoryStream other = new MemoryStream(4000);
    if (converter.convertStream(stream, null, stream, null) || converter.convertStream(stream, null, other, stream)
        || converter.convertStream(stream, null, other, other))
      problems.add("a stream given twice was converted");
    if (converter.getErrorCode() != 0x80410102) problems.add("a stream given twice fails with " + converter.getErrorCode());
    if (stream.writes != 0 || !Arrays.equals(stream.content(), sample)) problems.add("a stream given twice was written");
  }

  static int failEachCall(QuarnelAPI converter, String variant) {
    Streams clean = new Streams();
    if (!clean.convert(converter)) throw new AssertionError("the clean conversion fails" + variant);
    Output expected = new Output(clean.output);
    int runs = 0;
    for (Failure failure : Failure.values()) {
      for (int which = 0; which < 3; ++which) {
        int calls = clean.get(which).callsThatCanFail(failure);
        if (calls == 0) problems.add(Streams.kNames[which] + " is never called" + variant);
        for (int call = 1; call <= calls; ++call, ++runs) {
          Streams streams = new Streams();
          MemoryStream failing = streams.get(which);
          failing.failure = failure;
          failing.failingCall = call;
          boolean converted = false;
          Throwable thrown = null;
          try {
            converted = streams.convert(converter);
          } catch (Throwable t) {
            thrown = t;
          }
          String where = Streams.kNames[which] + ": " + failing.failed + " " + failure + " at call " + call + variant;
          if (thrown != null) {
            problems.add(where + ": the native let " + thrown + " through");
            continue;
          }
          if (converted) {
            if (!expected.isLike(streams.output)) problems.add(where + ": succeeded with another output");
            if (!Arrays.equals(streams.log.content(), clean.log.content()))
              problems.add(where + ": succeeded with another log");
          } else if (converter.getErrorCode() == 0 || isEmpty(converter.getErrorMessage())) {
            problems.add(where + ": failed without a code and a message");
          }
          if (streams.input.writes != 0 || !Arrays.equals(streams.input.content(), sample))
            problems.add(where + ": the input was written");
          String[] left = temp.list();
          if (left == null || left.length != 0) problems.add(where + ": left " + Arrays.toString(left));
          if (!converted) {
            ++failedRuns;
            Streams next = new Streams();
            if (!next.convert(converter) || !expected.isLike(next.output))
              problems.add(where + ": the next conversion fails");
          }
        }
      }
    }
    return runs;
  }

  static final String kTitle = "Read through a failing stream";
  static final String kPacket = "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      + "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
      + "<rdf:li xml:lang=\"x-default\">" + kTitle + "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n"
      + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

  static void failEachCallOfTheMetadata() throws Exception {
    MemoryStream clean = new MemoryStream(100, kPacket.getBytes(StandardCharsets.UTF_8));
    if (!setMetadata(clean)) throw new AssertionError("the clean packet is refused");
    int refused = 0, runs = 0;
    for (Failure failure : Failure.values()) {
      for (int call = 1; call <= clean.callsThatCanFail(failure); ++call) {
        MemoryStream packet = new MemoryStream(100, kPacket.getBytes(StandardCharsets.UTF_8));
        packet.failure = failure;
        packet.failingCall = call;
        ++runs;
        try {
          if (!setMetadata(packet)) ++refused;
        } catch (Throwable thrown) {
          problems.add("metadata: " + packet.failed + " " + failure + " at call " + call + ": " + thrown);
        }
        if (packet.writes != 0) problems.add("metadata: " + packet.failed + " at call " + call + ": written");
      }
    }
    System.out.println(runs + " packets read through a failing stream, " + refused + " of which were refused");
  }

  /** Whether a fresh converter takes the packet. Either way it converts, with the packet or without it. */
  static boolean setMetadata(MemoryStream packet) throws Exception {
    try (QuarnelAPI converter = new QuarnelAPI()) {
      boolean isSet = converter.setMetadataStream(packet);
      String where = "metadata: " + packet.failed + " " + packet.failure + " at call " + packet.failingCall;
      if (!converter.convertMem2(sample, null)) {
        problems.add(where + ": the next conversion fails");
      } else if (new String(converter.getPDF(), StandardCharsets.ISO_8859_1).contains(kTitle) != isSet) {
        problems.add(where + (isSet ? ": taken, but not in the output" : ": refused, but in the output"));
      }
      return isSet;
    }
  }

  static boolean isEmpty(String text) { return text == null || text.isEmpty(); }

  // What differs between two conversions of one input: dates, XMP IDs, the file ID and the offset that depends on it.
  static final Pattern kVolatile = Pattern.compile("D:\\d{14}(Z|[+-]\\d\\d'\\d\\d'?)?"
      + "|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)"
      + "|uuid:[0-9a-fA-F-]{36}"
      + "|/ID\\s*\\[(\\s*(<[0-9A-Fa-f]*>|\\((?:[^\\\\)]|\\\\[\\s\\S])*\\))){2}\\s*\\]"
      + "|startxref\\s+\\d+");

  static String masked(byte[] pdf) {
    return kVolatile.matcher(new String(pdf, StandardCharsets.ISO_8859_1)).replaceAll("#");
  }

  // The objects of a PDF as qpdf writes them out, with its object streams opened.
  static byte[] expanded(byte[] pdf) {
    try {
      Path file = Files.createTempFile("stream-failure", ".pdf");
      try {
        Files.write(file, pdf);
        Process qpdf = new ProcessBuilder("qpdf", "--warning-exit-0", "--qdf", "--object-streams=disable",
            file.toString(), "-").redirectError(ProcessBuilder.Redirect.DISCARD).start();
        byte[] objects = qpdf.getInputStream().readAllBytes();
        return qpdf.waitFor() == 0 ? objects : new byte[0];
      } finally {
        Files.delete(file);
      }
    } catch (IOException | InterruptedException e) {
      throw new AssertionError("qpdf does not run", e);
    }
  }

  // The output of the clean conversion. Another is like it when the two differ only where two conversions of one
  // input differ; object streams, whose compressed data would hide that, are opened where the bytes differ.
  static class Output {
    final byte[] bytes;
    final String masked;
    String maskedObjects;

    Output(MemoryStream clean) {
      bytes = clean.content();
      masked = masked(bytes);
    }

    boolean isLike(MemoryStream other) {
      byte[] otherBytes = other.content();
      if (masked(otherBytes).equals(masked)) return true;
      if (maskedObjects == null) maskedObjects = masked(expanded(bytes));
      return !maskedObjects.isEmpty() && masked(expanded(otherBytes)).equals(maskedObjects);
    }
  }

  static class Streams {
    static final String[] kNames = {"input", "output", "log"};
    // The output is read back in larger pieces, for fewer calls.
    final MemoryStream input = new MemoryStream(300, sample);
    final MemoryStream output = new MemoryStream(4000);
    final MemoryStream log = new MemoryStream(100);

    MemoryStream get(int which) { return which == 0 ? input : which == 1 ? output : log; }

    boolean convert(QuarnelAPI converter) { return converter.convertStream(input, null, output, log); }
  }

  /** Bytes in memory, which it takes and gives a few at a time, and one call that fails. */
  static class MemoryStream implements Stream {
    final int bite;  // The most that a read gives.
    byte[] bytes;
    int size;
    int position;
    int calls;  // Of those that can fail in the way asked for.
    int writes;
    int failingCall;  // Counted from 1.
    Failure failure = Failure.THROWS;
    String failed = "no call";

    MemoryStream(int bite, byte... content) {
      this.bite = bite;
      bytes = content.clone();
      size = content.length;
    }

    byte[] content() { return Arrays.copyOf(bytes, size); }

    int callsThatCanFail(Failure way) { return way == Failure.ANSWERS ? calls - writes : calls; }

    /** Whether this call fails. If it fails by throwing, it throws. */
    boolean fails(String method) throws IOException {
      if (failure == Failure.ANSWERS && method.equals("write")) return false;
      if (++calls != failingCall) return false;
      failed = method;
      if (failure == Failure.THROWS) throw new IOException(method + " fails");
      return true;
    }

    public long getLength() throws IOException { return fails("getLength") ? -1 : size; }

    public boolean seek(long target) throws IOException {
      if (fails("seek")) return false;
      position = (int) target;
      return true;
    }

    public long tell() throws IOException { return fails("tell") ? -1 : position; }

    public int read(byte[] buffer, int offset, int count) throws IOException {
      if (fails("read") || position >= size) return -1;
      int taken = Math.min(Math.min(count, bite), size - position);
      System.arraycopy(bytes, position, buffer, offset, taken);
      position += taken;
      return taken;
    }

    public void write(byte[] buffer, int offset, int count) throws IOException {
      ++writes;
      fails("write");
      if (position + count > bytes.length) bytes = Arrays.copyOf(bytes, Math.max(2 * bytes.length, position + count));
      System.arraycopy(buffer, offset, bytes, position, count);
      position += count;
      size = Math.max(size, position);
    }
  }
}
