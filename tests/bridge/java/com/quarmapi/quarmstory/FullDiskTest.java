package com.quarmapi.quarmstory;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quarmapi.quarmstory.FrameRecorder.Mode;
import com.quarmapi.quarmstory.Frames.PlaneLayout;
import com.quarmapi.quarmstory.Frames.Planes;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * FrameRecorder on a disk that fills: a small file system of its own holding both files
 * (tests/bridge/full_disk_test.sh mounts a 3 MiB tmpfs and names it in qm.fullDiskDir), VGA
 * frames recorded until a write fails, then replayed by md-replay (qm.mdReplay). With a path
 * the files are cut back to the whole frames and replay as they are; with two streams the
 * video ends in a partial frame, the timestamps hold the whole frames' lines, and md-replay
 * replays those, saying the last frame is cut. The timestamps take 19 digits.
 */
class FullDiskTest {
  static final int W = 640, H = 480;
  static final long T0 = 1_000_000_000_000_000_000L;  // 19 digits
  static final Planes PLANES = Frames.planes(
      Frames.picture(106, W, H, true), W, H, new PlaneLayout("device", 0, 0, 2, false, false));
  static final String HEADER = "YUV4MPEG2 W640 H480 Ip A1:1 C420jpeg\n";
  static final long FRAME_RECORD = 6 + W * H * 3 / 2;

  Path dir;

  @BeforeEach
  void emptyTheDisk() throws IOException {
    String property = System.getProperty("qm.fullDiskDir");
    assertNotNull(property, "qm.fullDiskDir: a small file system, as full_disk_test.sh mounts");
    dir = Path.of(property);
    try (var files = Files.list(dir)) {
      for (Path f : (Iterable<Path>) files::iterator) Files.delete(f);
    }
  }

  /** Frames recorded until a write fails (it must, well before 100); the times recorded. */
  static List<Long> recordUntilFull(FrameRecorder rec) {
    List<Long> times = new ArrayList<>();
    for (int i = 0; i < 100; i++) {
      long t = T0 + 33L * i;
      try {
        rec.record(PLANES.y, PLANES.yRowStride, PLANES.u, PLANES.v, PLANES.uvRowStride,
            PLANES.pixelStride, W, H, t);
      } catch (IOException e) {
        return times;
      }
      times.add(t);
    }
    throw new AssertionError("100 frames fitted: the disk is not small");
  }

  static String lines(List<Long> times) {
    StringBuilder s = new StringBuilder();
    for (long t : times) s.append(t).append('\n');
    return s.toString();
  }

  /** md-replay on the recording: its exit status, standard output and standard error. */
  static String[] replay(Path video) throws IOException, InterruptedException {
    Process p = new ProcessBuilder(System.getProperty("qm.mdReplay"), video.toString(),
        "--timestamps", FrameRecorder.timestampsPath(video.toString()))
                    .start();
    String out, err;
    try (InputStream o = p.getInputStream(); InputStream e = p.getErrorStream()) {
      out = new String(o.readAllBytes(), StandardCharsets.UTF_8);
      err = new String(e.readAllBytes(), StandardCharsets.UTF_8);
    }
    return new String[] {"" + p.waitFor(), out, err};
  }

  @Test
  void withAPathBothFilesAreCutBackToTheWholeFrames() throws Exception {
    Path video = dir.resolve("recording.y4m");
    FrameRecorder rec = new FrameRecorder(video.toString(), W, H, Mode.NV21);
    List<Long> times = recordUntilFull(rec);
    rec.close();
    int n = times.size();
    assertTrue(n >= 3, n + " frames fitted");
    assertEquals(n, rec.frames());
    assertEquals(HEADER.length() + n * FRAME_RECORD, Files.size(video), "whole frames only");
    assertEquals(lines(times), Files.readString(dir.resolve("recording.times")));
    String[] r = replay(video);
    assertEquals("0", r[0], r[1] + r[2]);
    assertTrue(r[1].contains("\n" + n + " frames, "), r[1]);
    assertEquals("", r[2]);
  }

  @Test
  void withStreamsTheTimestampsHoldTheWholeFramesAndTheReplaySaysTheLastIsCut()
      throws Exception {
    Path video = dir.resolve("streams.y4m");
    File times = new File(FrameRecorder.timestampsPath(video.toString()));
    FrameRecorder rec = new FrameRecorder(
        new FileOutputStream(video.toFile()), new FileOutputStream(times), W, H, Mode.NV21);
    List<Long> recorded = recordUntilFull(rec);
    rec.close();
    int n = recorded.size();
    long whole = HEADER.length() + n * FRAME_RECORD;
    assertTrue(Files.size(video) > whole && Files.size(video) < whole + FRAME_RECORD,
        "a partial frame after " + n + " whole ones: " + Files.size(video) + " bytes");
    assertEquals(lines(recorded), Files.readString(times.toPath()));
    String[] r = replay(video);
    assertEquals("1", r[0], r[1] + r[2]);
    assertTrue(r[1].contains("\n" + n + " frames, "), r[1]);
    assertTrue(r[2].contains(": truncated frame " + n + ": "), r[2]);
    assertEquals(1, r[2].split("\n").length, r[2]);
  }
}
