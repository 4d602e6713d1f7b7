/*
 * Settles whether Qt Quick draws with OpenGL or with its software renderer. applySceneGraphChoice
 * parses the environment's word and hands it, with the command line's request, to
 * chooseSceneGraph. The probe goes along as a callback, so an OpenGL context is created just when
 * neither request names a path. The probed name is judged by substring match, and the outcome is
 * set on QQuickWindow and returned as text. A non-empty QT_QUICK_BACKEND ends this before the
 * environment's word is parsed.
 */
#include "host/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace lumaflux {

SceneGraphRequest parseSceneGraphRequest(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word.isEmpty() || word == u"auto")
        return {SceneGraphRequest::Kind::Auto};
    if (word == u"software")
        return {SceneGraphRequest::Kind::Software};
    if (word == u"hardware")
        return {SceneGraphRequest::Kind::Hardware};
    return {SceneGraphRequest::Kind::Invalid};
}

bool isSoftwareRasteriser(const QString& rendererName)
{
    // Mesa's llvmpipe, softpipe and swrast, Google's SwiftShader, Windows' own
    // GDI and basic render drivers, Apple's software renderer.
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
        "gdi generic", "microsoft basic render driver", "apple software renderer"};
    const QString name = rendererName.toLower();
    if (name.isEmpty())
        return true;
    for (const char* software : kSoftware)
        if (name.contains(QLatin1String(software)))
            return true;
    return false;
}

SceneGraph chooseSceneGraph(
    SceneGraphRequest option, SceneGraphRequest environment, const std::function<QString()>& probeRenderer)
{
    // The order of this list is the precedence. Auto and Invalid both fall through: option Auto
    // with environment Software gives Software without a probe, while Invalid with Auto goes on to
    // the probe.
    for (const SceneGraphRequest request : {option, environment}) {
        if (request.kind == SceneGraphRequest::Kind::Software)
            return SceneGraph::Software;
        if (request.kind == SceneGraphRequest::Kind::Hardware)
            return SceneGraph::Hardware;
    }
    return isSoftwareRasteriser(probeRenderer()) ? SceneGraph::Software : SceneGraph::Hardware;
}

QString probeOpenGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // The string belongs to the context, so it is copied while that is still current. A null
    // result gives an empty name, which isSoftwareRasteriser counts as software.
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

QString applySceneGraphChoice(SceneGraphRequest option)
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        return QStringLiteral("scene graph: as QT_QUICK_BACKEND says (%1)").arg(qEnvironmentVariable("QT_QUICK_BACKEND"));
    // Filled by the callback below, so it stays empty when a request settled the choice or the
    // probe got no name; the messages then leave the name out.
    QString renderer;
    const SceneGraph choice = chooseSceneGraph(
        option, parseSceneGraphRequest(qEnvironmentVariable("LUMAFLUX_SCENE_GRAPH")), [&renderer] {
            renderer = probeOpenGlRenderer();
            return renderer;
        });
    if (choice == SceneGraph::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return renderer.isEmpty() ? QStringLiteral("scene graph: software")
                                  : QStringLiteral("scene graph: software (OpenGL is %1)").arg(renderer);
    }
    // Qt's own default for the platform (OpenGL here).
    return renderer.isEmpty() ? QStringLiteral("scene graph: hardware")
                              : QStringLiteral("scene graph: hardware (%1)").arg(renderer);
}

} // namespace lumaflux
