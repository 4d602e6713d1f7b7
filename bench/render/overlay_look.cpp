// Renders snapshot frames over a gradient picture for every outline style and
// every text effect, to look at the drawing:
//   lumaflux-overlay-look COMMENTS.json OUTDIR --at SECONDS [--size WxH] [other snapshot options]
// writes OUTDIR/style-<style>.png and OUTDIR/effect-<effect>.png.
#include "comments/comment_import.h"
#include "host/snapshot_arguments.h"
#include "render/snapshot.h"
#include "render/text_effects.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

using namespace lumaflux;

namespace {

// A still picture that looks the same at any time, so seeking has nothing to do and succeeds. The
// gradient runs between the corners of the given rectangle and so fits any output size, with dark
// ends and a light middle to judge outlines against.
class GradientPicture final : public PictureSource {
public:
    QSize naturalSize() const override { return QSize(1280, 720); }
    double duration() const override { return 600; }
    bool seek(double) override { return true; }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        QPainter p(&target);
        QLinearGradient g(rect.topLeft(), rect.bottomRight());
        g.setColorAt(0, QColor(30, 60, 120));
        g.setColorAt(0.5, QColor(200, 200, 210));
        g.setColorAt(1, QColor(60, 120, 40));
        p.fillRect(rect, g);
    }
};

} // namespace

// Exits with 64 for wrong arguments and with 1 when reading, importing or writing fails. The first
// failed picture ends the run; those written before it remain.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lumaflux-overlay-look COMMENTS.json OUTDIR --at SECONDS [snapshot options]\n");
        return 64;
    }
    // Rearranges the arguments into the order the snapshot parser takes: "c.json out --at 5"
    // becomes "gradient c.json --at 5 -o out". The word "gradient" only fills the place of the
    // picture source, as GradientPicture is drawn instead.
    const QString outDir = args.takeAt(1);
    args.prepend(QStringLiteral("gradient"));
    args << QStringLiteral("-o") << outDir;
    const SnapshotOptions options = parseSnapshotArguments(args);
    if (!options.ok()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(options.error), qPrintable(snapshotUsage()));
        return 64;
    }
    QFile file(options.commentsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(options.commentsPath));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    QDir().mkpath(outDir);

    // The file is imported again for each picture because the batch is moved into that picture's
    // store. Only the bytes are shared.
    auto render = [&](const ViewerSettings& settings, const QString& name) {
        ImportResult imported = importCommentFile(bytes, defaultImportContext());
        if (!imported.batch) {
            std::fprintf(stderr, "not a comment file: %s\n", qPrintable(imported.failureDetail));
            return false;
        }
        CommentStore store;
        store.replaceAll(std::move(*imported.batch));
        GradientPicture picture;
        const QImage frame = renderSnapshot(picture, store, settings, options.atSeconds, options.size);
        const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
        if (!frame.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };

    // The effect is switched off here, whatever the options say, so that only the outline differs
    // between these pictures.
    for (const char* style : {"normal", "glow", "double", "shadow"}) {
        ViewerSettings settings = options.settings;
        settings.outlineStyle = outlineStyleFromName(QString::fromLatin1(style));
        settings.textEffect = TextEffect::None;
        if (!render(settings, QStringLiteral("style-") + QString::fromLatin1(style)))
            return 1;
    }
    // Walks the enum by number, so the effects must stay consecutive from Rainbow to AllAround360;
    // one added outside that range gets no picture. The outline style stays as given in the
    // options.
    for (int e = int(TextEffect::Rainbow); e <= int(TextEffect::AllAround360); ++e) {
        ViewerSettings settings = options.settings;
        settings.textEffect = TextEffect(e);
        if (!render(settings, QStringLiteral("effect-") + textEffectName(settings.textEffect)))
            return 1;
    }
    return 0;
}
