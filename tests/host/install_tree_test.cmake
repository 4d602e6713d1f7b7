# Installs the build into a fresh temporary prefix and checks the tree: the
# program (which runs from there), its desktop entry named after the
# application id, and the icon in every hicolor size.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DVERSION=... -P install_tree_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(program ${PREFIX}/bin/lumaflux-radur)
set(desktop ${PREFIX}/share/applications/${APP_ID}.desktop)
foreach(path ${program} ${desktop})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "missing from the installed tree: ${path}")
    endif()
endforeach()

foreach(size 16 24 32 48 64 128 256)
    set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "missing icon: ${icon}")
    endif()
    # The PNG header's width field (bytes 16-19, big-endian) is the folder's size.
    file(READ ${icon} header OFFSET 16 LIMIT 4 HEX)
    math(EXPR width "0x${header}")
    if(NOT width EQUAL size)
        message(FATAL_ERROR "${icon} is ${width} pixels wide")
    endif()
endforeach()

file(STRINGS ${desktop} entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=lumaflux-radur" "Exec=lumaflux-radur %F" "Icon=${APP_ID}")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${desktop} lacks the line ${line}")
    endif()
endforeach()

execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE printed)
string(STRIP "${printed}" printed)
if(NOT status EQUAL 0 OR NOT printed STREQUAL "lumaflux-radur ${VERSION}")
    message(FATAL_ERROR "the installed program printed '${printed}' (status ${status})")
endif()
file(REMOVE_RECURSE ${PREFIX})
