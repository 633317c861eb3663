// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

import java.util.Date;

/**
 * Converts PDF files to PDF/A. A method that fails returns false or null, and {@link #getErrorCode} says why. One object
 * serves one thread at a time.
 */
public class QuarnelAPI implements AutoCloseable {
  private static boolean isLoaded;

  private long _handle;
  private byte[] _pdf;
  private byte[] _log;

  public QuarnelAPI() throws Exception {
    load();
    createObject();
  }

  static synchronized void load() throws Exception {
    if (isLoaded) return;
    System.loadLibrary("quarnel_java");
    initialize(Version.TEXT);
    isLoaded = true;
  }

  /**
   * Frees the native object. Afterwards the methods do nothing. Called while the object reads one of its streams, as
   * from that stream's methods, it leaves the object as it is.
   */
  @Override
  public void close() {
    destroyObject();
  }

  private native boolean createObject() throws Exception;
  private native void destroyObject();
  private static native void initialize(String version) throws Exception;

  /** Unloads the PKCS#11 modules. Call it before the process ends. */
  public native void terminate();
  public native String getProductVersion();
  /** Adds a folder of fonts for all converters of the process. */
  public native boolean addFontDirectory(String folder);

  public native int getErrorCode();
  public native String getErrorMessage();
  /** What the last conversion lost, as bits of {@link ConversionError}. */
  public native int getConversionErrors();

  /** Converts a file. The password and the log may be null. */
  public native boolean convert(String input, String password, String output, String log);
  /** Returns the output and the log, either of which may be null. Only {@link #getErrorCode} tells success. */
  public native byte[][] convertMem(byte[] input, String password);
  /** Leaves the output and the log for {@link #getPDF} and {@link #getLog}. */
  public native boolean convertMem2(byte[] input, String password);
  /**
   * Each stream is a {@link Stream}, or any object with the same methods. The log may be null. An output that already
   * holds data is refused and keeps it.
   */
  public native boolean convertStream(Object input, String password, Object output, Object log);

  public byte[] getPDF() {
    return _pdf;
  }

  public byte[] getLog() {
    return _log;
  }

  /** An entry of the document information, such as "Title". */
  public native String getInfoEntry(String key);
  /**
   * Sets an entry of the document information. A key longer than the 127 bytes of a name, a date that is no PDF date,
   * or a Trapped other than True, False or Unknown, is refused, which {@link #getErrorCode} tells.
   */
  public native void setInfoEntry(String key, String value);
  /** Sets the XMP metadata of the output. */
  public native boolean setMetadata(String file);
  public native boolean setMetadataStream(Object stream);
  /** Names a file that says what the characters of fonts mean. */
  public native void setToUnicodeFile(String file);

  /** Attaches a file to the next output. */
  public native boolean addEmbeddedFile(String file, String name);
  /**
   * Attaches a file with attributes, which may be null. A modified date before Christ, or of a year of more than four
   * digits, is refused: the call answers false and attaches nothing.
   */
  public native boolean addAssociatedFile(
      String file, String name, int associate, String relationship, String mimeType, String description, Date modified);
  public native boolean addAssociatedFileMem(
      byte[] data, String name, int associate, String relationship, String mimeType, String description, Date modified);

  /** Attaches an invoice, of a kind from {@link InvoiceType}, to the next output. */
  public native boolean addInvoiceXml(int type, String file, String relationship);
  public native boolean addInvoiceXmlMem(int type, byte[] xml, String relationship);
  public native boolean addZUGFeRDXml(String file);
  public native boolean addZUGFeRDXmlMem(byte[] xml);

  public native int getOCRPluginCount();
  public native String getOCRPluginName(int index);
  public native boolean setOCREngine(String engine);
  public native boolean setOCRLanguages(String languages);
  public native boolean setOCRParams(String parameters);
  /** Writes the text that the next conversion recognises to a file. */
  public native boolean ExportText(String file);

  /** Signs every following output, until it is called with null. */
  public native boolean addSignature(Signature signature);
  /** Logs in once for any number of signatures. */
  public native boolean beginSession(String provider);
  public native boolean testSession();
  public native boolean endSession();
  public native boolean setSessionPropertyString(String name, String value);
  public native boolean setSessionPropertyBytes(String name, byte[] value);

  /** Lets the level fall from a to u to b where the input lacks structure or Unicode. */
  public native boolean getAllowDowngrade();
  public native void setAllowDowngrade(boolean value);

  /**
   * Lets PDF/A-1 give way to PDF/A-2 where the input holds what PDF/A-2 keeps and PDF/A-1 does not: transparency,
   * layers that hide content, OpenType font programs, CMaps given by a name other than Identity-H and Identity-V,
   * DeviceN spaces of 9 to 32 colorants, or arrays, dictionaries and numbers beyond the limits of PDF/A-1.
   */
  public native boolean getAllowUpgrade();
  public native void setAllowUpgrade(boolean value);

  /** Only tells whether the input conforms, and writes nothing. */
  public native boolean getAnalyzeOnly();
  public native void setAnalyzeOnly(boolean value);

  /** Converts even an input that conforms, which is otherwise copied byte for byte. */
  public native boolean getConvertAlways();
  public native void setConvertAlways(boolean value);

  /** Embeds also the fonts that conformance does not require. */
  public native boolean getEmbedAllFonts();
  public native void setEmbedAllFonts(boolean value);

  /** Embeds Type 1 fonts in the Compact Font Format. */
  public native boolean getEmbedT1asCFF();
  public native void setEmbedT1asCFF(boolean value);

  /** Keeps the look of removed signatures. */
  public native boolean getFlattenSignatures();
  public native void setFlattenSignatures(boolean value);

  /** Embeds also the predefined CMaps. */
  public native boolean getForceEmbeddingOfCMaps();
  public native void setForceEmbeddingOfCMaps(boolean value);

  /** Arranges the output for fast viewing over a network; a signature then covers the linearized file. */
  public native boolean getLinearize();
  public native void setLinearize(boolean value);

  /** Bypasses the disk caches of time stamps, OCSP responses and revocation lists. */
  public native boolean getNoCache();
  public native void setNoCache(boolean value);

  /** Writes no document security store. */
  public native boolean getNoDSS();
  public native void setNoDSS(boolean value);

  /** Hands images to the engine in black and white. */
  public native boolean getOCRBitonalRecognition();
  public native void setOCRBitonalRecognition(boolean value);

  /** Straightens skewed scans. */
  public native boolean getOCRDeskewImage();
  public native void setOCRDeskewImage(boolean value);

  /** Records the barcodes that are found in the XMP metadata. */
  public native boolean getOCREmbedBarcodes();
  public native void setOCREmbedBarcodes(boolean value);

  /** Embeds the images that the engine returns in place of the originals. */
  public native boolean getOCRReembedImages();
  public native void setOCRReembedImages(boolean value);

  /** Turns pages to the orientation of their text. */
  public native boolean getOCRRotatePage();
  public native void setOCRRotatePage(boolean value);

  /** Analyses the output after writing it. On at first. */
  public native boolean getPostAnalyze();
  public native void setPostAnalyze(boolean value);

  /**
   * Whether the input may lose its signatures: the opposite of ePDFConversionErrorDocSigned in the mask. On at first.
   */
  public native boolean getRemoveSignatures();
  public native void setRemoveSignatures(boolean value);

  /** Logs every finding of an analysis. */
  public native boolean getReportDetails();
  public native void setReportDetails(boolean value);

  /** Logs one line for each category of findings. */
  public native boolean getReportSummary();
  public native void setReportSummary(boolean value);

  /** Embeds only the glyphs that are used. On at first. */
  public native boolean getSubsetFonts();
  public native void setSubsetFonts(boolean value);

  /** Converts embedded PDF files also for PDF/A-3, which would allow them as they are. */
  public native boolean getTryConvertEmbPDF();
  public native void setTryConvertEmbPDF(boolean value);

  /** The TPDFCompliance to produce; ePDFA2b at first. One that is not PDF/A fails the next conversion. */
  public native int getCompliance();
  public native void setCompliance(int value);

  /**
   * The TPDFConversionError bits that make a conversion fail. At first: visual differences, corruption, and the
   * removal of layers, transparency, embedded files or XMP properties.
   */
  public native int getConversionErrorMask();
  public native void setConversionErrorMask(int value);

  /** From 1 to 100, for images that have to be compressed again with loss. 80 at first. */
  public native int getImageQuality();
  public native void setImageQuality(int value);

  /** The resolution to which images are reduced for the engine. 300 at first. */
  public native float getOCRResolutionDPI();
  public native void setOCRResolutionDPI(float value);

  /** The resolution from which they are reduced; never if it is negative. 400 at first. */
  public native float getOCRThresholdDPI();
  public native void setOCRThresholdDPI(float value);

  /**
   * 1, as at first: recognise the images that have no text yet. 2: recognise all, and remove invisible and hidden
   * text. 3: like 2, and remove that text even without an engine. 4: recognise only in documents that show no text.
   */
  public native int getOCRMode();
  public native void setOCRMode(int value);

  /**
   * The CMYK profile that is set, else the RGB one, else null. While a conversion holds an output intent, the CMYK
   * profile if that intent is RGB, and the RGB one otherwise.
   */
  public native String getColorSpaceProfile();
  public native boolean setColorSpaceProfile(String value);

  /**
   * The profile of the output intent's kind while a conversion holds an output intent; null at any other time, also
   * after setOutputIntentProfile and between conversions.
   */
  public native String getOutputIntentProfile();
  public native boolean setOutputIntentProfile(String value);
}
