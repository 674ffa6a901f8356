# cmake -DNEWS=NEWS.md -DCHANGELOG=debian/changelog -DOUTPUT=FILE "-DMAINTAINER=NAME <MAIL>"
#   -P check_changelog.cmake
# Fails when debian/changelog is not what NEWS.md makes. The project's own
# test, not the package build's: a binNMU or another Debian-side upload adds
# entries of its own to debian/changelog.
include(${CMAKE_CURRENT_LIST_DIR}/news.cmake)
velmora_debian_changelog(${NEWS} ${OUTPUT} velmora "${MAINTAINER}")
file(READ ${OUTPUT} from_news)
file(READ ${CHANGELOG} debian_changelog)
if(NOT debian_changelog STREQUAL from_news)
  message(FATAL_ERROR "debian/changelog is not NEWS.md's: cp ${OUTPUT} ${CHANGELOG}")
endif()
