# What `cmake --install` lays out and scripts/package.sh packs: on Linux a
# tree for any prefix (the .deb and the tarball), on Windows the runnable
# folder as a zip.
if(VELMORA_FUZZ)
  return()
endif()

set(VELMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Two real-time OpenGL lighting demos")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Windows starts a program in its own folder: the zip is the runnable folder.
  install(TARGETS phongdemo dot3demo RUNTIME DESTINATION .)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/programs DESTINATION .)
  configure_file(${VELMORA_PACKAGING_DIR}/windows/README.txt
    ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-windows-x64)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
# The real programs live beside no data of their own: bin/ holds launchers
# that start them in a working folder of the user's (packaging/linux/).
set(VELMORA_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/velmora)
set(VELMORA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/velmora)
foreach(dir CMAKE_INSTALL_BINDIR VELMORA_PROGRAM_DIR VELMORA_DATA_DIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, so the tree can move: ${${dir}}")
  endif()
endforeach()
# The launchers find the rest from their own place, whatever the prefix.
file(RELATIVE_PATH BIN_TO_PROGRAM /p/${CMAKE_INSTALL_BINDIR} /p/${VELMORA_PROGRAM_DIR})
file(RELATIVE_PATH BIN_TO_DATA /p/${CMAKE_INSTALL_BINDIR} /p/${VELMORA_DATA_DIR})

install(TARGETS phongdemo dot3demo RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/programs
  DESTINATION ${VELMORA_DATA_DIR})
foreach(PROGRAM phongdemo dot3demo)
  configure_file(${VELMORA_PACKAGING_DIR}/linux/launcher.sh.in
    ${CMAKE_BINARY_DIR}/packaging/bin/${PROGRAM} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/bin/${PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VELMORA_PACKAGING_DIR}/linux/velmora-${PROGRAM}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon theme's pictures, drawn by the icon tool at the theme's usual sizes.
if(NOT TARGET make_icon)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tools/icon ${CMAKE_BINARY_DIR}/tools/icon)
endif()
set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files "")
foreach(size ${VELMORA_ICON_SIZES})
  set(icon_dir ${CMAKE_BINARY_DIR}/generated/icons/${size}x${size})
  add_custom_command(OUTPUT ${icon_dir}/velmora.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND make_icon --png ${size} ${icon_dir}/velmora.png
    DEPENDS make_icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND icon_files ${icon_dir}/velmora.png)
  install(FILES ${icon_dir}/velmora.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(velmora_icons ALL DEPENDS ${icon_files})

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION "phongdemo lights a mesh in a tiled room per pixel with ARB vertex and
fragment programs; dot3demo lights the same scene with DOT3 bump mapping
through the texture combiner. Both start by name from any folder and write
their report file, extension.txt, under ~/.local/state/velmora.")
# The Depends line: the packages of the libraries the programs link, and
# libGL's, which SDL opens at run time for the GLX context.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS zenity)  # SDL shows message boxes with it on Wayland
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
