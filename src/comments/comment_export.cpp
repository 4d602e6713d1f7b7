/*
 * Turns comment records into the JSON and CSV export texts. Each writer appends to one byte
 * buffer, and after every record flushIfFull hands that buffer to the sink once it has grown to a
 * chunk's size; a last call passes on the rest. The first refusal by the sink ends the export with
 * false, and what the sink has received by then is only the beginning of a file. The whole-array
 * functions run the same writers with a sink that gathers the pieces.
 */
#include "comments/comment_export.h"

#include "comments/comment_rules.h"
#include "comments/json_number.h"
#include "comments/json_writer.h"
#include "comments/text_codec.h"

namespace lumaflux {

// A carried value goes out as the kind it holds: the number 5 is written as a number and the text
// "5" as a text, so two such ids stay different in the file.
static void writeCarried(JsonWriter& writer, const CommentValue& value)
{
    switch (value.kind()) {
    case CommentValue::Kind::Null: writer.null(); break;
    case CommentValue::Kind::Bool: writer.boolean(value.toBool()); break;
    case CommentValue::Kind::Number: writer.number(value.toNumber()); break;
    case CommentValue::Kind::Text: writer.text(value.textView()); break;
    case CommentValue::Kind::Tree: writer.value(*value.treeValue()); break;
    }
}

namespace {

constexpr qsizetype kChunkBytes = 1 << 20;

// Hands the buffer to the sink once it holds a chunk's worth.
bool flushIfFull(QByteArray& out, const ExportSink& sink, bool last = false)
{
    // The size is tested only between records, so a piece can exceed 1,048,576 bytes by part of
    // the record that crossed the mark, and no record is cut in two.
    if (out.size() < kChunkBytes && !last)
        return true;
    // The last call can find nothing left, as when the final CSV record has just filled a chunk;
    // that counts as success without calling the sink.
    const bool ok = out.isEmpty() || sink(out);
    out.resize(0); // keeps the allocation for the next chunk
    return ok;
}

QByteArray collect(bool (*write)(std::span<const Comment>, const ExportSink&), std::span<const Comment> comments)
{
    QByteArray all;
    // This sink accepts every piece, so the result of write tells nothing and is dropped.
    write(comments, [&all](const QByteArray& chunk) {
        all += chunk;
        return true;
    });
    return all;
}

} // namespace

QByteArray exportJson(std::span<const Comment> comments)
{
    return collect(writeJsonExport, comments);
}

QByteArray exportCsv(std::span<const Comment> comments)
{
    return collect(writeCsvExport, comments);
}

bool writeJsonExport(std::span<const Comment> comments, const ExportSink& sink)
{
    QByteArray out;
    // The extra 64 KiB take the record that crosses the chunk size, so the buffer grows only for a
    // longer one.
    out.reserve(kChunkBytes + 64 * 1024);
    JsonWriter w(out);
    w.beginObject();
    w.key("meta");
    w.beginObject();
    w.key("status");
    w.number(200);
    w.endObject();
    w.key("data");
    w.beginObject();
    w.key("threads");
    w.beginArray();
    w.beginObject();
    w.key("id");
    w.textAscii("1000");
    w.key("fork");
    w.textAscii("main");
    w.key("commentCount");
    // Every record passed in is counted and written, also those marked hidden, as the flag is not
    // looked at here.
    w.number(double(comments.size()));
    w.key("comments");
    if (comments.empty()) {
        w.emptyArray();
    } else {
        w.beginArray();
        for (const Comment& c : comments) {
            w.beginObject();
            w.key("id");
            writeCarried(w, c.id);
            w.key("no");
            writeCarried(w, c.no);
            w.key("vposMs");
            w.number(c.vposMs);
            w.key("body");
            w.text(c.body);
            w.key("commands");
            if (c.commands.empty()) {
                w.emptyArray();
            } else {
                w.beginArray();
                for (const CommentValue& word : c.commands)
                    writeCarried(w, word);
                w.endArray();
            }
            w.key("userId");
            w.text(c.userId);
            w.key("isPremium");
            w.boolean(c.isPremium);
            w.key("score");
            w.number(0);
            w.key("postedAt");
            writeCarried(w, c.postedAt);
            w.key("nicoruCount");
            w.number(0);
            w.key("nicoruId");
            w.null();
            w.key("source");
            w.textAscii("leaf");
            w.key("isMyPost");
            w.boolean(false);
            w.endObject();
            // The arrays and objects around the record are still open here, so a piece is not
            // valid JSON alone; the sink has to append the pieces in order.
            if (!flushIfFull(out, sink))
                return false;
        }
        w.endArray();
    }
    w.endObject();
    w.endArray();
    w.endObject();
    w.endObject();
    return flushIfFull(out, sink, true);
}

// A quoted CSV field: double quotes inside are doubled.
static void appendQuoted(QByteArray& out, QStringView text)
{
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') {
            // The run is copied up to and including the quote, and then a second quote follows:
            // a"b gives a"" first, then b from the closing call, so the field reads "a""b".
            appendUtf8(out, text.mid(start, i + 1 - start));
            out += '"';
            start = i + 1;
        }
    }
    appendUtf8(out, text.mid(start));
    out += '"';
}

bool writeCsvExport(std::span<const Comment> comments, const ExportSink& sink)
{
    QByteArray out;
    out.reserve(kChunkBytes + 64 * 1024);
    out += "\xEF\xBB\xBF";
    // The loop below must write its fields in the order of these titles.
    out += "再生時間(ms),再生時間(表記),コメント,コマンド,ユーザーID,プレミアム,投稿日時\n";
    QString words;
    for (const Comment& c : comments) {
        appendJsonNumber(out, c.vposMs);
        out += ',';
        appendQuoted(out, formatTime(c.vposMs));
        out += ',';
        appendQuoted(out, c.body);
        out += ',';
        words.clear();
        for (size_t i = 0; i < c.commands.size(); ++i) {
            if (i > 0)
                words += u' ';
            const CommentValue& word = c.commands[i];
            // Words are joined by one space into a single field; a word that came as a number or
            // another kind is shown by its display text.
            if (word.isText())
                words += word.textView();
            else
                words += word.toDisplayText();
        }
        appendQuoted(out, words);
        out += ',';
        appendQuoted(out, c.userId);
        // The flag brings both its separators, the one after the user id and the one before the
        // posting time.
        out += c.isPremium ? ",1," : ",0,";
        if (c.postedAt.isText())
            appendQuoted(out, c.postedAt.textView());
        else
            appendQuoted(out, c.postedAt.toDisplayText());
        out += '\n';
        if (!flushIfFull(out, sink))
            return false;
    }
    return flushIfFull(out, sink, true);
}

} // namespace lumaflux
