// SPDX-License-Identifier: Apache-2.0
import com.norvane.quarnel.*;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.lang.reflect.*;
import java.nio.file.*;
import java.time.Instant;
import java.util.*;
import java.util.function.Supplier;

/** Takes the path of a file that converts without loss, and that of the list of settings. */
class BindingTest {
  static byte[] sample;

  public static void main(String[] arguments) throws Exception {
    sample = Files.readAllBytes(Path.of(arguments[0]));
    try (QuarnelAPI converter = new QuarnelAPI(); Signature signature = new Signature()) {
      convertsInMemory(converter);
      convertsStreams(converter);
      attachesWithNameAndDate(converter);
      keepsProperties(converter, signature);
      refusesTextsThatACharacterZeroCuts(converter, signature);
      converter.close();
      signature.close();
      everyNativeIsNeutralWithoutAHandle(converter);
      everyNativeIsNeutralWithoutAHandle(signature);
    }
    checksTheVersion();
    declaresEverySetting(Path.of(arguments[1]));
  }

  static void declaresEverySetting(Path list) throws IOException {
    java.util.regex.Matcher setting =
        java.util.regex.Pattern.compile("(?m)^QUARNEL_\\w+_SETTING\\((\\w+),").matcher(Files.readString(list));
    int count = 0;
    for (; setting.find(); ++count) {
      for (String accessor : new String[] {"get", "set"}) {
        String name = accessor + setting.group(1);
        assert Arrays.stream(QuarnelAPI.class.getMethods()).anyMatch(m -> m.getName().equals(name)) : name;
      }
    }
    assert count == 30 : count;
  }

  static void convertsInMemory(QuarnelAPI converter) {
    assert converter.convertMem2(sample, null);
    assert new String(converter.getPDF()).startsWith("%PDF-") && new String(converter.getLog()).contains("Embed font");
    assert converter.convertMem(null, null) == null && converter.getPDF() != null;
    assert !converter.convertMem2(null, null) && converter.getPDF() != null;
    assert !converter.convert("/nonexistent.pdf", null, "/nonexistent/out.pdf", null) && converter.getPDF() == null;

    byte[][] failed = converter.convertMem("no PDF".getBytes(), null);
    assert failed[0] == null && failed[1] != null && converter.getErrorCode() != 0 && converter.getPDF() == null;
  }

  static void convertsStreams(QuarnelAPI converter) throws IOException {
    assert converter.convertStream(new FileStream(sample), null, new FileStream(), new FileStream());
    // An object that is no stream is refused, and the refusal is the last error, not the success before it.
    FileStream source = new FileStream(sample), target = new FileStream();
    List<Supplier<Boolean>> noStreams = List.of(() -> converter.convertStream(source, null, new Object(), null),
        () -> converter.convertStream(null, null, target, null),
        () -> converter.convertStream(source, null, target, "a log"), () -> converter.setMetadataStream(new Object()),
        () -> converter.setMetadataStream(null));
    for (Supplier<Boolean> call : noStreams) {
      assert converter.convertMem2(sample, null) && converter.getErrorCode() == 0;
      assert !call.get();
      assert converter.getErrorCode() == 0x80300052 : Integer.toHexString(converter.getErrorCode());
      assert converter.getErrorMessage().contains("stream") : converter.getErrorMessage();
    }
    // A conversion ends the refusal.
    assert converter.convertStream(new FileStream(sample), null, new FileStream(), null) && converter.getErrorCode() == 0;

    FileStream unreadable = new FileStream(sample);
    unreadable.budget = sample.length / 2;
    assert !converter.convertStream(unreadable, null, new FileStream(), new FileStream());

    FileStream boasting = new FileStream(sample) {
      @Override
      public int read(byte[] data, int offset, int count) throws IOException { return super.read(data, offset, count) + 1; }
    };
    assert !converter.convertStream(boasting, null, new FileStream(), null);

    // A file opened without being emptied keeps what it holds.
    FileStream used = new FileStream(sample);
    assert !converter.convertStream(new FileStream(sample), null, used, null);
    assert converter.getErrorCode() == 0x80410102 : Integer.toHexString(converter.getErrorCode());
    assert used.file.length() == sample.length;

    FileStream full = new FileStream();
    full.budget = 5000;
    assert !converter.convertStream(new FileStream(sample), null, full, new FileStream());

    // A converter closed from within the reading of its stream stays, as the library finds no converter there, and
    // takes calls again once the conversion has ended.
    FileStream closing = new FileStream(sample) {
      @Override
      public int read(byte[] data, int offset, int count) throws IOException {
        converter.close();
        return super.read(data, offset, count);
      }
    };
    assert converter.convertStream(closing, null, new FileStream(), null);
    assert converter.convertMem2(sample, null) : "closed from within its conversion";
  }

  static void attachesWithNameAndDate(QuarnelAPI converter) throws IOException {
    String name = "score \uD834\uDD1E.txt";
    Date date = Date.from(Instant.parse("2024-01-31T10:00:00Z"));
    converter.setCompliance(Compliance.ePDFA3b);
    // A year that no TQuarnelDate holds is refused as one of five digits is, not taken modulo 65536.
    // So is a year before Christ, which java.util.Date numbers within its era, as it would be AD 300.
    for (String refused : new String[] {"+67560-01-31T10:00:00Z", "-0299-01-31T10:00:00Z"}) {
      Date farOff = Date.from(Instant.parse(refused));
      assert !converter.addAssociatedFileMem("far".getBytes(), "far.txt", 0, "Data", "text/plain", null, farOff)
          : refused;
      assert converter.getErrorCode() == 0x80300052 : converter.getErrorMessage();
    }
    assert converter.addAssociatedFileMem("do re mi".getBytes(), name, 0, "Data", "text/plain", null, date);
    assert converter.convertMem2(sample, null);

    String pdf = write(converter.getPDF());
    String listing = run("qpdf", "--list-attachments", "--verbose", pdf);
    assert listing.contains(name) && listing.contains("D:20240131153000+05'30") : listing;

    // pdfdetach writes each half of a surrogate pair as a character of its own, so qpdf judges the name.
    assert run("pdfdetach", "-list", pdf).matches("(?s)1 embedded files\\s+1: score .+\\.txt\\s*") : pdf;
    Path saved = Files.createTempFile("quarnel", ".txt");
    saved.toFile().deleteOnExit();
    run("pdfdetach", "-save", "1", "-o", saved.toString(), pdf);
    assert new String(Files.readAllBytes(saved)).equals("do re mi");
  }

  static String run(String... command) throws IOException {
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    return new String(process.getInputStream().readAllBytes(), "UTF-8");
  }

  static void keepsProperties(QuarnelAPI converter, Signature signature) {
    converter.setLinearize(true);
    assert converter.getLinearize();
    signature.setReason("Gepr\u00FCft");
    assert signature.getReason().equals("Gepr\u00FCft");

    float[] rect = {1, 2, 3, 4};
    signature.setRect(rect);
    try {
      signature.setRect(new float[3]);
      assert false;
    } catch (ArrayIndexOutOfBoundsException expected) {
      assert Arrays.equals(signature.getRect(), rect);
    }
  }

  // Cut where it holds U+0000, a path would name another file than the one given: the call makes none. A padding of
  // U+0000 at the end, as a buffer larger than its text leaves, goes.
  static void refusesTextsThatACharacterZeroCuts(QuarnelAPI converter, Signature signature) throws Exception {
    Path folder = Files.createTempDirectory("quarnel");
    String victim = folder.resolve("victim.pdf").toString();
    String input = write(sample);
    assert !converter.convert(input, null, victim + "\u0000.txt", null);
    assert !converter.convert(input, null, folder.resolve("out.pdf").toString(), victim + "\u0000.log");
    assert !converter.convert(input + "\u0000.other", null, folder.resolve("out.pdf").toString(), null);
    assert !converter.ExportText(victim + "\u0000.tsv") && converter.convertMem2(sample, null);
    assert !converter.convert(input, "\u0000x", folder.resolve("out.pdf").toString(), null);
    assert !converter.convertStream(new FileStream(sample), "\u0000x", new FileStream(), null);
    assert !converter.addEmbeddedFile(input, "a\u0000b");
    converter.setInfoEntry("Title", "kept");
    converter.setInfoEntry("Title", "cut\u0000short");
    assert converter.getInfoEntry("Title").equals("kept") && converter.getInfoEntry("Title\u0000x") == null;
    signature.setReason("cut\u0000short");
    assert signature.getReason().equals("Gepr\u00FCft");
    try (var files = Files.list(folder)) {
      assert files.count() == 0 : "a conversion wrote a file";
    }

    // The refusal is the last error, so that a caller who asks why is not told of an earlier call, or of success.
    FileStream source = new FileStream(sample), target = new FileStream();
    List<Supplier<Boolean>> refused = List.of(() -> converter.convert(input, null, victim + "\u0000.pdf", null),
        () -> converter.ExportText(victim + "\u0000.tsv"), () -> converter.addEmbeddedFile(input + "\u0000x", null),
        () -> converter.setOCREngine("x\u0000y"), () -> converter.setColorSpaceProfile("a\u0000b"),
        () -> converter.convertStream(source, "\u0000x", target, null));
    for (Supplier<Boolean> call : refused) {
      assert converter.convertMem2(sample, null) && converter.getErrorCode() == 0;
      assert !call.get();
      assert converter.getErrorCode() == 0x80300052 : Integer.toHexString(converter.getErrorCode());
      assert converter.getErrorMessage().contains("U+0000") : converter.getErrorMessage();
    }
    converter.setInfoEntry("Title", "cut\u0000short");
    assert converter.getErrorCode() == 0x80300052;
    // As in C, a setter that succeeds leaves the last error standing.
    converter.setLinearize(converter.getLinearize());
    converter.setInfoEntry("Title", "fine");
    converter.setInfoEntry("Title", null);
    assert converter.getErrorCode() == 0x80300052 : Integer.toHexString(converter.getErrorCode());
    // So do a call that succeeds, and one that fails, that neither reports nor resets an error in C.
    assert converter.setSessionPropertyString("Unused", "value") && !converter.setOCRLanguages("eng");
    assert converter.getErrorCode() == 0x80300052 : Integer.toHexString(converter.getErrorCode());
    // One that reports an error of the library ends it.
    assert !converter.addEmbeddedFile(folder.resolve("missing.txt").toString(), null);
    assert converter.getErrorCode() != 0x80300052 && converter.getErrorCode() != 0;
    assert !converter.getErrorMessage().contains("U+0000") : converter.getErrorMessage();
    // So does one that reports the code that the library's last error had before the refusal.
    int missing = converter.getErrorCode();
    converter.setInfoEntry("Title", "cut\u0000short");
    assert converter.getErrorCode() == 0x80300052;
    assert !converter.addEmbeddedFile(folder.resolve("missing.txt").toString(), null);
    assert converter.getErrorCode() == missing : Integer.toHexString(converter.getErrorCode());
    assert !converter.getErrorMessage().contains("U+0000") : converter.getErrorMessage();
    converter.setInfoEntry("Title", "cut\u0000short");
    // A converter made after one is destroyed, as likely as not at its address, has none of its refusals.
    for (int i = 0; i < 4; ++i) {
      try (QuarnelAPI other = new QuarnelAPI()) {
        assert other.getErrorCode() == 0 : Integer.toHexString(other.getErrorCode());
        other.setToUnicodeFile("a\u0000b");
        assert other.getErrorCode() == 0x80300052;
      }
    }
    // Counting the plug-ins resets the last error, as it does in C.
    converter.getOCRPluginCount();
    assert converter.getErrorCode() == 0 : Integer.toHexString(converter.getErrorCode());
    // A value that its entry cannot hold is refused by the library, which says why.
    converter.setInfoEntry("CreationDate", "yesterday");
    assert converter.getErrorCode() == 0x80300052;
    assert converter.getErrorMessage().contains("'yesterday' of CreationDate") : converter.getErrorMessage();

    assert converter.convert(input, null, victim + "\u0000\u0000", victim + ".log") && Files.exists(Path.of(victim));
    Files.delete(Path.of(victim));
    Files.delete(Path.of(victim + ".log"));
    Files.delete(folder);
  }

  static void everyNativeIsNeutralWithoutAHandle(Object closed) throws Exception {
    Map<String, Object> special = Map.of("getErrorCode", 0x8030FFFF, "getOCRMode", 1, "getFillColor", -1,
        "getStrokeColor", -1, "addFontDirectory", true, "getProductVersion", "1.0.0.0");
    for (Method method : closed.getClass().getMethods()) {
      if (!Modifier.isNative(method.getModifiers()) || method.getDeclaringClass() == Object.class) continue;
      Object result = method.invoke(closed, Arrays.stream(method.getParameterTypes()).map(BindingTest::zero).toArray());
      assert Objects.equals(result, special.getOrDefault(method.getName(), zero(method.getReturnType()))) : method;
    }
  }

  static void checksTheVersion() throws Exception {
    Method initialize = QuarnelAPI.class.getDeclaredMethod("initialize", String.class);
    initialize.setAccessible(true);
    initialize.invoke(null, "1.0.7.7");
    try {
      initialize.invoke(null, "1.99.0.0");
      assert false;
    } catch (InvocationTargetException expected) {
      assert expected.getCause().getMessage().endsWith("doesn't match with the java interface version 1.99.0.0.");
    }
  }

  static Object zero(Class<?> type) {
    return type == void.class ? null : Array.get(Array.newInstance(type, 1), 0);
  }

  static String write(byte[] content) throws IOException {
    Path path = Files.write(Files.createTempFile("quarnel", ".pdf"), content);
    path.toFile().deleteOnExit();
    return path.toString();
  }

  /** Throws once it has moved more bytes than its budget. */
  static class FileStream implements Stream {
    final RandomAccessFile file;
    long budget = Long.MAX_VALUE;

    FileStream(byte... content) throws IOException { file = new RandomAccessFile(BindingTest.write(content), "rw"); }

    int spend(int count) throws IOException {
      if ((budget -= count) < 0) throw new IOException();
      return count;
    }

    public long getLength() throws IOException { return file.length(); }
    public boolean seek(long position) throws IOException { file.seek(position); return true; }
    public long tell() throws IOException { return file.getFilePointer(); }
    public int read(byte[] data, int offset, int count) throws IOException { return spend(file.read(data, offset, count)); }
    public void write(byte[] data, int offset, int count) throws IOException { file.write(data, offset, spend(count)); }
  }
}
