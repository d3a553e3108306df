package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.io.File;
import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The Java lines md-replay prints for a steady sweep's best settings are code an app can paste:
 * each setting's lines, compiled in a class of another package (as an app's own code is) against
 * the real SteadyDetector and run, build the Settings that the setting's md-replay flags give,
 * make a detector of them and feed it a frame through the printed per-frame call.
 *
 * System property: qm.mdReplay, the tool.
 */
class SteadyShipLinesTest {
  static final int W = 160, H = 120;
  // Flags the sweep holds fixed, among them a switch turned on (--ocr: sendWhole) and off.
  static final String[] FIXED = {
      "--cells", "48", "--ocr", "--despeckle", "0", "--hand-share", "20"};

  /** One best setting as printed: the flags that replay it, its Java lines. */
  static final class Printed {
    final List<String> flags = new ArrayList<>();
    final List<String> java = new ArrayList<>();
  }

  static final Pattern SETTING =
      Pattern.compile("  setting \\d+: .* \\(md-replay \\.\\.\\. (.*)\\)");
  static final String JAVA_HEADER = "    in Java (SteadyDetector):";
  static final String JAVA_INDENT = "      ";

  static String run(Path dir, String... args) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>();
    command.add(System.getProperty("qm.mdReplay"));
    command.addAll(Arrays.asList(args));
    Process p =
        new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true).start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, p.waitFor(), String.join(" ", command) + "\n" + output);
    return output;
  }

  /** The best settings of md-replay's output, each with its flags and its Java lines. */
  static List<Printed> bestSettings(String output) {
    List<Printed> best = new ArrayList<>();
    boolean inJava = false;
    for (String line : output.split("\n")) {
      Matcher m = SETTING.matcher(line);
      if (m.matches()) {
        best.add(new Printed());
        best.get(best.size() - 1).flags.addAll(Arrays.asList(m.group(1).split(" ")));
        inJava = false;
      } else if (line.equals(JAVA_HEADER)) {
        inJava = true;
      } else if (inJava && line.startsWith(JAVA_INDENT)) {
        best.get(best.size() - 1).java.add(line.substring(JAVA_INDENT.length()));
      } else {
        inJava = false;
      }
    }
    return best;
  }

  /** "--hand-share": "handShare". */
  static String fieldOf(String flag) {
    if (flag.equals("--ocr"))
      return "sendWhole";
    StringBuilder name = new StringBuilder();
    String[] words = flag.substring(2).split("-");
    name.append(words[0]);
    for (int i = 1; i < words.length; i++)
      name.append(Character.toUpperCase(words[i].charAt(0))).append(words[i].substring(1));
    return name.toString();
  }

  /** The Settings the flags give, each "--name N" (or --ocr) set on the shipped ones. */
  static SteadyDetector.Settings settingsOf(List<String> flags)
      throws ReflectiveOperationException {
    SteadyDetector.Settings s = new SteadyDetector.Settings();
    for (int i = 0; i < flags.size(); i++) {
      Field f = SteadyDetector.Settings.class.getField(fieldOf(flags.get(i)));
      int value = flags.get(i).equals("--ocr") ? 1 : Integer.parseInt(flags.get(++i));
      if (f.getType() == boolean.class)
        f.setBoolean(s, value != 0);
      else
        f.setInt(s, value);
    }
    return s;
  }

  /**
   * A class of the app's own package holding a setting's Java lines: settings() runs the lines
   * up to the detector's and returns the Settings; frame() is the per-frame call, with the
   * arguments named as the line names them.
   */
  static String appSource(String className, List<String> java) {
    StringBuilder body = new StringBuilder();
    String perFrame = null;
    for (String line : java) {
      if (line.startsWith("each frame: "))
        perFrame = line.substring("each frame: ".length());
      else
        body.append("    ").append(line).append('\n');
    }
    assertNotNull(perFrame, "no per-frame call among " + java);
    return "package app;\n"
        + "import com.quarmapi.quarmstory.SteadyDetector;\n"
        + "import java.nio.ByteBuffer;\n"
        + "public final class " + className + " {\n"
        + "  public static SteadyDetector.Settings settings() {\n" + body
        + "    detector.close();\n"
        + "    return settings;\n"
        + "  }\n"
        + "  public static byte[] frame(SteadyDetector detector, ByteBuffer y, int yRowStride,\n"
        + "      ByteBuffer u, ByteBuffer v, int uvRowStride, int uvPixelStride, int width,\n"
        + "      int height, long frameTimeMs) {\n"
        + "    return " + perFrame + ";\n"
        + "  }\n"
        + "}\n";
  }

  static void compile(Path source, Path classes) throws Exception {
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    assertNotNull(javac, "no Java compiler in this VM");
    String bridge =
        new File(SteadyDetector.class.getProtectionDomain().getCodeSource().getLocation().toURI())
            .getPath();
    int status = javac.run(null, null, null, "-Xlint:all", "-Werror", "-classpath", bridge, "-d",
        classes.toString(), source.toString());
    assertEquals(0, status, "the printed lines do not compile:\n" + Files.readString(source));
  }

  @Test
  void theBestSettingsJavaLinesCompileAndBuildTheirSettings(@TempDir Path dir) throws Exception {
    run(dir, "--write-sample", "hard.y4m", "--clip", "hard");
    List<String> args = new ArrayList<>(Arrays.asList("--steady", "--clip", "hard", "--truth",
        "hard.truth", "--sweep", "settle-ms=150:550:200,guard=0:1:1"));
    args.addAll(Arrays.asList(FIXED));
    List<Printed> best = bestSettings(run(dir, args.toArray(new String[0])));
    assertTrue(!best.isEmpty(), "no best settings printed");

    Path sources = Files.createDirectories(dir.resolve("src/app"));
    Path classes = Files.createDirectories(dir.resolve("classes"));
    Planes frame = Frames.planes(
        Frames.picture(106, W, H, false), W, H, new PlaneLayout("device", 32, 32, 2, false, false));
    for (int k = 0; k < best.size(); k++) {
      Printed p = best.get(k);
      String className = "Shipped" + k;
      Path source = sources.resolve(className + ".java");
      Files.writeString(source, appSource(className, p.java));
      compile(source, classes);
      try (URLClassLoader loader = new URLClassLoader(
               new URL[] {classes.toUri().toURL()}, SteadyDetector.class.getClassLoader())) {
        Class<?> app = loader.loadClass("app." + className);
        SteadyDetector.Settings built =
            (SteadyDetector.Settings) app.getMethod("settings").invoke(null);
        List<String> flags = new ArrayList<>(Arrays.asList(FIXED));
        flags.addAll(p.flags);
        assertArrayEquals(settingsOf(flags).values(), built.values(), String.join("\n", p.java));
        Method perFrame = app.getMethod("frame", SteadyDetector.class, ByteBuffer.class, int.class,
            ByteBuffer.class, ByteBuffer.class, int.class, int.class, int.class, int.class,
            long.class);
        try (SteadyDetector detector = new SteadyDetector(built)) {
          for (long t = 0; t < 1000; t += 100)
            perFrame.invoke(null, detector, frame.y, frame.yRowStride, frame.u, frame.v,
                frame.uvRowStride, frame.pixelStride, W, H, t);
          assertTrue(detector.getStillMs() > 0, "the frames reached the detector");
        }
      }
    }
  }
}
