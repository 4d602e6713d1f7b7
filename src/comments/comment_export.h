#pragma once
// The two export files: "lumaflux.json" in the thread-list layout that the
// import reads back, and "vexilo_comments.csv" for spreadsheets.
#include "comments/comment.h"

#include <QByteArray>

#include <functional>
#include <span>

namespace lumaflux {

inline constexpr const char* kJsonExportName = "lumaflux.json";
inline constexpr const char* kCsvExportName = "vexilo_comments.csv";

// Receives the export text piece by piece; returns false to stop (a write error).
using ExportSink = std::function<bool(const QByteArray& chunk)>;

// Stream the export texts to sink in pieces of about a mebibyte, so that even
// a very large export needs no buffer of its full size. False when sink stopped.
bool writeJsonExport(std::span<const Comment> comments, const ExportSink& sink);
bool writeCsvExport(std::span<const Comment> comments, const ExportSink& sink);

// The same texts in one array.
// UTF-8 JSON text, 4-space indented, no byte-order mark, no final line break.
QByteArray exportJson(std::span<const Comment> comments);

// UTF-8 with byte-order mark, seven columns, LF line ends. A lone surrogate
// (only an imported \u escape can make one) is written as U+FFFD.
QByteArray exportCsv(std::span<const Comment> comments);

} // namespace lumaflux
