# `cpack -G DEB` in the build folder makes a Debian package of what
# `cmake --install` puts under the prefix.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "lumaflux-radur")
set(CPACK_PACKAGE_CONTACT "lumaflux-radur developers <lumaflux-radur@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video player that draws timed viewer comments over the picture")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Shared libraries are found by dpkg-shlibdeps; Qt Quick's modules, the audio
# and speech back-ends and the faces are loaded at run time, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, \
qml6-module-qtquick-layouts, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-dialogs, qml6-module-qtqml-models, qml6-module-qt-labs-platform, \
qml6-module-qt-labs-folderlistmodel, qml6-module-qtquick-shapes, \
qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk, fonts-noto-color-emoji, fonts-roboto")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin, speech-dispatcher-espeak-ng")
include(CPack)
