#include "host/app_config.h"

#include <QRegularExpression>

#include <pthread.h>

namespace lumaflux {

std::optional<SemanticVersion> parseSemanticVersion(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(0|[1-9]\d{0,8})\.(0|[1-9]\d{0,8})\.(0|[1-9]\d{0,8})$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return SemanticVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

ConfigResult buildConfiguration(const BuildInfo& info)
{
    ConfigResult result;
    const auto version = parseSemanticVersion(info.versionText);
    if (!version) {
        result.error = QStringLiteral("the version \"%1\" is not a semantic version").arg(info.versionText);
        return result;
    }
    if (info.identifier.isEmpty() || info.productName.isEmpty()) {
        result.error = QStringLiteral("the product name and identifier must not be empty");
        return result;
    }
    AppConfig config;
    config.productName = info.productName;
    config.version = *version;
    config.identifier = info.identifier;
    result.config = config;
    return result;
}

static void* runJob(void* argument)
{
    pthread_setname_np(pthread_self(), "config");
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
}

int runOnLargeStackThread(const std::function<void()>& job)
{
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0)
        return error;
    error = pthread_attr_setstacksize(&attributes, kConfigThreadStackBytes);
    pthread_t thread;
    if (error == 0)
        error = pthread_create(&thread, &attributes, runJob, const_cast<std::function<void()>*>(&job));
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return error;
    return pthread_join(thread, nullptr);
}

} // namespace lumaflux
