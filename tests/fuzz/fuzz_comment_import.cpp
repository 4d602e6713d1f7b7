// Any bytes through the JSON reader and the comment import (JSON or XML): no crash, no
// sanitizer finding, and what is read can be written and read back the same.
#include "comments/comment_export.h"
#include "comments/comment_import.h"
#include "comments/json_reader.h"
#include "comments/json_writer.h"

#include <cstdlib>

using namespace lumaflux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto value = parseJson(bytes)) {
        const QByteArray text = writeJson(*value);
        const auto again = parseJson(text);
        if (!again || writeJson(*again) != text)
            std::abort();
    }

    ImportContext context;
    context.importInstant = QStringLiteral("2026-01-02T03:04:05.678Z");
    context.random = [] { return 0.25; };
    ImportResult result = importCommentFile(bytes, context);
    if (result.batch) {
        CommentStore store;
        store.replaceAll(std::move(*result.batch));
        const QByteArray json = exportJson(store.comments());
        (void)exportCsv(store.comments());
        ImportResult back = importCommentFile(json, context);
        if (!back.batch || back.batch->comments.size() != store.size())
            std::abort();
    }
    return 0;
}
