// SPDX-License-Identifier: Apache-2.0
package com.norvane.quarnel;

/** Describes a signature for {@link QuarnelAPI#addSignature}: its certificate, what it states and how it looks. */
public class Signature implements AutoCloseable {
  private long _handle;

  public Signature() throws Exception {
    QuarnelAPI.load();
    createObject();
  }

  /** Frees the native object. Afterwards the methods do nothing. */
  @Override
  public void close() {
    destroyObject();
  }

  private native boolean createObject() throws Exception;
  private native void destroyObject();

  /** How to reach the signer. */
  public native String getContactInfo();
  public native void setContactInfo(String value);

  /** The font of Text1: the name of an installed font, or the path of a font file. */
  public native String getFontName1();
  public native void setFontName1(String value);

  /** The font of Text2: the name of an installed font, or the path of a font file. */
  public native String getFontName2();
  public native void setFontName2(String value);

  /** An image that is shown behind the texts. */
  public native String getImageFileName();
  public native void setImageFileName(String value);

  /** The common name of the issuer. */
  public native String getIssuer();
  public native void setIssuer(String value);

  /** Where it is signed. */
  public native String getLocation();
  public native void setLocation(String value);

  /** The name of the signer, which is the common name of the certificate. */
  public native String getName();
  public native void setName(String value);

  /** Where the key is: unset or "System" for the certificate store, else the path of a PKCS#11 module. */
  public native String getProvider();
  public native void setProvider(String value);

  /** Why the document is signed. */
  public native String getReason();
  public native void setReason(String value);

  /** The serial number, in hexadecimal digits. */
  public native String getSerialNumber();
  public native void setSerialNumber(String value);

  /** The same in hexadecimal digits, between which anything may stand. */
  public native String getSignerFingerprintStr();
  public native void setSignerFingerprintStr(String value);

  /** The name of the certificate store; "MY" if unset. */
  public native String getStore();
  public native void setStore(String value);

  /** The format: "adbe.pkcs7.detached" or "ETSI.CAdES.detached". null unsets it. */
  public native String getSubFilter();
  public native void setSubFilter(String value);

  /** The upper text; the name of the signer if unset. */
  public native String getText1();
  public native void setText1(String value);

  /** The lower text; the details of the signature if unset. */
  public native String getText2();
  public native void setText2(String value);

  /** "user:password" for that service. */
  public native String getTimeStampCredentials();
  public native void setTimeStampCredentials(String value);

  /** The RFC 3161 service that adds a time stamp. */
  public native String getTimeStampURL();
  public native void setTimeStampURL(String value);

  /** Whether OCSP responses and revocation lists are embedded, as they are at first. */
  public native boolean getEmbedRevocationInfo();
  public native void setEmbedRevocationInfo(boolean value);

  /** The page of the signature field; -1, as at first, for the last. */
  public native int getPageNo();
  public native void setPageNo(int value);

  /** 0 for the store of the machine; 1, as at first, for that of the user. */
  public native int getStoreLocation();
  public native void setStoreLocation(int value);

  /** The size of Text1; 16 at first. */
  public native float getFontSize1();
  public native void setFontSize1(float value);

  /** The size of Text2; 8 at first. */
  public native float getFontSize2();
  public native void setFontSize2(float value);

  /** The width of the frame; 2 at first. */
  public native float getLineWidth();
  public native void setLineWidth(float value);

  /** The colour of the background; 0xFFC0C0 at first. */
  public native int getFillColor();
  public native void setFillColor(int value);

  /** The colour of the frame; 0x804040 at first. */
  public native int getStrokeColor();
  public native void setStrokeColor(int value);

  /**
   * Left, bottom, right and top on that page, in points. Zeros, as at first, or null make the signature invisible.
   */
  public native float[] getRect();
  public native void setRect(float[] value);

  /** The SHA-1 digest of the certificate: 20 bytes, all zero if unset. Any other size unsets it. */
  public native byte[] getSignerFingerprint();
  public native void setSignerFingerprint(byte[] value);

  /** A font program, in place of the installed font of that name. */
  public native void setFont1Mem(byte[] program);
  public native void setFont2Mem(byte[] program);
}
