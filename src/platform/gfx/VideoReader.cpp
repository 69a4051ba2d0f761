/*
 * Decodes the video stream of an MP4, from a file or from memory, into scaled 32-bit pictures with
 * the FFmpeg libraries. Opening builds an Impl that feeds the container reader through Source's
 * callbacks, and the reader keeps it only if every step succeeds. After that next() hands out one
 * frame at a time until it reports End, and rewind() starts another round. Frame times keep
 * growing across rounds, so a caller can compare them with one clock that never goes back.
 * Failures come back as a reason in `why`.
 */
#include "VideoReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace brunthe {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Seconds between two frames, whatever their stamps say: a player never owes
// more than a few frames a game frame, nor waits long for the next.
constexpr double kMinFrameGap = 1.0 / 240;
constexpr double kMaxFrameGap = 1.0;
// Used for streams that state no usable frame rate.
constexpr double kDefaultFrameSeconds = 1.0 / 25;

// The sender's pixels as Sprites keep them: 0xRRGGBBAA in a native word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr AVPixelFormat kOutFormat = AV_PIX_FMT_ABGR;
#else
// A big-endian word has its red byte first in memory. A little-endian one has alpha first, which
// is why the branch above asks for ABGR.
constexpr AVPixelFormat kOutFormat = AV_PIX_FMT_RGBA;
#endif

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// The library's own messages would go to stderr; the reasons we give are ours.
void quietLibrary() {
    // The log level belongs to the whole process, and readers may be opened on several threads, so
    // it is set just once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Only these codecs are accepted, even if the linked library could decode others.
bool codecTaken(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_H264:
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_MPEG4:
        case AV_CODEC_ID_VP9:
            return true;
        default:
            return false;
    }
}

// Where the container's bytes come from: a file or a copy in memory.
struct Source {
    // When this is null the data is in `bytes`. The file is owned and closed with the Source.
    std::FILE* file = nullptr;
    std::string bytes;
    // The size is fixed at opening and `at` stays within 0 and size, so a file that grows later is
    // not read beyond it.
    std::int64_t size = 0, at = 0;

    ~Source() {
        if (file) std::fclose(file);
    }
    int read(std::uint8_t* buf, int n) {
        if (n <= 0) return 0;
        std::int64_t left = size - at;
        // The end must be reported as AVERROR_EOF; the library does not take 0 bytes as the end.
        if (left <= 0) return AVERROR_EOF;
        // A request near the end is cut short: with size 100 and at 90, asking for 32 gives 10,
        // and the next call reports the end.
        int take = static_cast<int>(std::min<std::int64_t>(n, left));
        if (file) {
            take = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(take), file));
            if (take <= 0) return AVERROR_EOF;
        } else {
            std::copy_n(bytes.data() + at, take, buf);
        }
        at += take;
        return take;
    }
    std::int64_t seek(std::int64_t offset, int whence) {
        // With this flag the library only asks for the size, and the position must not move.
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to;
        // AVSEEK_FORCE may be combined with the origin, so it is masked out before the comparison.
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: to = offset; break;
            case SEEK_CUR: to = at + offset; break;
            case SEEK_END: to = size + offset; break;
            default: return AVERROR(EINVAL);
        }
        // Seeking exactly to the end is allowed; the next read then reports the end of the file.
        if (to < 0 || to > size) return AVERROR(EINVAL);
        if (file && std::fseek(file, static_cast<long>(to), SEEK_SET) != 0) return AVERROR(EIO);
        // Set only after fseek succeeded, so a failed seek leaves the position as it was.
        at = to;
        return to;
    }
    // The opaque pointer is the address of Impl's source, given to avio_alloc_context. An Impl
    // must therefore stay where it was made once open() has run.
    static int readCb(void* opaque, std::uint8_t* buf, int n) { return static_cast<Source*>(opaque)->read(buf, n); }
    static std::int64_t seekCb(void* opaque, std::int64_t offset, int whence) {
        return static_cast<Source*>(opaque)->seek(offset, whence);
    }
};

}  // namespace

struct VideoReader::Impl {
    VideoLimits limits;
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int width = 0, height = 0;
    AVRational timeBase{1, 25};
    double frameSeconds = kDefaultFrameSeconds;
    bool draining = false;
    // Times: the first frame's stamp, the last frame handed out, the loop's start.
    std::int64_t firstStamp = AV_NOPTS_VALUE;
    double lastTime = -1, lastStep = kDefaultFrameSeconds, loopStart = 0;
    bool anyThisLoop = false;
    int framesThisLoop = 0;

    // The order matters: the format context still refers to io, so it is closed first, and with
    // the custom I/O flag it leaves io to us. The buffer is freed through io because the library
    // may have replaced the one it was given. Each call accepts null, so this also cleans up after
    // an open() that stopped halfway. The source is a member and outlives this body, so the
    // callbacks stay valid throughout.
    ~Impl() {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    bool open(std::string& why) {
        quietLibrary();
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &source, &Source::readCb, nullptr, &Source::seekCb)
                    : nullptr;
        if (!io) {
            // Without an io nothing owns the buffer yet, so it is freed here; av_free accepts
            // null.
            av_free(buffer);
            why = "out of memory";
            return false;
        }
        format = avformat_alloc_context();
        if (!format) {
            why = "out of memory";
            return false;
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The MP4/QuickTime reader only: the name ends in .mp4, and no other reader guesses at the bytes.
        const AVInputFormat* mp4 = av_find_input_format("mp4");
        int r = avformat_open_input(&format, nullptr, mp4, nullptr);  // frees the context on failure
        if (r < 0) {
            why = "not an MP4 video (" + avError(r) + ")";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0) {
            why = "the file holds no video stream";
            return false;
        }
        AVStream* st = format->streams[stream];
        const AVCodecParameters* par = st->codecpar;
        if (!codecTaken(par->codec_id)) {
            why = std::string("the video's codec ") + avcodec_get_name(par->codec_id) + " is not one we play";
            return false;
        }
        // The stated size is checked before a decoder is set up for it. Negative values become 0
        // first, as the cast would turn them into huge numbers.
        if (!checkPictureSize(static_cast<std::uint64_t>(std::max(0, par->width)),
                              static_cast<std::uint64_t>(std::max(0, par->height)), why, limits.picture, "the video"))
            return false;
        width = par->width;
        height = par->height;
        decoder = avcodec_find_decoder(par->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!codec || avcodec_parameters_to_context(codec, par) < 0) {
            why = "no decoder for the video's codec";
            return false;
        }
        codec->thread_count = 1;  // one tile, one thread: the game keeps the others
        // Frames may differ from the size the container states, so the decoder gets a limit of its
        // own: a maxSide of 1000 allows 1000000 pixels. convert() checks the sides of each frame
        // again.
        codec->max_pixels = static_cast<std::int64_t>(limits.picture.maxSide) * limits.picture.maxSide;
        if ((r = avcodec_open2(codec, decoder, nullptr)) < 0) {
            why = "the decoder does not start (" + avError(r) + ")";
            return false;
        }
        timeBase = st->time_base.num > 0 && st->time_base.den > 0 ? st->time_base : AVRational{1, 25};
        AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // The rate is inverted into seconds: 30000/1001 frames a second become about 0.0334. The
        // limits keep an absurd rate from giving a step near zero or one that lasts minutes.
        if (rate.num > 0 && rate.den > 0) frameSeconds = std::clamp(av_q2d(av_inv_q(rate)), 1.0 / 120, kMaxFrameGap);
        lastStep = frameSeconds;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) {
            why = "out of memory";
            return false;
        }
        return true;
    }

    // This frame's time on the run's clock: from its stamp when it has one,
    // never before the last frame nor more than kMaxFrameGap after it.
    double timeOf(const AVFrame* f) {
        std::int64_t stamp = f->best_effort_timestamp;
        double t;
        // A frame without a stamp follows the last one by the nominal step, or opens the round at
        // its start.
        if (stamp == AV_NOPTS_VALUE) {
            t = anyThisLoop ? lastTime + frameSeconds : loopStart;
        } else {
            // Kept for later rounds too, so each of them subtracts the same origin.
            if (firstStamp == AV_NOPTS_VALUE) firstStamp = stamp;
            // With a time base of 1/12800, a stamp 512 after the first is 0.04 s. The subtraction
            // is done in double, so extreme stamps cannot overflow the integer.
            double s = (static_cast<double>(stamp) - static_cast<double>(firstStamp)) * av_q2d(timeBase);
            t = loopStart + (std::isfinite(s) ? s : 0);
        }
        if (anyThisLoop) {
            // After a frame at 2.0, a computed time of 5.0 becomes 3.0, and one of 1.9 becomes 2.0
            // plus the smallest gap.
            t = std::clamp(t, lastTime + kMinFrameGap, lastTime + kMaxFrameGap);
            lastStep = t - lastTime;
        } else {
            // Seeking back can land before the first stamp, which would put the frame ahead of the
            // round's start.
            t = std::max(t, loopStart);
        }
        return t;
    }

    bool convert(VideoFrame& out, std::string& why) {
        if (!checkPictureSize(static_cast<std::uint64_t>(std::max(0, frame->width)),
                              static_cast<std::uint64_t>(std::max(0, frame->height)), why, limits.picture, "a frame"))
            return false;
        const int side = std::max(1, limits.outMaxSide);
        // The longer side is brought down to the limit and the shape kept: 1920 x 1080 with a
        // limit of 960 gives 960 x 540. Smaller frames are not enlarged.
        double k = std::min(1.0, static_cast<double>(side) / std::max(frame->width, frame->height));
        // A very thin picture could round to 0, so each side keeps at least one pixel.
        int w = std::max(1, static_cast<int>(std::lround(frame->width * k)));
        int h = std::max(1, static_cast<int>(std::lround(frame->height * k)));
        // The context is reused while sizes and format stay the same. Otherwise the library frees
        // the old one and returns another, so the result must replace `scale`.
        scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                                     kOutFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            why = "a frame's pixel format cannot be converted";
            return false;
        }
        out.pixels.assign(static_cast<size_t>(w) * h, 0);
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        if (sws_scale(scale, frame->data, frame->linesize, 0, frame->height, dst, dstStride) != h) {
            why = "a frame does not convert";
            return false;
        }
        out.width = w;
        out.height = h;
        // The clock moves only once the picture is converted, so a frame that fails leaves the
        // times untouched. timeOf() needs the previous lastTime and anyThisLoop, so it runs before
        // they are updated.
        out.time = timeOf(frame);
        lastTime = out.time;
        anyThisLoop = true;
        ++framesThisLoop;
        return true;
    }

    // Asks the decoder for a frame first and reads another packet only when it wants more input,
    // since one packet may yield no frame or several.
    Step next(VideoFrame& out, std::string& why) {
        for (;;) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                bool ok = convert(out, why);
                // The pixels are already copied into `out`, so the decoder's buffers can be given
                // back, whether or not the conversion worked.
                av_frame_unref(frame);
                return ok ? Step::Frame : Step::Failed;
            }
            if (r == AVERROR_EOF) {
                // Reporting End here would let a caller that rewinds at each End go round forever
                // without a picture.
                if (framesThisLoop == 0) {
                    why = "no frame of the video decodes";
                    return Step::Failed;
                }
                return Step::End;
            }
            if (r != AVERROR(EAGAIN)) {
                why = "a frame does not decode (" + avError(r) + ")";
                return Step::Failed;
            }
            if (draining) {  // the decoder wants input it will not get
                why = "the decoder stalled at the end of the file";
                return Step::Failed;
            }
            r = av_read_frame(format, packet);
            if (r == AVERROR_EOF) {
                draining = true;
                // A null packet tells the decoder that no more input follows, so it hands out the
                // frames it still holds back before it reports the end.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (r < 0) {
                why = "the file is cut short or damaged (" + avError(r) + ")";
                return Step::Failed;
            }
            // Sound and other streams in the container are passed over.
            if (packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            r = avcodec_send_packet(codec, packet);
            // The decoder keeps its own reference to what it needs, so ours is dropped on success
            // and failure alike.
            av_packet_unref(packet);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                why = "the video's data does not decode (" + avError(r) + ")";
                return Step::Failed;
            }
        }
    }

    bool rewind(std::string& why) {
        // The backward flag picks a key frame at or before the first stamp, where decoding can
        // start.
        int r = av_seek_frame(format, stream, firstStamp == AV_NOPTS_VALUE ? 0 : firstStamp, AVSEEK_FLAG_BACKWARD);
        if (r < 0) {
            why = "the video does not go back to its start (" + avError(r) + ")";
            return false;
        }
        // A drained decoder keeps reporting the end until it is flushed.
        avcodec_flush_buffers(codec);
        draining = false;
        // The new round starts one step after the last frame: with a last time of 4.96 and a step
        // of 0.04 it begins at 5.0. firstStamp is left as it is.
        loopStart = lastTime + std::clamp(lastStep, kMinFrameGap, kMaxFrameGap);
        anyThisLoop = false;
        framesThisLoop = 0;
        return true;
    }
};

// Both are defined here because Impl has to be complete where impl_ is destroyed.
VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

bool VideoReader::available() { return true; }

// Any video open before is closed first, even if the new one then fails. impl_ is set only after a
// full success, so a failed reader acts as one with nothing open.
bool VideoReader::openFile(const std::string& path, std::string& why, const VideoLimits& limits) {
    impl_.reset();
    std::error_code ec;
    // The error_code form reports a missing file as a reason and does not throw.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "the file cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > limits.maxFileBytes) {
        why = "the file is " + std::to_string(size) + " bytes, beyond " + std::to_string(limits.maxFileBytes);
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->source.file = std::fopen(path.c_str(), "rb");
    if (!impl->source.file) {
        why = "the file cannot be opened";
        return false;
    }
    impl->source.size = static_cast<std::int64_t>(size);
    if (!impl->open(why)) return false;
    impl_ = std::move(impl);
    return true;
}

bool VideoReader::openBytes(std::string bytes, std::string& why, const VideoLimits& limits) {
    impl_.reset();
    if (bytes.size() > limits.maxFileBytes) {
        why = "the file is " + std::to_string(bytes.size()) + " bytes, beyond " + std::to_string(limits.maxFileBytes);
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->source.bytes = std::move(bytes);
    // Taken from the moved string, since the parameter no longer holds the data.
    impl->source.size = static_cast<std::int64_t>(impl->source.bytes.size());
    if (!impl->open(why)) return false;
    impl_ = std::move(impl);
    return true;
}

VideoReader::Step VideoReader::next(VideoFrame& out, std::string& why) {
    if (!impl_) {
        why = "no video is open";
        return Step::Failed;
    }
    return impl_->next(out, why);
}

bool VideoReader::rewind(std::string& why) {
    if (!impl_) {
        why = "no video is open";
        return false;
    }
    return impl_->rewind(why);
}

// The size the container states, not that of the pictures handed out, which may be scaled down; 0
// with nothing open.
int VideoReader::width() const { return impl_ ? impl_->width : 0; }
int VideoReader::height() const { return impl_ ? impl_->height : 0; }
int VideoReader::framesThisLoop() const { return impl_ ? impl_->framesThisLoop : 0; }

}  // namespace brunthe
