// SPDX-License-Identifier: Apache-2.0
import com.norvane.quarnel.Compliance;
import com.norvane.quarnel.QuarnelAPI;

/** java -Djava.library.path=build/lib -cp build/lib/quarnel.jar examples/Convert.java INPUT OUTPUT */
class Convert {
  public static void main(String[] arguments) throws Exception {
    try (QuarnelAPI converter = new QuarnelAPI()) {
      converter.setCompliance(Compliance.ePDFA2b);
      if (!converter.convert(arguments[0], null, arguments[1], null)) throw new Exception(converter.getErrorMessage());
    }
  }
}
