// Which scene graph draws the window: software where OpenGL is only a software
// rasteriser, the graphics card otherwise, and the overrides in their order.
#include "host/scene_graph_choice.h"

#include <QTest>

using namespace lumaflux;
using Kind = SceneGraphRequest::Kind;

// Two of these tests feed plain strings to one function and compare the answer; the third checks
// how chooseSceneGraph ranks the option, the environment and the probe, in that argument order. No
// window or graphics driver is needed, because the probe is a lambda that returns a made-up
// renderer name.
class TestSceneGraphChoice : public QObject {
    Q_OBJECT
private slots:
    void softwareRasterisersAreKnownByName_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        // The AMD row below also contains "LLVM 15.0.6" and expects false, so matching on LLVM
        // alone would send a real card to software drawing.
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa DRI swrast" << true;
        QTest::newRow("old mesa") << "Software Rasterizer" << true;
        QTest::newRow("swiftshader") << "Google SwiftShader" << true;
        // The telling word sits deep inside the ANGLE string, so the name has to be searched and
        // not compared as a whole.
        QTest::newRow("angle swiftshader") << "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)))" << true;
        QTest::newRow("windows gdi") << "GDI Generic" << true;
        QTest::newRow("windows basic") << "Microsoft Basic Render Driver" << true;
        QTest::newRow("no opengl at all") << "" << true;
        QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("amd") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << false;
        QTest::newRow("nvidia") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << false;
        // This name also carries a card's name in brackets and is expected to count as hardware.
        QTest::newRow("virgl") << "virgl (NVIDIA GeForce RTX 3060)" << false;
    }
    void softwareRasterisersAreKnownByName()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRasteriser(renderer), software);
    }

    void theOptionWinsOverTheEnvironmentWhichWinsOverTheProbe()
    {
        int probes = 0;
        // Builds a probe that counts its calls. The inner lambda holds name by value because it
        // outlives this call, while probes is shared by reference so that one counter serves the
        // whole test.
        const auto probe = [&probes](const QString& name) {
            return [&probes, name] {
                ++probes;
                return name;
            };
        };
        const SceneGraphRequest autoRequest{Kind::Auto};
        const SceneGraphRequest software{Kind::Software};
        const SceneGraphRequest hardware{Kind::Hardware};
        QCOMPARE(chooseSceneGraph(autoRequest, autoRequest, probe("llvmpipe")), SceneGraph::Software);
        QCOMPARE(chooseSceneGraph(autoRequest, autoRequest, probe("NVIDIA GeForce")), SceneGraph::Hardware);
        QCOMPARE(probes, 2);
        // From here the probe, and later the environment too, mostly names the opposite of the
        // expected result, so an answer taken from the wrong source fails the comparison.
        QCOMPARE(chooseSceneGraph(hardware, autoRequest, probe("llvmpipe")), SceneGraph::Hardware);
        QCOMPARE(chooseSceneGraph(autoRequest, software, probe("NVIDIA GeForce")), SceneGraph::Software);
        QCOMPARE(chooseSceneGraph(hardware, software, probe("llvmpipe")), SceneGraph::Hardware);
        QCOMPARE(chooseSceneGraph(software, hardware, probe("NVIDIA GeForce")), SceneGraph::Software);
        QCOMPARE(probes, 2); // an explicit choice never makes an OpenGL context
        // A word the environment does not know counts as auto.
        QCOMPARE(chooseSceneGraph(autoRequest, parseSceneGraphRequest("fast"), probe("llvmpipe")), SceneGraph::Software);
    }

    void requestsAreReadFromWords()
    {
        QCOMPARE(parseSceneGraphRequest("").kind, Kind::Auto);
        QCOMPARE(parseSceneGraphRequest("auto").kind, Kind::Auto);
        // Blanks around the word and capital letters are accepted.
        QCOMPARE(parseSceneGraphRequest(" Software ").kind, Kind::Software);
        QCOMPARE(parseSceneGraphRequest("hardware").kind, Kind::Hardware);
        // An unknown word is reported as Invalid and not folded into Auto, so a caller can still
        // tell a mistyped word from a missing one.
        QCOMPARE(parseSceneGraphRequest("gpu").kind, Kind::Invalid);
    }
};

// The appless main creates no application object. The .moc include below it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestSceneGraphChoice)
#include "test_scene_graph_choice.moc"
