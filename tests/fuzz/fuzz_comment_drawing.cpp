// Hostile comment texts through the comment pass, drawn as the window draws
// them: no crash, no sanitizer finding, the sprite cache within its budget,
// and each input within the fuzzer's time limit (-timeout).
//
// Input: byte 0 the text effect, byte 1 the outline style (bits 0-1), direct
// drawing (bit 2), the position command (bits 3-4) and the big command (bit 5);
// byte 2 how often the text repeats (2 to the power of its low five bits, up
// to kMaxUnits code units); the rest the text as UTF-16 code units, little
// end first, taken as they are: lone surrogates, controls, combining marks.
#include "comments/comment_store.h"
#include "render/comment_pass.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

using namespace lumaflux;

namespace {

constexpr qsizetype kMaxUnits = 150000;

QString bodyFrom(const uint8_t* data, size_t size, int repeatBits)
{
    QString unit;
    for (size_t i = 0; i + 1 < size; i += 2)
        unit += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    if (unit.isEmpty())
        return unit;
    const qsizetype repeats = qsizetype(1) << (repeatBits % 18);
    QString body;
    for (qsizetype i = 0; i < repeats && body.size() < kMaxUnits; ++i)
        body += unit;
    body.truncate(kMaxUnits);
    return body;
}

void fillStore(CommentStore& store, const QString& body, const QString& position, bool big)
{
    CommentBatch batch;
    Comment c;
    c.id = CommentValue::text(batch.pool->addText(u"fuzz"));
    c.body = batch.pool->addText(body);
    std::vector<CommentValue> commands;
    if (!position.isEmpty())
        commands.push_back(CommentValue::text(batch.pool->addText(position)));
    if (big)
        commands.push_back(CommentValue::text(batch.pool->addText(u"big")));
    c.commands = batch.pool->addValues(commands);
    c.vposMs = 1000;
    batch.comments.push_back(c);
    store.replaceAll(std::move(batch));
}

} // namespace

// Fontconfig and Qt's font database keep what they load until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const char* const kPositions[] = {"", "ue", "shita", "naka"};
    CommentStore store;
    fillStore(store, bodyFrom(data + 3, size - 3, data[2]), QString::fromLatin1(kPositions[(data[1] >> 3) & 3]),
        (data[1] & 0x20) != 0);

    CommentPass pass;
    pass.painter().setMode((data[1] & 4) ? CommentPainter::Mode::Direct : CommentPainter::Mode::Cached);
    FrameSettings settings;
    settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
    settings.textEffect = TextEffect(data[0] % 15);
    settings.outlineStyle = OutlineStyle(data[1] & 3);
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QRectF box(0, 0, 640, 360);
    const double durationMs = getDuration(store.comments()[0].body) * 1000;
    // Entering, crossing and leaving.
    for (double share : {0.01, 0.5, 0.99}) {
        pass.run(painter, store.commentsForRenderer(), 1000 + durationMs * share, box, settings);
        const SpriteCache& cache = pass.painter().cache();
        if (cache.bytes() > cache.byteLimit() && cache.count() > 1)
            std::abort();
    }
    return 0;
}
