// Recordings through FFmpeg's libavformat and libavcodec, libswscale for the
// pixel formats the detector does not read in place. Built without them
// (QM_HAVE_FFMPEG unset), opening a recording fails with a message that
// says so.
#include "input/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "input/number_text.h"
#include "input/recording_end.h"

#ifdef QM_HAVE_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#endif

namespace qm_tools {

FrameIntervals frame_intervals(const std::vector<int64_t>& times) {
  FrameIntervals f;
  if (times.size() < 2) return f;
  std::vector<int64_t> d;
  for (size_t i = 1; i < times.size(); ++i) d.push_back(time_difference(times[i], times[i - 1]));
  f.count = d.size();
  std::vector<int64_t> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  f.min_ms = sorted.front();
  f.max_ms = sorted.back();
  f.median_ms = sorted[sorted.size() / 2];
  const int64_t slack = f.median_ms / 4;
  for (int64_t v : d) {
    const int64_t off = time_difference(v, f.median_ms);
    f.irregular += v < 1 || off < -slack || off > slack;
  }
  return f;
}

std::string intervals_text(const FrameIntervals& f) {
  if (f.count == 0) return "frame intervals: none (fewer than two frames)";
  return "frame intervals: min " + std::to_string(f.min_ms) + " ms, median " +
         std::to_string(f.median_ms) + " ms, max " + std::to_string(f.max_ms) + " ms, " +
         std::to_string(f.irregular) + " of " + std::to_string(f.count) +
         " irregular (off the median by more than a quarter)";
}

#ifndef QM_HAVE_FFMPEG

bool recording_support() { return false; }

RecordingFrame::RecordingFrame() = default;
RecordingFrame::~RecordingFrame() = default;

struct Recording {
  RecordingInfo info;
};

void RecordingClose::operator()(Recording* r) const { delete r; }

RecordingPtr open_recording(const RecordingOpen&, std::string* error) {
  *error =
      "not a Y4M stream (no YUV4MPEG2 signature), and this build has no FFmpeg support to read "
      "recordings (MP4, MOV, MKV, ...); for raw frames give --format and --size";
  return nullptr;
}

const RecordingInfo& recording_info(const Recording& r) { return r.info; }

ReadStatus read_recording_frame(Recording*, RecordingFrame*, std::string* error) {
  *error = "this build has no FFmpeg support";
  return ReadStatus::kError;
}

#else  // QM_HAVE_FFMPEG

namespace {

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// The recording in memory, read through a custom AVIOContext.
struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

int memory_read(void* opaque, uint8_t* buf, int n) {
  MemoryReader* m = static_cast<MemoryReader*>(opaque);
  const size_t got = std::min(size_t(n), m->size - m->pos);
  if (got == 0) return AVERROR_EOF;
  std::copy(m->data + m->pos, m->data + m->pos + got, buf);
  m->pos += got;
  return int(got);
}

int64_t memory_seek(void* opaque, int64_t offset, int whence) {
  MemoryReader* m = static_cast<MemoryReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return int64_t(m->size);
  int64_t to = offset;
  if (whence == SEEK_CUR) to += int64_t(m->pos);
  if (whence == SEEK_END) to += int64_t(m->size);
  if (to < 0 || to > int64_t(m->size)) return AVERROR(EINVAL);
  m->pos = size_t(to);
  return to;
}

const char* media_type_name(AVMediaType t) {
  const char* name = av_get_media_type_string(t);
  return name ? name : "unknown";
}

// Degrees counter-clockwise that turn the stream upright for display: its
// display matrix's angle, else a "rotate" tag's (which counts clockwise).
void read_rotation(const AVStream* st, RecordingInfo* info) {
  const uint8_t* matrix = nullptr;
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
  const AVPacketSideData* sd = av_packet_side_data_get(
      st->codecpar->coded_side_data, st->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  if (sd && sd->size >= 9 * sizeof(int32_t)) matrix = sd->data;
#else
  size_t size = 0;
  matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (size < 9 * sizeof(int32_t)) matrix = nullptr;
#endif
  if (matrix) {
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isfinite(ccw)) {
      info->has_rotation = true;
      info->rotation = (int(std::lround(ccw)) % 360 + 360) % 360;
      info->rotation_from = "display matrix";
      return;
    }
  }
  const AVDictionaryEntry* tag = av_dict_get(st->metadata, "rotate", nullptr, 0);
  if (tag) {
    char* end = nullptr;
    const long v = std::strtol(tag->value, &end, 10);
    if (end != tag->value && *end == '\0') {
      info->has_rotation = true;
      info->rotation = int(((360 - v % 360) % 360 + 360) % 360);  // the tag turns clockwise
      info->rotation_from = "rotate tag";
    }
  }
}

bool in_place_format(int f) {
  return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_NV12 ||
         f == AV_PIX_FMT_NV21;
}

const char* pixel_format_name(int f) {
  const char* name = av_get_pix_fmt_name(AVPixelFormat(f));
  return name ? name : "unknown";
}

// The bytes from a plane's first sample to its last: rows-1 whole rows and
// the last row's samples.
size_t plane_reach(int line, int rows, int samples, int step) {
  return size_t(line) * size_t(rows - 1) + size_t(samples - 1) * size_t(step) + 1;
}

}  // namespace

struct Recording {
  RecordingInfo info;
  MemoryReader memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* first = nullptr;  // decoded at open, handed out by the first read
  AVRational time_base{1, 1000};
  int64_t max_pixels = 0;
  int64_t first_pts = AV_NOPTS_VALUE;
  int64_t last_ms = 0;
  int64_t frames = 0;  // handed out
  int64_t decoded = 0;
  int64_t left_out = 0;  // packets the edit list marks to decode but not show
  int64_t last_length_ms = 0;
  std::vector<int64_t> times;  // every frame's handed out, for the median interval
  bool draining = false;
  // The first damage FFmpeg reported while reading: by the decoder, it stops
  // the frame at hand; by the demuxer while it read at damage_pos, the first
  // packet from there on (and the end, when none comes after it).
  std::string damage;
  bool damage_now = false;
  int64_t damage_pos = 0;

  ~Recording() {
    av_frame_free(&first);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

void RecordingClose::operator()(Recording* r) const { delete r; }

bool recording_support() { return true; }

RecordingFrame::RecordingFrame() = default;
RecordingFrame::~RecordingFrame() { av_frame_free(&picture); }

namespace {

// The recording whose FFmpeg calls run on this thread, for the log callback.
thread_local Recording* t_reading = nullptr;

// Names the recording being read for the log callback while it lives.
class Reading {
 public:
  explicit Reading(Recording* r) : outer_(t_reading) { t_reading = r; }
  ~Reading() { t_reading = outer_; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

 private:
  Recording* outer_;
};

// FFmpeg tells of damage only in its log: a demuxer that skips bad bytes to
// the next element it can read, a file that ends inside an element, a
// decoder that conceals. Its errors about the recording being read, from
// its demuxer or its video decoder, are kept (the first one); nothing is
// printed.
void keep_damage(void* context, int level, const char* format, va_list args) {
  Recording* r = t_reading;
  if (!r || level > AV_LOG_ERROR || !r->damage.empty() || !context) return;
  const bool decoder = context == r->codec;
  const bool demuxer = r->format && (context == r->format || context == r->format->pb);
  if (!decoder && !demuxer) return;
  char line[512];
  int prefix = 0;
  av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
  std::string text = line;
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(text.find_last_not_of(' ') + 1);
  const AVClass* kind = *static_cast<const AVClass* const*>(context);
  const char* name = kind && kind->item_name ? kind->item_name(context) : "FFmpeg";
  r->damage = std::string("the ") + name + (decoder ? " decoder" : " demuxer") + " reports \"" +
              text + "\"";
  AVIOContext* io = r->format ? r->format->pb : nullptr;
  r->damage_now = decoder || !io;
  r->damage_pos = io ? avio_tell(io) : 0;
}

// Damage reported, as the error that stops the read before frame `at`
// (the decoder's: at it).
int damage_error(const Recording& r, int64_t at, std::string* error) {
  *error = std::string("damage ") + (r.damage_now ? "at" : "before") + " frame " +
           std::to_string(at) + ": " + r.damage;
  return AVERROR_INVALIDDATA;
}

// A decoded picture its decoder marks as damaged (errors concealed).
bool concealed(const AVFrame* p) {
  return p->decode_error_flags != 0 || (p->flags & AV_FRAME_FLAG_CORRUPT);
}

// The next decoded picture of the stream into *out: 1, 0 at its end, or a
// negative FFmpeg code with *error.
int decode_next(Recording* r, AVFrame* out, std::string* error) {
  const Reading reading(r);
  const std::string which = "frame " + std::to_string(r->decoded);
  for (;;) {
    if (r->damage_now) return damage_error(*r, r->decoded, error);
    int rc = avcodec_receive_frame(r->codec, out);
    if (rc == 0 && r->damage_now) return damage_error(*r, r->decoded, error);
    if (rc == 0 && concealed(out)) {
      *error = "damage at " + which + ", whose picture the " + r->info.codec +
               " decoder marks as damaged (errors concealed)";
      return AVERROR_INVALIDDATA;
    }
    if (rc == 0) {
      ++r->decoded;
      return 1;
    }
    if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && r->draining)) return 0;
    if (rc != AVERROR(EAGAIN)) {
      *error = "decoder error at " + which + ": " + av_text(rc);
      return rc;
    }
    rc = av_read_frame(r->format, r->packet);
    if (rc == AVERROR_EOF) {
      rc = avcodec_send_packet(r->codec, nullptr);
      if (rc < 0 && rc != AVERROR_EOF) {
        *error = "decoder error at " + which + ": " + av_text(rc);
        return rc;
      }
      r->draining = true;
      continue;
    }
    if (rc < 0) {
      *error = "cannot read " + which + ": " + av_text(rc);
      return rc;
    }
    if (r->packet->stream_index == r->info.stream) {
      const AVPacket* p = r->packet;
      if (!r->damage.empty() && (p->pos < 0 || p->pos >= r->damage_pos)) {
        av_packet_unref(r->packet);
        return damage_error(*r, r->decoded, error);
      }
      if (p->flags & AV_PKT_FLAG_CORRUPT) {
        av_packet_unref(r->packet);
        *error = "damage at " + which + ": the " + r->info.container +
                 " demuxer marks its packet as corrupt";
        return AVERROR_INVALIDDATA;
      }
      r->left_out += (p->flags & AV_PKT_FLAG_DISCARD) != 0;
      rc = avcodec_send_packet(r->codec, r->packet);
      av_packet_unref(r->packet);
      if (rc < 0 && rc != AVERROR(EAGAIN)) {
        *error = "decoder error at " + which + ": " + av_text(rc);
        return rc;
      }
    } else {
      av_packet_unref(r->packet);
    }
  }
}

// The picture in *frame for the detector: in place for the 4:2:0 8-bit
// formats, else converted to NV21 (grey at odd sizes, where the entry point
// takes 4:2:0 no longer).
bool describe_frame(Recording* r, RecordingFrame* frame, std::string* error) {
  const AVFrame* p = frame->picture;
  const int w = p->width, h = p->height;
  CameraFrameQM& c = frame->camera;
  c = CameraFrameQM{};
  c.width = w;
  c.height = h;
  const bool odd = (w % 2) || (h % 2);
  if (in_place_format(p->format) && p->linesize[0] > 0 && p->linesize[1] > 0 &&
      (p->format == AV_PIX_FMT_NV12 || p->format == AV_PIX_FMT_NV21 || p->linesize[2] > 0)) {
    c.planes[0] = {p->data[0], plane_reach(p->linesize[0], h, w, 1), p->linesize[0], 1};
    if (odd) {
      c.format = QM_CV_GRAY2GRAY;  // the luma plane, which is all the detector reads
      return true;
    }
    c.format = QM_FRAME_YUV_420_888;
    const int cw = w / 2, ch = h / 2;
    if (p->format == AV_PIX_FMT_NV12 || p->format == AV_PIX_FMT_NV21) {
      const uint8_t* vu = p->data[1];
      const uint8_t* u = p->format == AV_PIX_FMT_NV12 ? vu : vu + 1;
      const uint8_t* v = p->format == AV_PIX_FMT_NV12 ? vu + 1 : vu;
      const size_t reach = plane_reach(p->linesize[1], ch, cw, 2);
      c.planes[1] = {u, reach, p->linesize[1], 2};
      c.planes[2] = {v, reach, p->linesize[1], 2};
    } else {
      c.planes[1] = {p->data[1], plane_reach(p->linesize[1], ch, cw, 1), p->linesize[1], 1};
      c.planes[2] = {p->data[2], plane_reach(p->linesize[2], ch, cw, 1), p->linesize[2], 1};
    }
    return true;
  }
  const AVPixelFormat to = odd ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_NV21;
  r->sws = sws_getCachedContext(r->sws, w, h, AVPixelFormat(p->format), w, h, to,
                                SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                nullptr);
  if (!r->sws) {
    *error = std::string("cannot convert ") + pixel_format_name(p->format) + " at frame " +
             std::to_string(r->frames);
    return false;
  }
  // The luma as stored: a YUV picture keeps its range (and so its Y values);
  // RGB becomes full-range YUV, as a phone's camera delivers it.
  int* inv = nullptr;
  int* table = nullptr;
  int src_range = 0, dst_range = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(r->sws, &inv, &src_range, &table, &dst_range, &brightness, &contrast,
                               &saturation) >= 0) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(p->format));
    const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
    if (!rgb) src_range = p->color_range == AVCOL_RANGE_JPEG || src_range;
    sws_setColorspaceDetails(r->sws, inv, src_range, table, rgb ? 1 : src_range, brightness,
                             contrast, saturation);
  }
  const size_t luma = size_t(w) * size_t(h);
  frame->converted.resize(odd ? luma : size_t(frame_bytes(PixelFormat::kNv21, w, h)));
  uint8_t* dst[4] = {frame->converted.data(), odd ? nullptr : frame->converted.data() + luma,
                     nullptr, nullptr};
  const int lines[4] = {w, odd ? 0 : w, 0, 0};
  sws_scale(r->sws, p->data, p->linesize, 0, h, dst, lines);
  c.format = odd ? QM_CV_GRAY2GRAY : 106;  // NV21
  c.planes[0] = {frame->converted.data(), frame->converted.size(), w, 1};
  return true;
}

// The video stream's own duration in ms, 0 when the container does not
// say: the stream's, else its DURATION tag (Matroska's muxers write one a
// track), else the file's when the stream is its only one (another track,
// audio, may run longer).
int64_t stream_duration_ms(const AVFormatContext* f, const AVStream* st) {
  if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
    return av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
  const AVDictionaryEntry* tag = av_dict_get(st->metadata, "DURATION", nullptr, 0);
  unsigned h = 0, m = 0;
  double sec = 0;
  if (tag && std::sscanf(tag->value, "%u:%u:%lf", &h, &m, &sec) == 3 && sec >= 0 && sec < 60 &&
      m < 60 && h < 100000)
    return int64_t(h) * 3600000 + int64_t(m) * 60000 + int64_t(std::llround(sec * 1000));
  if (f->nb_streams == 1 && f->duration > 0 && f->duration != AV_NOPTS_VALUE)
    return av_rescale(f->duration, 1000, AV_TIME_BASE);
  return 0;
}

bool open_stream(Recording* r, int wanted, std::string* error) {
  AVFormatContext* f = r->format;
  int index = wanted;
  if (wanted >= 0) {
    if (wanted >= int(f->nb_streams)) {
      *error = "no stream " + std::to_string(wanted) + " (the recording has " +
               std::to_string(f->nb_streams) + ")";
      return false;
    }
    const AVMediaType t = f->streams[wanted]->codecpar->codec_type;
    if (t != AVMEDIA_TYPE_VIDEO) {
      *error = "stream " + std::to_string(wanted) + " is " + media_type_name(t) + ", not video";
      return false;
    }
  } else {
    index = -1;
    std::string kinds;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
      const AVStream* st = f->streams[i];
      if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
          !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        index = int(i);
        break;
      }
      kinds += (kinds.empty() ? "" : ", ") + std::string(media_type_name(st->codecpar->codec_type));
    }
    if (index < 0) {
      *error = "no video stream (" + std::to_string(f->nb_streams) +
               (f->nb_streams == 1 ? " stream" : " streams") + (kinds.empty() ? "" : ": " + kinds) +
               ")";
      return false;
    }
  }
  const AVStream* st = f->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  if (!decoder) {
    *error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id) +
             " in this FFmpeg (stream " + std::to_string(index) + ")";
    return false;
  }
  r->codec = avcodec_alloc_context3(decoder);
  if (!r->codec) return *error = "out of memory", false;
  int rc = avcodec_parameters_to_context(r->codec, st->codecpar);
  if (rc >= 0) {
    r->codec->max_pixels = r->max_pixels;
    r->codec->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK;
    r->codec->pkt_timebase = st->time_base;
    rc = avcodec_open2(r->codec, decoder, nullptr);
  }
  if (rc < 0) {
    *error = std::string("cannot open the ") + decoder->name + " decoder: " + av_text(rc);
    return false;
  }
  RecordingInfo& info = r->info;
  info.stream = index;
  info.codec = decoder->name;
  info.container = f->iformat->name;
  r->time_base = st->time_base;
  if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
    info.nominal = {st->avg_frame_rate.num, st->avg_frame_rate.den};
  info.announced = std::max<int64_t>(0, st->nb_frames);
  info.announced_ms = stream_duration_ms(f, st);
  read_rotation(st, &info);
  return true;
}

// A recording that stops short of what its container announces was cut
// off or lost frames (recording_end.h): false with *error then, and when
// FFmpeg reported damage past the last packet (a file that ends inside an
// element).
bool check_complete(const Recording& r, std::string* error) {
  const RecordingInfo& i = r.info;
  StreamEnd end;
  end.announced = i.announced;
  end.announced_ms = i.announced_ms;
  end.decoded = r.decoded;
  end.left_out = r.left_out;
  end.start_ms = r.first_pts == AV_NOPTS_VALUE
                     ? 0
                     : av_rescale_q(r.first_pts, r.time_base, AVRational{1, 1000});
  end.last_ms = r.last_ms;
  end.last_length_ms = r.last_length_ms;
  end.frame_ms = r.times.size() >= 2 ? frame_intervals(r.times).median_ms
                 : i.nominal.num > 0 ? frame_time_ms(i.nominal, 1)
                                     : 0;
  const std::string lacks = stream_shortfall(end);
  if (lacks.empty() && r.damage.empty()) return true;
  *error = "truncated after frame " + std::to_string(r.frames - 1) + ": " + lacks;
  if (!r.damage.empty()) *error += lacks.empty() ? r.damage : " (" + r.damage + ")";
  return false;
}

// The picture's own length in ms as its container gives it, 0 if it does not.
int64_t frame_length_ms(const Recording& r, const AVFrame* p) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
  const int64_t length = p->duration;
#else
  const int64_t length = p->pkt_duration;
#endif
  return length > 0 ? av_rescale_q(length, r.time_base, AVRational{1, 1000}) : 0;
}

// The picture's time in ms from the first frame's; false for a frame with
// no time after the first (then the nominal rate goes on from the last).
bool frame_time_of(Recording* r, const AVFrame* p, int64_t* ms, std::string* error) {
  const int64_t pts =
      p->best_effort_timestamp != AV_NOPTS_VALUE ? p->best_effort_timestamp : p->pts;
  if (pts == AV_NOPTS_VALUE) {
    if (r->frames == 0) return *ms = 0, true;
    if (r->info.nominal.num <= 0) {
      *error = "frame " + std::to_string(r->frames) +
               " has no presentation time; give --fps or --timestamps";
      return false;
    }
    *ms = r->last_ms + frame_time_ms(r->info.nominal, 1);
    return true;
  }
  if (r->first_pts == AV_NOPTS_VALUE) r->first_pts = pts;
  *ms = av_rescale_q(pts - r->first_pts, r->time_base, AVRational{1, 1000});
  return true;
}

}  // namespace

RecordingPtr open_recording(const RecordingOpen& how, std::string* error) {
  static std::once_flag log_set;
  std::call_once(log_set, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(keep_damage);
  });
  RecordingPtr r(new Recording);
  const Reading reading(r.get());
  r->max_pixels = how.max_pixels > 0 ? how.max_pixels : kMaxFrameBytes;
  r->format = avformat_alloc_context();
  r->packet = av_packet_alloc();
  r->first = av_frame_alloc();
  if (!r->format || !r->packet || !r->first) return *error = "out of memory", nullptr;
  if (how.data) {
    constexpr int kBuffer = 1 << 14;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    r->memory = {how.data, how.size, 0};
    r->io = buffer ? avio_alloc_context(buffer, kBuffer, 0, &r->memory, memory_read, nullptr,
                                        memory_seek)
                   : nullptr;
    if (!r->io) {
      av_free(buffer);
      return *error = "out of memory", nullptr;
    }
    r->format->pb = r->io;
  }
  const AVInputFormat* forced = how.format ? av_find_input_format(how.format) : nullptr;
  AVFormatContext* f = r->format;
  int rc = avformat_open_input(&f, how.data ? nullptr : how.path.c_str(), forced, nullptr);
  r->format = f;  // null after a failure, which frees it
  if (rc < 0) {
    *error = "not a Y4M stream (no YUV4MPEG2 signature) nor a recording FFmpeg reads (" +
             av_text(rc) + "); for raw frames give --format and --size";
    return nullptr;
  }
  rc = avformat_find_stream_info(r->format, nullptr);
  if (rc < 0) {
    *error = "cannot read the recording's streams: " + av_text(rc);
    return nullptr;
  }
  if (!open_stream(r.get(), how.stream, error)) return nullptr;
  // The first frame now, so that the size and pixel format are those decoded.
  rc = decode_next(r.get(), r->first, error);
  if (rc < 0) return nullptr;
  RecordingInfo& info = r->info;
  if (rc == 0) {
    *error =
        "no frames: the video stream (" + std::to_string(info.stream) + ") decodes to no picture";
    return nullptr;
  }
  info.width = r->first->width;
  info.height = r->first->height;
  info.pixel_format = pixel_format_name(r->first->format);
  info.in_place = in_place_format(r->first->format);
  if (info.width < 1 || info.height < 1 ||
      frame_bytes(PixelFormat::kNv21, info.width, info.height) < 0 ||
      int64_t(info.width) * info.height > r->max_pixels) {
    *error = "frame 0 of " + std::to_string(info.width) + "x" + std::to_string(info.height) +
             " is empty or larger than this tool takes";
    return nullptr;
  }
  return r;
}

const RecordingInfo& recording_info(const Recording& r) { return r.info; }

ReadStatus read_recording_frame(Recording* r, RecordingFrame* frame, std::string* error) {
  if (!frame->picture) frame->picture = av_frame_alloc();
  if (!frame->picture) return *error = "out of memory", ReadStatus::kError;
  if (r->first) {
    av_frame_unref(frame->picture);
    av_frame_move_ref(frame->picture, r->first);
    av_frame_free(&r->first);
  } else {
    const int rc = decode_next(r, frame->picture, error);
    if (rc < 0) return ReadStatus::kError;
    if (rc == 0) return check_complete(*r, error) ? ReadStatus::kEnd : ReadStatus::kError;
  }
  const AVFrame* p = frame->picture;
  if (p->width != r->info.width || p->height != r->info.height) {
    *error = "frame " + std::to_string(r->frames) + " changes size from " +
             std::to_string(r->info.width) + "x" + std::to_string(r->info.height) + " to " +
             std::to_string(p->width) + "x" + std::to_string(p->height);
    return ReadStatus::kError;
  }
  int64_t ms = 0;
  if (!frame_time_of(r, p, &ms, error)) return ReadStatus::kError;
  // A stream's presentation times rise frame by frame; one that does not
  // has broken timing, and its frames cannot be replayed as they were shown.
  if (r->frames > 0 && ms <= r->last_ms) {
    *error = "frame " + std::to_string(r->frames) + " is stamped " + std::to_string(ms) +
             " ms, not after frame " + std::to_string(r->frames - 1) + " at " +
             std::to_string(r->last_ms) + " ms: the recording's timing is damaged";
    return ReadStatus::kError;
  }
  if (!describe_frame(r, frame, error)) return ReadStatus::kError;
  frame->time_ms = ms;
  r->last_ms = ms;
  r->last_length_ms = frame_length_ms(*r, p);
  r->times.push_back(ms);
  ++r->frames;
  return ReadStatus::kFrame;
}

#endif  // QM_HAVE_FFMPEG

}  // namespace qm_tools
