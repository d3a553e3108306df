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
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * FrameRecorder on a disk that fills: a small file system of its own holding both files
 * (tests/bridge/full_disk_test.sh mounts a 3 MiB tmpfs and names it in qm.fullDiskDir), VGA
 * frames recorded until a write fails, then replayed by md-replay (qm.mdReplay). With a path
 * the files are cut back to the whole frames and replay as they are; with two streams the
 * video ends in a partial frame, the timestamps hold its line too, and md-replay replays the
 * whole frames, saying the last is cut; and a timestamps file that fills its disk inside a line
 * replays its whole frames, md-replay saying the last is missing. The timestamps take 19
 * digits.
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

  /** VGA frames recorded until a write fails (it must, well before 100); the times recorded. */
  static List<Long> recordUntilFull(FrameRecorder rec) {
    return recordUntilFull(rec, PLANES, W, H, 100);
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

  /** Frames of any size recorded until a write fails; the times recorded. */
  static List<Long> recordUntilFull(FrameRecorder rec, Planes p, int w, int h, int most) {
    List<Long> times = new ArrayList<>();
    for (int i = 0; i < most; i++) {
      long t = T0 + 33L * i;
      try {
        rec.record(p.y, p.yRowStride, p.u, p.v, p.uvRowStride, p.pixelStride, w, h, t);
      } catch (IOException e) {
        return times;
      }
      times.add(t);
    }
    throw new AssertionError(most + " frames fitted: the disk is not small");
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
  void withStreamsTheWholeFramesReplayAndTheReplaySaysTheLastIsCut()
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
    recorded.add(T0 + 33L * n);  // the line of the frame being written
    assertEquals(lines(recorded), Files.readString(times.toPath()));
    String[] r = replay(video);
    assertEquals("1", r[0], r[1] + r[2]);
    assertTrue(r[1].contains("\n" + n + " frames, "), r[1]);
    assertTrue(r[2].contains(": truncated frame " + n + ": "), r[2]);
    assertEquals(1, r[2].split("\n").length, r[2]);
  }

  /**
   * The disk filled to its last page, which the timestamps file then fills inside a line (a
   * 19-digit line is 20 bytes; a page holds 204 of them and 16 bytes of the next); the video
   * goes elsewhere. The frame whose line was cut is not written, and md-replay replays the
   * whole frames, then says the last is missing.
   */
  @Test
  void withStreamsATimestampLineCutByTheFullDiskIsReported(@TempDir Path elsewhere)
      throws Exception {
    Path filler = dir.resolve("filler");
    try (FileOutputStream f = new FileOutputStream(filler.toFile())) {
      byte[] block = new byte[1 << 16];
      try {
        while (true) f.write(block);
      } catch (IOException full) {
        // the disk is full
      }
    }
    try (FileChannel f = FileChannel.open(filler, StandardOpenOption.WRITE)) {
      f.truncate(f.size() - 4096);  // one page free
    }
    Path video = elsewhere.resolve("small.y4m");
    Path times = dir.resolve("small.times");
    int w = 16, h = 8;
    Planes p = Frames.planes(
        Frames.picture(106, w, h, true), w, h, new PlaneLayout("device", 0, 0, 2, false, false));
    FrameRecorder rec = new FrameRecorder(new FileOutputStream(video.toFile()),
        new FileOutputStream(times.toFile()), w, h, Mode.NV21);
    List<Long> recorded = recordUntilFull(rec, p, w, h, 10_000);
    rec.close();
    int n = recorded.size();
    String text = Files.readString(times);
    assertTrue(text.startsWith(lines(recorded)) && !text.endsWith("\n")
            && text.length() > lines(recorded).length(),
        n + " lines and part of the next: " + text.length() + " bytes");
    Process r = new ProcessBuilder(System.getProperty("qm.mdReplay"), video.toString(),
        "--timestamps", times.toString())
                    .start();
    String out = new String(r.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    String err = new String(r.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(1, r.waitFor(), out + err);
    assertTrue(out.contains("\n" + n + " frames, "), out);
    assertTrue(err.contains(": ends after " + n + " frames, and its timestamps"), err);
    assertTrue(err.contains("its last frame is missing"), err);
  }
}
