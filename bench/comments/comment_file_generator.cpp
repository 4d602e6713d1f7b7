/*
 * Builds the JSON text by appending to one string, thread by thread and comment by comment, with
 * the varying values drawn from a single seeded generator. The draws share that generator's state,
 * so within one build the same seed and count give the same bytes, and adding or removing a draw
 * changes what follows it.
 */
#include "comment_file_generator.h"

#include <random>
#include <string>

namespace lumaflux::bench {

namespace {

// Pasted into the JSON without escaping, so an entry must not contain a double quote, a backslash
// or a control character.
const char* const kPhrases[] = {
    "きたああああ",
    "888888",
    "草",
    "wwwwww",
    "かわいい",
    "ここすき",
    "神回",
    "うぽつ",
    "わこつ",
    "え？",
    "これは名作",
    "初見です",
    "おつかれさまでした",
    "すごい！",
    "ｗｗｗ",
    "🤣🤣🤣",
    "❤️",
    "👏👏",
    "😭",
    "まってた",
    "ナイス！",
    "声がいい",
    "BGMすき",
    "いいね",
    "ここで笑った",
    "やばい",
    "伏線回収",
    "最高かよ",
    "な ん で や",
    "大草原",
    "今北産業",
    "弾幕職人すごい",
    "tkmr",
    "GJ",
    "それな",
    "うおおおおおおおおお",
    "見てる？",
    "あっ",
};
const char* const kCommands[] = {
    "184", "red", "blue", "green", "yellow", "purple", "ue", "shita", "big", "small", "white"};
const char kIdChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

} // namespace

QByteArray generateCommentFile(int commentCount, unsigned seed)
{
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    std::string out;
    out.reserve(size_t(commentCount) * 260 + 256);
    out += R"({"meta":{"status":200},"data":{"globalComments":[{"count":)" + std::to_string(commentCount)
        + R"(}],"threads":[)";
    const char* const forks[] = {"owner", "main", "easy"};
    const int perThread[] = {commentCount / 20, commentCount * 14 / 20, 0};
    // The last thread takes what the integer divisions leave, so the three add up to the total: 30
    // comments split into 1, 21 and 8.
    int remaining = commentCount - perThread[0] - perThread[1];
    int serial = 0;
    for (int t = 0; t < 3; ++t) {
        const int count = t == 2 ? remaining : perThread[t];
        if (t > 0)
            out += ',';
        out += R"({"id":")" + std::to_string(1000 + t) + R"(","fork":")" + forks[t] + R"(","commentCount":)"
            + std::to_string(count) + R"(,"comments":[)";
        // serial runs on across the threads and keeps the ids distinct, while "no" starts at 1
        // again in each.
        for (int i = 0; i < count; ++i, ++serial) {
            if (i > 0)
                out += ',';
            std::string body;
            const int parts = 1 + pick(3);
            for (int p = 0; p < parts; ++p)
                body += kPhrases[pick(int(std::size(kPhrases)))];
            std::string commands;
            const int commandCount = pick(4);
            for (int c = 0; c < commandCount; ++c) {
                if (c > 0)
                    commands += ',';
                commands += '"';
                commands += kCommands[pick(int(std::size(kCommands)))];
                commands += '"';
            }
            std::string user = "nvc:";
            // 64 is the number of characters in kIdChars without its terminator; std::size would
            // count 65 and could put a zero byte in the id.
            for (int c = 0; c < 23; ++c)
                user += kIdChars[pick(64)];
            // Drawn independently for each comment, so the file is not in time order and the
            // import has sorting to do.
            const int vposMs = pick(24 * 60 * 1000);
            char posted[40];
            // Days stop at 28 so that they exist in every month.
            std::snprintf(posted, sizeof posted, "2024-%02d-%02dT%02d:%02d:%02d+09:00", 1 + pick(12), 1 + pick(28),
                pick(24), pick(60), pick(60));
            out += R"({"id":")" + std::to_string(1000000 + serial) + R"(","no":)" + std::to_string(i + 1)
                + R"(,"vposMs":)" + std::to_string(vposMs) + R"(,"body":")" + body + R"(","commands":[)" + commands
                + R"(],"userId":")" + user + R"(","isPremium":)" + (pick(5) == 0 ? "true" : "false") + R"(,"score":)"
                + std::to_string(-pick(3) * 1000) + R"(,"postedAt":")" + posted + R"(","nicoruCount":)"
                + std::to_string(pick(20)) + R"(,"nicoruId":null,"source":"leaf","isMyPost":false})";
        }
        out += "]}";
    }
    out += "]}}";
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace lumaflux::bench
