package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.Set;
import java.util.TreeSet;
import org.junit.jupiter.api.Test;

/**
 * SteadyDetector.Settings against the native settings record, by name: the int[] its values()
 * pass and the constructor reads holds each field in the slot the library's table gives it
 * (nativeSettingNames), so that a field added or moved cannot land in another's slot; and each
 * field of the native result record has a getter of its name.
 */
class SteadySettingsTest {
  static final String[] NAMES = SteadyDetector.nativeSettingNames().split(" ");

  static Field field(String name) throws NoSuchFieldException {
    return SteadyDetector.Settings.class.getField(name);
  }

  /** Every field 0 (false), the one named 1 (true). */
  static SteadyDetector.Settings onlyOne(String name) throws ReflectiveOperationException {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    for (String n : NAMES) {
      Field f = field(n);
      if (f.getType() == boolean.class)
        f.setBoolean(s, n.equals(name));
      else
        f.setInt(s, n.equals(name) ? 1 : 0);
    }
    return s;
  }

  static int valueOf(SteadyDetector.Settings s, String name) throws ReflectiveOperationException {
    Field f = field(name);
    return f.getType() == boolean.class ? (f.getBoolean(s) ? 1 : 0) : f.getInt(s);
  }

  @Test
  void theSettingsFieldsAreTheNativeRecordsByName() {
    Set<String> fields = new TreeSet<>();
    for (Field f : SteadyDetector.Settings.class.getDeclaredFields())
      if (Modifier.isPublic(f.getModifiers()) && !Modifier.isStatic(f.getModifiers()))
        fields.add(f.getName());
    assertEquals(new TreeSet<>(Arrays.asList(NAMES)), fields);
  }

  @Test
  void valuesPutEachFieldInItsNativeSlot() throws ReflectiveOperationException {
    for (int i = 0; i < NAMES.length; i++) {
      int[] expected = new int[NAMES.length];
      expected[i] = 1;
      assertArrayEquals(expected, onlyOne(NAMES[i]).values(), NAMES[i]);
    }
  }

  @Test
  void theShippedSettingsAreReadFromTheirNativeSlots() throws ReflectiveOperationException {
    int[] shipped = SteadyDetector.nativeDefaults();
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    assertEquals(NAMES.length, shipped.length);
    for (int i = 0; i < NAMES.length; i++) assertEquals(shipped[i], valueOf(s, NAMES[i]), NAMES[i]);
  }

  /**
   * Each field of the native result record (SteadyResultQM) has a getter of its name, which
   * throws once the detector is closed.
   */
  @Test
  void eachResultFieldHasAGetterOfItsName() throws ReflectiveOperationException {
    String[] resultFields = {"state", "held", "sent", "changed", "light", "noise", "threshold",
        "skin", "pageDifference", "stillMs", "lastSendMs", "gridWidth", "gridHeight"};
    SteadyDetector d = new SteadyDetector();
    d.close();
    for (String name : resultFields) {
      String capitalised = Character.toUpperCase(name.charAt(0)) + name.substring(1);
      String getter = (name.equals("sent") ? "is" : "get") + capitalised;
      Method m = SteadyDetector.class.getMethod(getter);
      InvocationTargetException e =
          assertThrows(InvocationTargetException.class, () -> m.invoke(d), getter);
      assertEquals(IllegalStateException.class, e.getCause().getClass(), getter);
    }
  }
}
