/*
 * Satisfies the VideoReader interface without decoding anything: both open calls fail with a
 * reason, next() and rewind() answer that nothing is open, and the size and frame counts stay
 * zero.
 */
#include "VideoReader.h"

// The page has no video decoder: nothing opens, and players keep their posters.
namespace brunthe {

// Empty but complete, because unique_ptr needs the full type where the destructor is defined.
struct VideoReader::Impl {};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

bool VideoReader::available() { return false; }

bool VideoReader::openFile(const std::string&, std::string& why, const VideoLimits&) {
    why = "this build plays no video";
    return false;
}

bool VideoReader::openBytes(std::string, std::string& why, const VideoLimits&) {
    why = "this build plays no video";
    return false;
}

VideoReader::Step VideoReader::next(VideoFrame&, std::string& why) {
    why = "no video is open";
    return Step::Failed;
}

bool VideoReader::rewind(std::string& why) {
    why = "no video is open";
    return false;
}

int VideoReader::width() const { return 0; }
int VideoReader::height() const { return 0; }
int VideoReader::framesThisLoop() const { return 0; }

}  // namespace brunthe
