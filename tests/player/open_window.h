#pragma once
// The program's real window, offscreen, over a session of its own.
#include "host/app_config.h"
#include "host/main_window.h"
#include "player/keyboard_router.h"
#include "player/player_session.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace lumaflux::test {

struct OpenWindow {
    std::unique_ptr<PlayerSession> session = std::make_unique<PlayerSession>();
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window = nullptr;
    std::unique_ptr<KeyboardRouter> keys;

    explicit OpenWindow(QSize size = QSize(1280, 720))
    {
        AppConfig config = *buildConfiguration().config;
        config.window.innerSize = size;
        window = createMainWindow(*engine, config, session.get()).window;
        if (window) {
            keys = std::make_unique<KeyboardRouter>(*window, *session->stage());
            if (!QTest::qWaitForWindowExposed(window))
                qWarning("the window was not exposed in time");
            // Keys go to the active window (on a real display too, where no
            // window manager gives it the focus).
            window->requestActivate();
            if (!QTest::qWaitForWindowActive(window))
                qWarning("the window did not become active in time");
        }
    }
    // By object name, in the object tree or, for items a repeater made, in the item tree.
    QQuickItem* item(const char* name) const
    {
        const QString wanted = QString::fromLatin1(name);
        if (QQuickItem* found = window->findChild<QQuickItem*>(wanted))
            return found;
        return findItem(window->contentItem(), wanted);
    }
    static QQuickItem* findItem(QQuickItem* under, const QString& name)
    {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    void clickAt(QQuickItem* target) const
    {
        QVERIFY(target);
        const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, center.toPoint());
    }
    void click(const char* name) const
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, name);
        clickAt(target);
    }
};

} // namespace lumaflux::test
