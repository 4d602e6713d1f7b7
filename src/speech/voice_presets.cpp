/*
 * Reads the selector's text as a number and turns it into a row of ttsPresets, falling back to the
 * first row so that a voice is always returned.
 */
#include "speech/voice_presets.h"

#include <limits>

namespace lumaflux {

std::optional<int> presetNumber(QStringView value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    qint64 number = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        // Past the int range it has no row anyway: stop growing.
        if (number <= std::numeric_limits<int>::max())
            number = number * 10 + (value[i].unicode() - u'0');
    }
    if (i == firstDigit)
        return std::nullopt;
    // Capped before the sign is applied: -99999999999 becomes -2147483647, which still fits an
    // int.
    if (number > std::numeric_limits<int>::max())
        number = std::numeric_limits<int>::max();
    return int(negative ? -number : number);
}

VoicePreset voiceForPreset(QStringView value, const std::function<int()>& drawRow)
{
    int row = presetNumber(value).value_or(0);
    // A drawn row passes the range check below as well, so a draw of 7 reads with row 0.
    if (row == kRandomVoicePreset)
        row = drawRow ? drawRow() : 0;
    if (row < 0 || row >= int(ttsPresets.size()))
        row = 0;
    return ttsPresets[size_t(row)];
}

} // namespace lumaflux
