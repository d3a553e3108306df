package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quarmapi.quarmstory.FrameRecorder.Mode;
import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * A recording replays what the phone's detector did: a scene (rest, movement, rest on another
 * page, movement, rest) in a device's planes goes through the bridge's detector and into a
 * FrameRecorder at once, then md-replay replays the recording with its timestamps, and its
 * sends are the bridge's, frame for frame, time for time, byte count for byte count. The
 * exact detector (BookRecognizer) and the steady one (SteadyDetector), from an NV21 recording;
 * the exact detector from a luma-only one too, at the same frames.
 *
 * System properties: qm.mdReplay, the tool; qm.recordingDir, where the recordings are left.
 */
class RecordingReplayTest {
  static final int W = 160, H = 120;
  static final long T0 = 1_700_000_000_000L;
  // The exact detector's configuration, as jniMoveDetectInit and md-replay's flags take it.
  static final int MIN_THR = 40, MAX_THR = 200, MIN_THR_WAIT = 100, DST_HEIGHT = 50, CROP = 33,
                   SEND_WAIT = 1000, TIMER = 100;
  // Rows padded, chroma V one byte before U, every plane ending at its last pixel.
  static final PlaneLayout DEVICE = new PlaneLayout("device", 32, 32, 2, false, false);

  /** The scene, frame i: which page, and whether it is moving. */
  static final int FRAMES = 200;

  static boolean moving(int i) {
    return (i >= 50 && i < 70) || (i >= 120 && i < 140);
  }

  static boolean secondPage(int i) {
    return i >= 70 && i < 120 || (moving(i) && i % 2 == 1);
  }

  /** Irregular intervals of 25 to 45 ms, as a phone's camera delivers them. */
  static long timeAt(int i) {
    long t = T0 + 2 * TIMER;
    for (int k = 0; k < i; k++) t += 25 + (k * 7) % 21;
    return t;
  }

  static final Planes[] PAGES = {
      Frames.planes(Frames.picture(106, W, H, false), W, H, DEVICE),
      Frames.planes(Frames.picture(106, W, H, true), W, H, DEVICE)};

  static Planes planesAt(int i) {
    return PAGES[secondPage(i) ? 1 : 0];
  }

  static File dir() {
    File dir = new File(System.getProperty("qm.recordingDir"));
    assertTrue(dir.isDirectory() || dir.mkdirs(), dir.toString());
    return dir;
  }

  /** One send: "frame N at T ms, B bytes". */
  static String send(long index, long timeMs, long bytes) {
    return "frame " + index + " at " + timeMs + " ms, " + bytes + " bytes";
  }

  static final Pattern SENT = Pattern.compile("sent frame (\\d+) at (-?\\d+) ms: .*, (\\d+) bytes");

  /** md-replay's sends for a recording (its stderr goes to this VM's); fails on a bad exit. */
  static List<String> replay(String path, boolean bytes, String... flags)
      throws IOException, InterruptedException {
    List<String> command = new ArrayList<>(Arrays.asList(System.getProperty("qm.mdReplay"), path,
        "--timestamps", FrameRecorder.timestampsPath(path)));
    command.addAll(Arrays.asList(flags));
    Process p = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
    List<String> sends = new ArrayList<>();
    StringBuilder output = new StringBuilder();
    try (BufferedReader out = new BufferedReader(
             new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
      for (String line; (line = out.readLine()) != null;) {
        output.append(line).append('\n');
        Matcher m = SENT.matcher(line);
        if (m.matches())
          sends.add(bytes
                  ? send(Long.parseLong(m.group(1)), Long.parseLong(m.group(2)),
                      Long.parseLong(m.group(3)))
                  : send(Long.parseLong(m.group(1)), Long.parseLong(m.group(2)), 0));
      }
    }
    assertEquals(0, p.waitFor(), String.join(" ", command) + "\n" + output);
    return sends;
  }

  /** One frame to the detector; the length of what it sends, or -1. */
  interface Detector {
    int detect(Planes p, long timeMs);
  }

  /** The scene through the detector and into recorders of both modes; the detector's sends. */
  static List<String> recordScene(Detector detector, String name, boolean bytes)
      throws IOException {
    File dir = dir();
    List<String> sends = new ArrayList<>();
    try (FrameRecorder nv21 = new FrameRecorder(new File(dir, name + ".y4m").getPath(), W, H,
             Mode.NV21);
         FrameRecorder luma = new FrameRecorder(new File(dir, name + "-luma.y4m").getPath(), W,
             H, Mode.LUMA)) {
      for (int i = 0; i < FRAMES; i++) {
        Planes p = planesAt(i);
        long t = timeAt(i);
        for (FrameRecorder rec : new FrameRecorder[] {nv21, luma})
          rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, W, H, t);
        int sent = detector.detect(p, t);
        if (sent >= 0) sends.add(send(i, t, bytes ? sent : 0));
      }
    }
    return sends;
  }

  @Test
  void theExactDetectorsSendsReplayFromTheRecording() throws Exception {
    BookRecognizer br = new BookRecognizer();
    assertEquals(
        0, br.jniMoveDetectInit(MIN_THR, MAX_THR, MIN_THR_WAIT, DST_HEIGHT, CROP, SEND_WAIT,
               TIMER, T0));
    List<String> phone = recordScene((p, t) -> {
      byte[] out = br.jniMoveDetectPlanes(
          p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, W, H, t, 0, 0);
      return out == null ? -1 : out.length;
    }, "exact", true);
    assertTrue(phone.size() >= 2, "the scene sends both pages: " + phone);
    String[] flags = {"--min-thr", "" + MIN_THR, "--max-thr", "" + MAX_THR, "--min-thr-wait",
        "" + MIN_THR_WAIT, "--dst-height", "" + DST_HEIGHT, "--crop-rate", "" + CROP,
        "--send-wait", "" + SEND_WAIT, "--compare-interval", "" + TIMER, "--start-time", "" + T0};
    String path = new File(dir(), "exact.y4m").getPath();
    assertEquals(phone, replay(path, true, flags));
    // Grey frames of the luma: the same frames sent (smaller, grey).
    List<String> atFrames = new ArrayList<>();
    for (String s : phone) atFrames.add(s.replaceAll(", \\d+ bytes", ", 0 bytes"));
    assertEquals(atFrames, replay(new File(dir(), "exact-luma.y4m").getPath(), false, flags));
  }

  @Test
  void theSteadyDetectorsSendsReplayFromTheRecording() throws Exception {
    List<String> phone;
    try (SteadyDetector detector = new SteadyDetector()) {
      phone = recordScene((p, t) -> {
        byte[] out =
            detector.detectPlanes(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, W,
                H, t);
        return out == null ? -1 : out.length;
      }, "steady", true);
    }
    assertTrue(phone.size() >= 2, "the scene sends both pages: " + phone);
    assertEquals(phone, replay(new File(dir(), "steady.y4m").getPath(), true, "--steady"));
  }
}
