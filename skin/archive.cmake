# Draws the skin's images and packs them with the layouts into skin.7z (and the
# window icon beside it) in the current binary folder: the target
# lexivar_skin_archive, and skin_archive/skin_icon naming the files. Included by
# this folder's CMakeLists.txt and by host/, the small host build the Windows
# presets run, since the art is drawn with the build machine's cairo.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SKIN_CAIRO REQUIRED IMPORTED_TARGET cairo)

set(skin_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(lexivar-skin-art
  ${skin_dir}/art/main.cpp ${skin_dir}/art/canvas.cpp ${skin_dir}/art/brand.cpp
  ${skin_dir}/art/backgrounds.cpp ${skin_dir}/art/buttons.cpp ${skin_dir}/art/controls.cpp
  ${skin_dir}/art/title_buttons.cpp ${skin_dir}/art/dialog_icons.cpp ${skin_dir}/art/spinner.cpp)
target_link_libraries(lexivar-skin-art PRIVATE PkgConfig::SKIN_CAIRO)
if(TARGET lexivar_warnings)
  target_link_libraries(lexivar-skin-art PRIVATE lexivar_warnings)
endif()
# Each drawing file sizes its own images with a constant of the same name.
set_target_properties(lexivar-skin-art PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} UNITY_BUILD OFF)

find_program(LEXIVAR_7ZZ 7zz REQUIRED)

set(LEXIVAR_SKIN_LAYOUTS
  mainWnd.xml MessageBox1Wnd.xml MessageBox2Wnd.xml exitTipWnd.xml InstalledPathTipWnd.xml NetworkTipWnd.xml)
set(skin_archive ${CMAKE_CURRENT_BINARY_DIR}/skin.7z)
set(skin_icon ${CMAKE_CURRENT_BINARY_DIR}/icon.png)
# The interface texts of every language travel beside the layouts.
list(TRANSFORM LEXIVAR_SKIN_LAYOUTS PREPEND ${skin_dir}/ OUTPUT_VARIABLE layout_files)
list(APPEND layout_files ${skin_dir}/language.json)

add_custom_command(
  OUTPUT ${skin_archive} ${skin_icon}
  COMMAND ${CMAKE_COMMAND}
    -DART=$<TARGET_FILE:lexivar-skin-art> -DSEVENZIP=${LEXIVAR_7ZZ}
    -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/stage -DARCHIVE=${skin_archive} -DICON=${skin_icon}
    "-DLAYOUTS=${layout_files}"
    -P ${skin_dir}/pack.cmake
  DEPENDS lexivar-skin-art ${layout_files} ${skin_dir}/pack.cmake
  COMMENT "Drawing and packing the skin archive"
  VERBATIM)
add_custom_target(lexivar_skin_archive DEPENDS ${skin_archive} ${skin_icon})
