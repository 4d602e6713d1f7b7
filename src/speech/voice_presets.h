#pragma once
// The read-out voices of the voice selector: pitch and rate as multiples of
// the synthesiser's normal voice (1.0 = normal), and how a selector value
// picks one.
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

namespace lumaflux {

struct VoicePreset {
    double pitch = 1;
    double rate = 1;
    const char* label = ""; // as the selector shows it (UTF-8)
};

inline constexpr std::array<VoicePreset, 4> ttsPresets{{
    {1.0, 1.0, "音声1 (標準)"},
    {1.6, 1.2, "音声2 (高音)"},
    {0.5, 0.8, "音声3 (低音)"},
    {1.0, 1.6, "音声4 (高速)"},
}};

// The selector value that stands for a voice drawn at random for each utterance.
inline constexpr int kRandomVoicePreset = 4;

// The selector value read as a whole number: leading spaces, an optional
// sign, then the digits up to the first other character ("2", " 3", "1.5" -> 1).
// Nothing when it does not start with a number.
std::optional<int> presetNumber(QStringView value);

// The voice for one utterance. The random choice draws a row number (0 to 3,
// uniformly) from drawRow; any value without a row, numeric or not, reads
// with the first row.
VoicePreset voiceForPreset(QStringView value, const std::function<int()>& drawRow);

} // namespace lumaflux
