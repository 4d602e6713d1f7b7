/*
 * Turns FFmpeg error codes into text and timestamps into seconds.
 */
#include "media/av_util.h"

#include <cmath>

namespace lumaflux::media {

std::string avError(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

double toSeconds(int64_t ts, AVRational tb)
{
    // A zero denominator would make av_q2d divide by zero.
    if (ts == AV_NOPTS_VALUE || tb.den == 0)
        return std::nan("");
    return double(ts) * av_q2d(tb);
}

} // namespace lumaflux::media
