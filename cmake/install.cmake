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
# Each package's members get the time of the last commit (SOURCE_DATE_EPOCH,
# set by scripts/package.sh) and modes of no umask's, so one commit always
# packs to the same bytes.
set(CPACK_PRE_BUILD_SCRIPTS ${VELMORA_PACKAGING_DIR}/normalize_tree.cmake)

# NEWS.md's newest entry is this version's.
include(${VELMORA_PACKAGING_DIR}/linux/news.cmake)
velmora_newest_release(${CMAKE_SOURCE_DIR}/NEWS.md VELMORA_RELEASE)
if(NOT VELMORA_RELEASE_VERSION VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md's newest entry is ${VELMORA_RELEASE_VERSION}, the project is ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NEWS.md)

# What each program is, in the launcher, the manual and the version resource.
set(VELMORA_TITLE_phongdemo "Velmora Phong demo")
set(VELMORA_SUMMARY_phongdemo "per-pixel lighting")
set(VELMORA_TITLE_dot3demo "Velmora DOT3 demo")
set(VELMORA_SUMMARY_dot3demo "DOT3 bump mapping")

# velmora-bench and the scene processes it starts, one for each program.
set(VELMORA_BENCH_SCENES velmora-bench-phongdemo velmora-bench-dot3demo)

if(WIN32)
  # Windows starts a program in its own folder: the zip is the runnable folder.
  install(TARGETS ${VELMORA_PROGRAMS} velmora-bench ${VELMORA_BENCH_SCENES} RUNTIME DESTINATION .)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/programs DESTINATION .)
  # Windows' own names for the machine: x64, and x86 for 32-bit Windows.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VELMORA_WINDOWS_MACHINE x64)
  else()
    set(VELMORA_WINDOWS_MACHINE x86)
  endif()
  configure_file(${VELMORA_PACKAGING_DIR}/windows/README.txt
    ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
    @ONLY NEWLINE_STYLE WIN32)
  configure_file(${VELMORA_PACKAGING_DIR}/windows/THIRD-PARTY-NOTICES.txt
    ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
    ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt DESTINATION .)

  # The version resource reads its values from a header made per program.
  foreach(PROGRAM ${VELMORA_PROGRAMS})
    set(VERSION_FILE_DESCRIPTION "${VELMORA_TITLE_${PROGRAM}}: ${VELMORA_SUMMARY_${PROGRAM}}")
    configure_file(${VELMORA_PACKAGING_DIR}/windows/version.h.in
      ${CMAKE_BINARY_DIR}/generated/${PROGRAM}/velmora_version.h @ONLY)
    target_include_directories(${PROGRAM} PRIVATE
      $<$<COMPILE_LANGUAGE:RC>:${CMAKE_BINARY_DIR}/generated/${PROGRAM}>)
    # The build scans no resource script for its headers: without this, a new
    # version left the old one in the .exe files of an existing build tree.
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/framework/shell/app_icon.rc APPEND PROPERTY
      OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/generated/${PROGRAM}/velmora_version.h)
  endforeach()

  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-windows-x64)
  else()
    set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-windows-x86)
  endif()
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

install(TARGETS ${VELMORA_PROGRAMS} ${VELMORA_BENCH_SCENES} RUNTIME DESTINATION ${VELMORA_PROGRAM_DIR})
# velmora-bench finds its scene processes and the data from its own place.
install(TARGETS velmora-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
target_compile_definitions(velmora-bench PRIVATE VELMORA_BIN_TO_PROGRAM="${BIN_TO_PROGRAM}"
  VELMORA_BIN_TO_DATA="${BIN_TO_DATA}")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data ${CMAKE_SOURCE_DIR}/programs
  DESTINATION ${VELMORA_DATA_DIR})
# Installed compressed, as Debian has manuals and changelogs; -n keeps the
# time out of the file.
set(compressed_docs "")
function(velmora_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9 -n -k -f ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${file}")
  set(compressed_docs ${compressed_docs} ${file}.gz PARENT_SCOPE)
endfunction()

# The manual's details that differ between the two programs.
set(MAN_DATA_DIR /usr/share/velmora)
set(MAN_LIGHTING_phongdemo "It lights every pixel with the Phong model in an ARB vertex program and
an ARB fragment program, from a base colour map, a bump map and a gloss
map.")
set(MAN_KEYS_PICTURE_phongdemo keys2.bmp)
set(MAN_PROGRAM_FILES_phongdemo "programs/phong.vp\\fR, \\fPprograms/phong.fp")
set(MAN_PROGRAM_FILES_WHAT_phongdemo "the vertex and fragment programs.")
set(MAN_SECOND_EXTENSION_phongdemo GL_ARB_fragment_program)
set(MAN_LIGHTING_dot3demo "It lights the surfaces with DOT3 bump mapping in the fixed-function
texture combiner, set up by an ARB vertex program, and modulates them
with a base colour map.")
set(MAN_KEYS_PICTURE_dot3demo keys1.bmp)
set(MAN_PROGRAM_FILES_dot3demo "programs/envdot3.vp")
set(MAN_PROGRAM_FILES_WHAT_dot3demo "the vertex program.")
set(MAN_SECOND_EXTENSION_dot3demo GL_EXT_texture_env_dot3)

foreach(PROGRAM ${VELMORA_PROGRAMS})
  set(LAUNCHER_SUMMARY "${VELMORA_TITLE_${PROGRAM}}: a lit 3D scene with ${VELMORA_SUMMARY_${PROGRAM}}.")
  configure_file(${VELMORA_PACKAGING_DIR}/linux/launcher.sh.in
    ${CMAKE_BINARY_DIR}/packaging/bin/${PROGRAM} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/bin/${PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VELMORA_PACKAGING_DIR}/linux/velmora-${PROGRAM}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  string(TOUPPER ${PROGRAM} MAN_TITLE)
  set(MAN_SUMMARY ${VELMORA_SUMMARY_${PROGRAM}})
  foreach(part LIGHTING KEYS_PICTURE PROGRAM_FILES PROGRAM_FILES_WHAT SECOND_EXTENSION)
    set(MAN_${part} "${MAN_${part}_${PROGRAM}}")
  endforeach()
  if(PROGRAM STREQUAL phongdemo)
    set(MAN_OTHER dot3demo)
  else()
    set(MAN_OTHER phongdemo)
  endif()
  set(man ${CMAKE_BINARY_DIR}/packaging/man/${PROGRAM}.1)
  configure_file(${VELMORA_PACKAGING_DIR}/linux/program.1.in ${man} @ONLY)
  velmora_gzip(${man})
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(MAN_PROGRAM_DIR /usr/${VELMORA_PROGRAM_DIR})
set(man ${CMAKE_BINARY_DIR}/packaging/man/velmora-bench.1)
configure_file(${VELMORA_PACKAGING_DIR}/linux/velmora-bench.1.in ${man} @ONLY)
velmora_gzip(${man})
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A user's README, the changelog and the copyright, where Debian keeps them.
# The Debian source package's changelog and copyright are these same two:
# debian/copyright must hold LICENSE's terms, or nothing is built; that
# debian/changelog is NEWS.md's is a test of the packaging tier, as a
# binNMU's build adds its own entry there.
configure_file(${VELMORA_PACKAGING_DIR}/linux/README.in ${CMAKE_BINARY_DIR}/packaging/doc/README @ONLY)
velmora_debian_changelog(${CMAKE_SOURCE_DIR}/NEWS.md ${CMAKE_BINARY_DIR}/packaging/doc/changelog
  velmora "${CPACK_PACKAGE_CONTACT}")
if(VELMORA_BUILD_TESTS)
  add_test(NAME packaging.debian_changelog_is_news
    COMMAND ${CMAKE_COMMAND} -DNEWS=${CMAKE_SOURCE_DIR}/NEWS.md
      -DCHANGELOG=${CMAKE_SOURCE_DIR}/debian/changelog
      -DOUTPUT=${CMAKE_BINARY_DIR}/tests/changelog-from-news "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
      -P ${VELMORA_PACKAGING_DIR}/linux/check_changelog.cmake)
  set_tests_properties(packaging.debian_changelog_is_news PROPERTIES LABELS packaging TIMEOUT 60)
endif()
velmora_gzip(${CMAKE_BINARY_DIR}/packaging/doc/changelog)
# The copyright file's licence paragraphs: LICENSE's from "Permission" on,
# each line indented by one space and a blank line as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licence_lines)
set(licence_terms "")
set(in_terms FALSE)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Permission ")
    set(in_terms TRUE)
  endif()
  if(in_terms)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND licence_terms " ${line}\n")
  endif()
endforeach()
file(READ ${CMAKE_SOURCE_DIR}/debian/copyright debian_copyright)
string(FIND "${debian_copyright}" "\nLicense: Expat\n${licence_terms}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "debian/copyright does not hold LICENSE's terms as the Expat licence")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/debian/copyright)
install(FILES ${CMAKE_BINARY_DIR}/packaging/doc/README ${CMAKE_SOURCE_DIR}/debian/copyright
  ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(velmora_docs ALL DEPENDS ${compressed_docs})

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

# The Debian packages come from debian/ (scripts/package.sh); CPack packs
# the tarball.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
include(CPack)
