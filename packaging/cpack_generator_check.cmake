# cpack_generator_check.cmake - read by cpack for each generator it runs.
# The package is the only thing CPack makes here: CPack's source archive
# would take the build tree and any stray file along, so the source release
# is scripts/make_source_tarball.sh, which packs what git tracks.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  message(FATAL_ERROR "CPack builds only the Debian package here, not ${CPACK_GENERATOR}; "
    "make the source release with scripts/make_source_tarball.sh")
endif()
