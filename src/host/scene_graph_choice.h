#pragma once
// Which of Qt Quick's scene graphs draws the window. With a graphics card the
// hardware (OpenGL) path; where OpenGL is only a software rasteriser (virtual
// machines, remote desktops, servers) its shaders cost far more than drawing
// the same window with Qt Quick's own software renderer, so that is used.
#include <QByteArray>
#include <QString>

#include <functional>

namespace lumaflux {

enum class SceneGraph { Hardware, Software };

// The ways to ask: "software", "hardware" or "auto" (empty means auto);
// anything else is refused with a message.
struct SceneGraphRequest {
    enum class Kind { Auto, Software, Hardware, Invalid };
    Kind kind = Kind::Auto;
};
SceneGraphRequest parseSceneGraphRequest(const QString& text);

// True when an OpenGL renderer's name (GL_RENDERER) is a software rasteriser.
bool isSoftwareRasteriser(const QString& rendererName);

// The choice: the command line's request wins over the environment's
// (LUMAFLUX_SCENE_GRAPH); on auto, the probe names the OpenGL renderer (empty
// when OpenGL cannot be used at all, which also means software).
SceneGraph chooseSceneGraph(
    SceneGraphRequest option, SceneGraphRequest environment, const std::function<QString()>& probeRenderer);

// Creates a throwaway OpenGL context and reads its renderer's name; empty when
// no context can be made. Needs the application object.
QString probeOpenGlRenderer();

// Makes the choice for this run (before the first window) and reports it in
// one line for --frame-stats. Leaves Qt alone when QT_QUICK_BACKEND is set.
QString applySceneGraphChoice(SceneGraphRequest option);

} // namespace lumaflux
